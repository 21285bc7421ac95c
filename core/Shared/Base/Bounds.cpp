#include "Shared/Base/Bounds.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Shared/bounds";

} // namespace

Bounds::Bounds() = default;

Bounds::Bounds(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return;
    }
    // Magic and version are both taken; a rejected record leaves the rest unread.
    const uint64_t end = buffer->m_arrayLength;
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    // Another version gives an empty range without a report; a record cut short is said.
    if (version == Version) {
        m_valid = buffer->getInt16() != 0;
        m_min = buffer->getDouble();
        m_max = buffer->getDouble();
    }
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

std::shared_ptr<Bounds> Bounds::instance()
{
    return std::make_shared<Bounds>();
}

std::shared_ptr<Bounds> Bounds::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Bounds>(buffer);
}

void Bounds::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt16(m_valid ? 1 : 0);
    buffer->putDouble(m_min);
    buffer->putDouble(m_max);
}

void Bounds::expand(double value)
{
    if (!m_valid) {
        m_min = value;
        m_max = value;
        m_valid = true;
        return;
    }
    // The range's own end first, so that a value that is not a number leaves it as it is.
    m_max = std::max(m_max, value);
    m_min = std::min(m_min, value);
}

void Bounds::expand(const std::shared_ptr<Bounds>& other)
{
    if (!other || !other->m_valid)
        return;
    expand(other->m_max);
    expand(other->m_min);
}

void Bounds::addPercent(double percent)
{
    if (!m_valid)
        return;
    const double f = percent * 0.005;
    const double magnitude = std::max(std::fabs(m_min), std::fabs(m_max));
    const double pad = std::max({(m_max - m_min) * f, f * 0.01 * magnitude, 0.0001});
    m_min -= pad;
    m_max += pad;
}

void Bounds::print(const std::string& label)
{
    if (m_valid)
        std::cout << "Bounds::print " << label << "  " << m_min << "  " << m_max << std::endl;
    else
        std::cout << "Bounds::print " << label << "  Not valid" << std::endl;
}

} // namespace Velmora
