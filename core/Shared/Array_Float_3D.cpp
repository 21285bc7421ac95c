/*
 * Implements the float volume: storage, record reading and writing, range scans, interpolation,
 * and cell-by-cell arithmetic between two volumes. alloc() and free() own the pointer tree, and
 * the other methods index it directly. Reading mirrors serialize() field by field, and clone()
 * depends on this because it copies a filled array by writing a record and reading it back.
 * Operations with a second volume keep this array's shape and make one report at the end if the
 * other one lacks cells.
 */
#include "Shared/Array_Float_3D.h"

#include "Shared/ArrayRecord.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/GridKernels.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array";
constexpr float kBadValue = -999999.0f;

} // namespace

Array_Float_3D::Array_Float_3D() = default;

Array_Float_3D::Array_Float_3D(int32_t size1, int32_t size2, int32_t size3)
{
    array_atLeastOne(size1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(size2, "length2 < 1", __LINE__, kSource);
    array_atLeastOne(size3, "length3 < 1", __LINE__, kSource);
    alloc(size1, size2, size3);
}

// Checks run from cheap to costly: buffer, magic number, lengths, then the size test. A failure in
// any of them returns before alloc(), leaving the array without storage.
Array_Float_3D::Array_Float_3D(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    int32_t size1 = buffer->getInt32();
    int32_t size2 = buffer->getInt32();
    int32_t size3 = buffer->getInt32();
    array_atLeastOne(size1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(size2, "length2 < 1", __LINE__, kSource);
    array_atLeastOne(size3, "length3 < 1", __LINE__, kSource);
    // The product of the lengths times the cell size is what the cells take up, so this has to
    // pass before memory is requested for them.
    if (!record_gridFits(*buffer, size1, size2, size3, sizeof(float))) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    alloc(size1, size2, size3);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j) {
            float* block = m_data[i][j];
            for (int32_t k = 0; k < m_length3; ++k)
                block[k] = buffer->getFloatIEEE();
        }
    // Damaged labels reject the whole record: back to no storage, as a damaged size gives.
    if (!deserialize_base(buffer)) {
        free();
        // Replaces the zeros left by free() with the value the lengths have in an array that was
        // never filled.
        m_length1 = m_length2 = m_length3 = -9999;
    }
}

Array_Float_3D::~Array_Float_3D()
{
    free();
}

// The pointer returned is never null, even for a rejected record; test m_data of the result
// instead.
std::shared_ptr<Array_Float_3D> Array_Float_3D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Float_3D>(buffer);
}

void Array_Float_3D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    buffer->putInt32(m_length3);
    if (m_data) {
        // The loop order fixes the record layout: all m_length3 values of (0, 0) come first, then
        // those of (0, 1). The reading constructor uses the same nesting.
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j) {
                const float* block = m_data[i][j];
                for (int32_t k = 0; k < m_length3; ++k)
                    buffer->putFloatIEEE(block[k]);
            }
    }
    serialize_base(buffer);
}

// Resizing discards the old cells and starts the new ones at zero; nothing is carried over to the
// new shape.
void Array_Float_3D::alloc(int32_t size1, int32_t size2, int32_t size3)
{
    size1 = std::max(size1, 1);
    size2 = std::max(size2, 1);
    size3 = std::max(size3, 1);
    // With the same shape this returns early and the present values stay, so alloc() is no
    // substitute for clear().
    if (m_data && size1 == m_length1 && size2 == m_length2 && size3 == m_length3)
        return;
    // Has to come before the new lengths are stored: free() needs the old ones to find every
    // block.
    free();
    m_rangeStale = true;
    m_length1 = size1;
    m_length2 = size2;
    m_length3 = size3;
    m_data = new float**[static_cast<size_t>(size1)];
    for (int32_t i = 0; i < size1; ++i) {
        m_data[i] = new float*[static_cast<size_t>(size2)];
        for (int32_t j = 0; j < size2; ++j)
            m_data[i][j] = new float[static_cast<size_t>(size3)]();
    }
}

// Leaves the array usable: alloc() may follow, and until then inside() refuses each index.
void Array_Float_3D::free()
{
    if (m_data) {
        for (int32_t i = 0; i < m_length1; ++i) {
            for (int32_t j = 0; j < m_length2; ++j)
                delete[] m_data[i][j];
            delete[] m_data[i];
        }
        delete[] m_data;
        m_data = nullptr;
    }
    m_length1 = m_length2 = m_length3 = 0;
}

