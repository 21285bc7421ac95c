/*
 * Fills, combines, smooths and copies a volume of floats reached as m_data[i][j][k]. The
 * operations that take a second array share eachCellWith, which pairs cells by index, lets the two
 * shapes differ, and is told by each caller what to do with a cell the other array lacks. Sampling
 * and plane extraction are left to the storage base. Methods that loop over the cells return first
 * if m_data is null.
 */
#include "Shared/Arrays/Array_Float_3D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <algorithm>

namespace Velmora {

Array_Float_3D::Array_Float_3D() = default;

Array_Float_3D::Array_Float_3D(int32_t size1, int32_t size2, int32_t size3)
{
    create(size1, size2, size3);
}

Array_Float_3D::Array_Float_3D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Float_3D::~Array_Float_3D() = default;

std::shared_ptr<Array_Float_3D> Array_Float_3D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Float_3D>(buffer);
}

void Array_Float_3D::add(int32_t i, int32_t j, int32_t k, float value)
{
    // Tested before the write because i and j select pointers; a rejected index is reported and
    // its value dropped.
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, Source);
        return;
    }
    m_data[i][j][k] += value;
    markRangeStale();
}

bool Array_Float_3D::interpolate(double x, double y, const std::shared_ptr<Array_Float_1D>& out)
{
    return traceAt(x, y, out);
}

std::shared_ptr<Array_Float_2D> Array_Float_3D::getFixed3(int32_t k)
{
    return fixedPlane<Array_Float_2D>(k);
}

void Array_Float_3D::smoothH(int32_t halfWidth)
{
    if (!m_data)
        return;
    // One plane serves every k: all its cells are overwritten before each smoothing, so nothing
    // carries over from the previous level.
    auto plane = Array_Float_2D::instance(m_length1, m_length2);
    for (int32_t k = 0; k < m_length3; ++k) {
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                plane->m_data[i][j] = m_data[i][j][k];
        // Smooths across i and j only, so levels never mix. The copy is needed because cells of
        // equal k lie in different m_data[i][j] blocks.
        plane->smooth(halfWidth);
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                m_data[i][j][k] = plane->m_data[i][j];
    }
}

void Array_Float_3D::force_increase(float factor)
{
    if (!m_data)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j) {
            float* block = m_data[i][j];
            // Must run upwards in k, since each step uses the neighbour already raised. With
            // factor 0.5, the values 8, 1, 1 become 8, 4, 2.
            for (int32_t k = 1; k < m_length3; ++k)
                block[k] = std::max(block[k], block[k - 1] * factor);
        }
}

// Visits every cell of this array: both(cell, other's cell) where the other array has the cell,
// lacking(cell) where it does not, with one "Bad index" report for the call if any cell was lacking.
template <typename Both, typename Lacking>
void Array_Float_3D::eachCellWith(const std::shared_ptr<Array_Float_3D>& other, Both both, Lacking lacking)
{
    if (!other || !m_data)
        return;
    bool missing = false;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            for (int32_t k = 0; k < m_length3; ++k) {
                // Tested per cell, so a smaller other array still contributes the part that
                // overlaps.
                if (other->inside(i, j, k)) {
                    both(m_data[i][j][k], other->m_data[i][j][k]);
                } else {
                    lacking(m_data[i][j][k]);
                    missing = true;
                }
            }
    // Set once after the loop, even when no cell was paired.
    m_rangeStale = true;
    if (missing)
        Errors::handle("Bad index", __LINE__, Source);
}

void Array_Float_3D::copy_from(const std::shared_ptr<Array_Float_3D>& other)
{
    // Cells the other array lacks get the failed-read value.
    eachCellWith(other, [](float& mine, float theirs) { mine = theirs; }, [](float& mine) { mine = BadValue; });
}

void Array_Float_3D::add(const std::shared_ptr<Array_Float_3D>& other, float weight)
{
    // Cells the other array lacks stay as they are.
    eachCellWith(other, [weight](float& mine, float theirs) { mine += weight * theirs; }, [](float&) {});
}

void Array_Float_3D::divide(const std::shared_ptr<Array_Float_3D>& other, float floor)
{
    // Keeps the divisor positive even for a zero or negative floor. With floor 0.5, a cell of 2
    // over 0.1 gives 2 / 0.5 = 4; negative and NaN divisors are replaced by f too.
    const float f = std::max(floor, 1e-20f);
    // Cells the other array lacks stay as they are.
    eachCellWith(other, [f](float& mine, float theirs) { mine = mine / std::max(f, theirs); }, [](float&) {});
}

std::shared_ptr<Array_Float_3D> Array_Float_3D::clone()
{
    if (!m_data) {
        // A record of an array without storage would read back as 1 by 1 by 1.
        auto copy = std::make_shared<Array_Float_3D>();
        // No record is made on this path, so the descriptive fields are carried over one by one.
        copy->m_name = m_name;
        copy->m_note = m_note;
        copy->m_tag = m_tag;
        copy->m_labels = m_labels;
        return copy;
    }
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    // The constructor reads from the cursor, which has to return to the start of the record just
    // written.
    buffer->m_position = 0;
    return std::make_shared<Array_Float_3D>(buffer);
}

} // namespace Velmora
