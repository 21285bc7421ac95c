/*
 * Keeps one control point as a position plus five parallel arrays indexed by branch number, and
 * converts it to and from a tagged binary record. Both constructors begin with the same empty
 * arrays; the reading one then replaces them from the buffer once the two header numbers match.
 * Callers ask defines() before they read the arrays at a branch index.
 */
#include "DelayTime/BranchLocation.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/delaytime_branch";
}

BranchLocation::BranchLocation(double x, double y) : X(x), Y(y)
{
    makeEmpty();
}

void BranchLocation::makeEmpty()
{
    m_enabled = Array_Bool_1D::instance(10);
    // With the flags cleared, defines() answers false for each branch until a flag is set, so the
    // unset value arrays are not consulted.
    m_enabled->clear(false);
    m_minOffsets = Array_Float_1D::instance(10);
    m_maxOffsets = Array_Float_1D::instance(10);
    m_velocities = Array_Float_1D::instance(10);
    m_delayTimes = Array_Float_1D::instance(10);
}

BranchLocation::BranchLocation(const std::shared_ptr<Buffer>& buffer)
{
    // Runs before the checks so that an early return still leaves non-null arrays, which defines()
    // and serialize() dereference without a test.
    makeEmpty();
    if (!buffer) {
        Errors::handle("", __LINE__, kFile);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("magic", __LINE__, kFile);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, kFile);
        return;
    }
    X = buffer->getDouble();
    Y = buffer->getDouble();
    m_enabled = std::make_shared<Array_Bool_1D>(buffer);
    m_minOffsets = Array_Float_1D::instance(buffer);
    m_maxOffsets = Array_Float_1D::instance(buffer);
    m_velocities = Array_Float_1D::instance(buffer);
    m_delayTimes = Array_Float_1D::instance(buffer);
}

std::shared_ptr<BranchLocation> BranchLocation::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<BranchLocation>(buffer);
}

void BranchLocation::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    // The write order is the read order of the buffer constructor: two header integers, position,
    // flags, then the four value arrays. Change both together.
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(X);
    buffer->putDouble(Y);
    m_enabled->serialize(buffer);
    m_minOffsets->serialize(buffer);
    m_maxOffsets->serialize(buffer);
    m_velocities->serialize(buffer);
    m_delayTimes->serialize(buffer);
}

double BranchLocation::distance(double x, double y) const
{
    // The 1e-20 keeps the result above zero: at the point itself it is 1e-10, so dividing by it
    // stays finite.
    return std::sqrt((x - X) * (x - X) + 1e-20 + (y - Y) * (y - Y));
}

bool BranchLocation::defines(int32_t branch) const
{
    // The value arrays are read at the branch index too, so it must lie within all of them.
    return branch >= 0 && static_cast<uint64_t>(branch) < m_enabled->length() && m_enabled->get(branch) &&
           static_cast<uint64_t>(branch) < m_minOffsets->length() &&
           static_cast<uint64_t>(branch) < m_maxOffsets->length() &&
           static_cast<uint64_t>(branch) < m_velocities->length() &&
           static_cast<uint64_t>(branch) < m_delayTimes->length();
}

} // namespace Velmora