float Array_Float_3D::get(int32_t i, int32_t j, int32_t k)
{
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, kSource);
        // copy_from() also stores this value in cells, so a caller cannot tell a failed read from
        // such a cell.
        return kBadValue;
    }
    return m_data[i][j][k];
}

void Array_Float_3D::put(int32_t i, int32_t j, int32_t k, float value)
{
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i][j][k] = value;
    m_rangeStale = true;
}

void Array_Float_3D::add(int32_t i, int32_t j, int32_t k, float value)
{
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i][j][k] += value;
    m_rangeStale = true;
}

void Array_Float_3D::clear(float value)
{
    // Set before the storage test, so the flag changes even if there is nothing to fill.
    m_rangeStale = true;
    if (!m_data)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            std::fill(m_data[i][j], m_data[i][j] + m_length3, value);
}

void Array_Float_3D::computeRange()
{
    // Starting from the infinities lets the first ordinary cell replace both limits. Without
    // storage they stay, so the minimum is +infinity and the maximum -infinity.
    m_max = -std::numeric_limits<float>::infinity();
    m_min = std::numeric_limits<float>::infinity();
    if (m_data) {
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j) {
                const float* block = m_data[i][j];
                for (int32_t k = 0; k < m_length3; ++k) {
                    // With the running value as first argument a NaN cell loses each comparison
                    // and is ignored.
                    m_min = std::min(m_min, block[k]);
                    m_max = std::max(m_max, block[k]);
                }
            }
    }
    m_rangeStale = false;
}

// Costs a full scan per call; asking for minimum and maximum scans the volume twice.
float Array_Float_3D::minimum()
{
    computeRange();
    return m_min;
}

float Array_Float_3D::maximum()
{
    computeRange();
    return m_max;
}

void Array_Float_3D::printRange(const std::string& label)
{
    m_rangeStale = true;
    const float low = minimum();
    const float high = maximum();
    std::printf("Array_Float_3D::printRange %s minimum = %g maximum = %g\n", label.c_str(), low, high);
    std::fflush(stdout);
}

// Bilinear in the first two indexes, with no blending along the third: out[k] depends only on
// level k. On failure it reports, returns false and leaves out as it was.
bool Array_Float_3D::interpolate(double x, double y, const std::shared_ptr<Array_Float_1D>& out)
{
    if (!m_data || !out) {
        Errors::handle("alloc", __LINE__, kSource);
        return false;
    }
    // m_length3 is at least 1 here because storage exists, so the cast to unsigned cannot wrap.
    if (out->length() != static_cast<uint64_t>(m_length3)) {
        Errors::handle("array->length() != m_length3", __LINE__, kSource);
        return false;
    }
    // Each call replaces the index and weight members, so calls on one shared array must not
    // overlap.
    GridKernels::trilinearAxis(x, m_length1, m_index1, m_index1Next, m_weight1, m_weight1Next);
    GridKernels::trilinearAxis(y, m_length2, m_index2, m_index2Next, m_weight2, m_weight2Next);

    const float w00 = m_weight1 * m_weight2;
    const float w10 = m_weight1Next * m_weight2;
    const float w01 = m_weight1 * m_weight2Next;
    const float w11 = m_weight1Next * m_weight2Next;
    // Each column must be paired with the weight of the same digits: a10 takes the next first
    // index and the same second index, as w10 does.
    const float* a00 = m_data[m_index1][m_index2];
    const float* a10 = m_data[m_index1Next][m_index2];
    const float* a01 = m_data[m_index1][m_index2Next];
    const float* a11 = m_data[m_index1Next][m_index2Next];
    float* target = out->m_data;
    // Third-index cells are contiguous, so the loop walks four source blocks and one target in
    // step.
    for (int32_t k = 0; k < m_length3; ++k)
        target[k] = w00 * a00[k] + w10 * a10[k] + w01 * a01[k] + w11 * a11[k];
    return true;
}

