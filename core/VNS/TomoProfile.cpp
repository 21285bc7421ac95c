/*
 * Sets up the grid of a vertical section and hands out the working arrays laid over it. The
 * constructor fixes the node rows from the top down, while the number of columns follows the path
 * that is put into m_path later. Each named accessor first runs checkNodeCountX, then makes the
 * array on first request and returns the same one afterwards. An array pointer fetched before the
 * path grew is therefore no longer the one the map holds.
 */
#include "VNS/TomoProfile.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid_Path.h"

#include <algorithm>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomoprofile";

} // namespace

TomoProfile::TomoProfile(double minZ, double maxZ, double spacing)
{
    // The column scheme needs a positive spacing and two nodes; a range of more than a million
    // nodes is a mistake, not a profile.
    if (!(spacing > 0)) {
        Errors::handle("bad node spacing", __LINE__, kSource);
        spacing = 1;
    }
    // The 0.01 keeps a range that divides evenly from losing a node to rounding: 0 to 100 at
    // spacing 10 gives 10.01 and so 11 nodes.
    double count = (maxZ - minZ) / spacing + 0.01;
    if (!(count < 1e6)) {
        Errors::handle("bad node range", __LINE__, kSource);
        count = 1;
    }
    m_spacing = spacing;
    m_path = std::make_shared<ModelGrid_Path>();
    m_path->m_valid = false;
    m_path->m_count = 0;
    m_path->m_step = spacing;
    m_nodeCountZ = std::max(2, static_cast<int32_t>(count) + 1);
    m_nodeCapacityX = 100;
    m_nodeZ = Array_Float_2D::instance(100, 10);
    m_elevationBounds = Bounds::instance();
    m_tomoMaxZ = maxZ;
    // Counted back from the top, so the lowest node may lie above minZ: 5 to 100 at spacing 10
    // gives 10 nodes and a bottom of 10.
    m_tomoMinZ = maxZ - (m_nodeCountZ - 1) * spacing;
}

TomoProfile::~TomoProfile() = default;

void TomoProfile::checkNodeCountX()
{
    const int32_t last = m_path->m_count;
    // One column stays spare: at capacity 100 a last point of 98 still fits, while 99 drops the
    // arrays and raises the capacity to 200.
    if (last + 1 < m_nodeCapacityX)
        return;
    freeMemory();
    m_nodeCapacityX = last + 101;
}

void TomoProfile::freeMemory()
{
    m_float1d.clear();
    m_double1d.clear();
    m_int1d.clear();
    m_double2d.clear();
    m_int2d.clear();
}

std::shared_ptr<Array_Float_2D> TomoProfile::interpolatedNodeZ(int nodeCountZ)
{
    const int32_t last = m_path->m_count;
    // m_nodeZ is not among the arrays freeMemory drops, so it has its own size test here. A
    // renewed array has lost its earlier values.
    if (!m_nodeZ || m_nodeZ->m_length1 <= last + 1 || m_nodeZ->m_length2 != nodeCountZ)
        m_nodeZ = Array_Float_2D::instance(last + 21, std::max(1, nodeCountZ));
    return m_nodeZ;
}

namespace {

template <typename A, typename Make>
std::shared_ptr<A> named(std::map<std::string, std::shared_ptr<A>>& map, const std::string& name, Make make)
{
    // The reference points into the map, so the assignment below stores the new array there. An
    // array found again keeps the values of its last use.
    auto& array = map[name];
    if (!array)
        array = make();
    return array;
}

} // namespace

std::shared_ptr<Array_Float_1D> TomoProfile::array_1d_float(const std::string& name)
{
    checkNodeCountX();
    return named(m_float1d, name, [&] { return Array_Float_1D::instance(static_cast<uint64_t>(m_nodeCapacityX)); });
}

std::shared_ptr<Array_Double_1D> TomoProfile::array_1d_double(const std::string& name)
{
    checkNodeCountX();
    return named(m_double1d, name, [&] { return Array_Double_1D::instance(static_cast<uint64_t>(m_nodeCapacityX)); });
}

std::shared_ptr<Array_I32_1D> TomoProfile::array_1d_int(const std::string& name)
{
    checkNodeCountX();
    return named(m_int1d, name, [&] { return Array_I32_1D::instance(static_cast<uint64_t>(m_nodeCapacityX)); });
}

std::shared_ptr<Array_Double_2D> TomoProfile::array_2d_double(const std::string& name)
{
    checkNodeCountX();
    return named(m_double2d, name, [&] { return Array_Double_2D::instance(m_nodeCapacityX, m_nodeCountZ); });
}

std::shared_ptr<Array_I32_2D> TomoProfile::array_2d_int(const std::string& name)
{
    checkNodeCountX();
    return named(m_int2d, name, [&] { return Array_I32_2D::instance(m_nodeCapacityX, m_nodeCountZ); });
}

} // namespace Velmora
