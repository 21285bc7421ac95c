/*
 * Reads, writes and stacks a pair of images, real and imaginary, and derives a magnitude and its
 * slope along each row. The reading constructor ends with compute(), while add() only changes the
 * stored pair and drops what was derived. After stacking, compute() has to run again before the
 * derived images are used, so a caller can stack many curves and compute once.
 */
#include "SWI/SWI_DispersionCurve.h"

#include "SWI/SWI_RecordHead.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cmath>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_analysis";

// A null image matches nothing, not even another null, so callers need no null test of their own.
bool sameGrid(const std::shared_ptr<Array_Float_2D>& a, const std::shared_ptr<Array_Float_2D>& b)
{
    return a && b && a->m_length1 == b->m_length1 && a->m_length2 == b->m_length2;
}
} // namespace

SWI_DispersionCurve::SWI_DispersionCurve(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // Reading past the end grows the buffer with zeros: the end is taken first.
    const uint64_t end = buffer->m_arrayLength;
    if (!swi_recordHead(*buffer, Magic, Version, Source))
        return;
    m_value1 = buffer->getDouble();
    m_value2 = buffer->getDouble();
    m_real = Array_Float_2D::instance(buffer);
    m_imag = Array_Float_2D::instance(buffer);
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, 8)) {
        Errors::handle("bad count", __LINE__, Source);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            auto c = std::make_shared<SWI_Coord>();
            for (auto& v : c->m_values)
                v = buffer->getInt16();
            m_coords.push_back(c);
        }
    }
    // A record cut inside its images reads zeros for the count: no coordinates, said as cut.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, Source);
    // This also runs after a reported record; the grid test in compute() decides whether the
    // images can be used.
    compute();
}

void SWI_DispersionCurve::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer || !m_real || !m_imag)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_value1);
    buffer->putDouble(m_value2);
    m_real->serialize(buffer);
    m_imag->serialize(buffer);
    buffer->putInt32(static_cast<int32_t>(m_coords.size()));
    for (const auto& c : m_coords)
        for (auto v : c->m_values)
            buffer->putInt16(v);
}

void SWI_DispersionCurve::compute()
{
    // Images of different grids (only a damaged record gives them) count as missing.
    if (!sameGrid(m_real, m_imag)) {
        m_magnitude.reset();
        return;
    }
    const int32_t rows = m_real->m_length1;
    const int32_t cols = m_real->m_length2;
    // Arrays of the right grid are written again in place, so whoever shares them sees the new
    // values.
    if (!m_magnitude || !m_derivative || !sameGrid(m_magnitude, m_real) || !sameGrid(m_derivative, m_real)) {
        m_magnitude = Array_Float_2D::instance(rows, cols);
        m_derivative = Array_Float_2D::instance(rows, cols);
    }
    for (int32_t i = 0; i < rows; ++i) {
        const float* re = m_real->m_data[i];
        const float* im = m_imag->m_data[i];
        float* mag = m_magnitude->m_data[i];
        float* der = m_derivative->m_data[i];
        // The squares are summed as doubles, where large floats cannot overflow: 3 and 4 give 5.
        for (int32_t j = 0; j < cols; ++j)
            mag[j] = static_cast<float>(std::sqrt(static_cast<double>(re[j]) * re[j] + static_cast<double>(im[j]) * im[j]));
        // The end columns lack a neighbour on one side, so their slope is set to 0.
        der[0] = 0.0f;
        der[cols - 1] = 0.0f;
        // Central difference per column: magnitudes 2, 5, 10 give (10 - 2) * 0.5 = 4 at the middle
        // one.
        for (int32_t j = 1; j + 1 < cols; ++j)
            der[j] = (mag[j + 1] - mag[j - 1]) * 0.5f;
    }
    // The cells were written directly through m_data, so the arrays must be told that their range
    // is out of date.
    m_magnitude->m_rangeStale = true;
    m_derivative->m_rangeStale = true;
}

void SWI_DispersionCurve::add(const std::shared_ptr<SWI_DispersionCurve>& other)
{
    if (!other)
        return;
    // Each coordinate is copied into a new object, so the two curves share none. This happens even
    // when the images below do not match.
    for (const auto& c : other->m_coords)
        m_coords.push_back(std::make_shared<SWI_Coord>(*c));
    // Both pairs must match before either is added; otherwise the real and imaginary parts would
    // hold different stacks.
    if (sameGrid(m_real, other->m_real) && sameGrid(m_imag, other->m_imag)) {
        m_real->add(other->m_real, 1.0f);
        m_imag->add(other->m_imag, 1.0f);
    } else if (other->m_real || other->m_imag) {
        Errors::handle("size mismatch", __LINE__, Source);
    }
    m_magnitude.reset();
    m_derivative.reset();
}

} // namespace Velmora