std::shared_ptr<Array_Float_2D> Array_Float_3D::getFixed3(int32_t k)
{
    if (!m_data) {
        Errors::handle("alloc", __LINE__, kSource);
        return Array_Float_2D::instance(1, 1);
    }
    // Levels outside the volume are drawn to the nearest end; with 10 levels, k = 12 gives level
    // 9.
    k = std::clamp(k, 0, m_length3 - 1);
    auto plane = Array_Float_2D::instance(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            plane->m_data[i][j] = m_data[i][j][k];
    return plane;
}

// Smooths each level on its own, so values never mix along the third index.
void Array_Float_3D::smoothH(int32_t halfWidth)
{
    if (!m_data)
        return;
    // One plane serves all levels, as each pass overwrites every cell of it before smoothing. It
    // is needed because a level is scattered over the (i, j) blocks and smooth() works on a 2D
    // grid.
    auto plane = Array_Float_2D::instance(m_length1, m_length2);
    for (int32_t k = 0; k < m_length3; ++k) {
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                plane->m_data[i][j] = m_data[i][j][k];
        plane->smooth(halfWidth);
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                m_data[i][j][k] = plane->m_data[i][j];
    }
}

// Makes each column grow by at least the given factor from one cell to the next, raising cells but
// never lowering them. With factor 1.5 the column 2, 1, 5, 4 becomes 2, 3, 5, 7.5.
void Array_Float_3D::force_increase(float factor)
{
    if (!m_data)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j) {
            float* block = m_data[i][j];
            // Must run upward: block[k - 1] is already raised, so an increase carries on to later
            // cells. It starts at 1 because the first cell has no predecessor and stays as it is.
            for (int32_t k = 1; k < m_length3; ++k)
                block[k] = std::max(block[k], block[k - 1] * factor);
        }
}

// Keeps this array's shape, so cells the other array has beyond it are dropped. If the other array
// has no storage, every cell here becomes -999999.
void Array_Float_3D::copy_from(const std::shared_ptr<Array_Float_3D>& other)
{
    if (!other || !m_data)
        return;
    // Cells the other array lacks get the failed-read value, with one report for the call.
    bool missing = false;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            for (int32_t k = 0; k < m_length3; ++k) {
                if (other->inside(i, j, k)) {
                    m_data[i][j][k] = other->m_data[i][j][k];
                } else {
                    m_data[i][j][k] = kBadValue;
                    missing = true;
                }
            }
    m_rangeStale = true;
    // Reported after the loops, when the array is already complete and the range flag set.
    if (missing)
        Errors::handle("Bad index", __LINE__, kSource);
}

// Computes this += weight * other. With weight 0.5, a cell of 2 and a source cell of 6 give 5.
void Array_Float_3D::add(const std::shared_ptr<Array_Float_3D>& other, float weight)
{
    if (!other || !m_data)
        return;
    // Only the common index range is added; cells the other array lacks stay as they are.
    bool missing = false;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            for (int32_t k = 0; k < m_length3; ++k) {
                if (other->inside(i, j, k))
                    m_data[i][j][k] += weight * other->m_data[i][j][k];
                else
                    missing = true;
            }
    m_rangeStale = true;
    if (missing)
        Errors::handle("Bad index", __LINE__, kSource);
}

void Array_Float_3D::divide(const std::shared_ptr<Array_Float_3D>& other, float floor)
{
    if (!other || !m_data)
        return;
    // Keeps the smallest divisor above zero even when the caller passes 0 or a negative floor.
    const float f = std::max(floor, 1e-20f);
    // Only the common index range is divided; cells the other array lacks stay as they are.
    bool missing = false;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            for (int32_t k = 0; k < m_length3; ++k) {
                if (other->inside(i, j, k))
                    m_data[i][j][k] = m_data[i][j][k] / std::max(f, other->m_data[i][j][k]);
                else
                    missing = true;
            }
    m_rangeStale = true;
    if (missing)
        Errors::handle("Bad index", __LINE__, kSource);
}

// A filled array is copied through its record, so the clone gets what serialize() writes and
// nothing more; the interpolation members start at their defaults.
std::shared_ptr<Array_Float_3D> Array_Float_3D::clone()
{
    if (!m_data) {
        // A record of an array without storage would read back as 1 by 1 by 1.
        auto copy = std::make_shared<Array_Float_3D>();
        // No record is involved here, so each base field to be kept has to be copied by hand; a
        // new one needs its own line.
        copy->m_name = m_name;
        copy->m_note = m_note;
        copy->m_tag = m_tag;
        copy->m_labels = m_labels;
        return copy;
    }
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    // Writing left the position at the end; reading has to begin at the magic number.
    buffer->m_position = 0;
    return std::make_shared<Array_Float_3D>(buffer);
}

} // namespace Velmora
