/*
 * Stores a volume of doubles as a three-level pointer tree and moves it to and from a Buffer
 * record. Both sizing constructors end in alloc(), which calls free() before it builds a new tree,
 * so these two methods alone create and destroy storage. A record is the magic number, three
 * lengths, the cells with the third index fastest, then the base-class fields; reading and writing
 * must keep that same order. The remaining methods work on whatever tree is present and handle a
 * missing one (m_data null) separately.
 */
#include "Shared/Array_Double_3D.h"

#include "Shared/ArrayRecord.h"
#include "Shared/Array_Double_1D.h"
#include "Shared/Array_Double_2D.h"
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
constexpr double kBadValue = -999999.0;

} // namespace

Array_Double_3D::Array_Double_3D() = default;

Array_Double_3D::Array_Double_3D(int32_t size1, int32_t size2, int32_t size3)
{
    array_atLeastOne(size1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(size2, "length2 < 1", __LINE__, kSource);
    array_atLeastOne(size3, "length3 < 1", __LINE__, kSource);
    alloc(size1, size2, size3);
}

// Each early return leaves m_data null and the lengths at -9999, so a rejected record still yields
// an object. Its creator has to look at m_data to learn whether the read worked.
Array_Double_3D::Array_Double_3D(const std::shared_ptr<Buffer>& buffer)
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
    // Tested before alloc(), so lengths that do not fit the buffer never reach the allocation or
    // the read loop.
    if (!record_gridFits(*buffer, size1, size2, size3, sizeof(double))) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    alloc(size1, size2, size3);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j) {
            double* block = m_data[i][j];
            for (int32_t k = 0; k < m_length3; ++k)
                block[k] = buffer->getDouble();
        }
    // Damaged labels reject the whole record: back to no storage, as a damaged size gives.
    if (!deserialize_base(buffer)) {
        free();
        // free() leaves the lengths at 0; they are put back to -9999 so that this rejection looks
        // the same as the earlier ones.
        m_length1 = m_length2 = m_length3 = -9999;
    }
}

Array_Double_3D::~Array_Double_3D()
{
    free();
}

void Array_Double_3D::serialize(const std::shared_ptr<Buffer>& buffer)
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
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j) {
                const double* block = m_data[i][j];
                for (int32_t k = 0; k < m_length3; ++k)
                    buffer->putDouble(block[k]);
            }
    }
    // The base fields come last because the reading constructor calls deserialize_base() only
    // after the final cell.
    serialize_base(buffer);
}

// Lengths below 1 are raised to 1, so alloc(0, 4, 3) gives 1 by 4 by 3. New cells start at zero.
void Array_Double_3D::alloc(int32_t size1, int32_t size2, int32_t size3)
{
    size1 = std::max(size1, 1);
    size2 = std::max(size2, 1);
    size3 = std::max(size3, 1);
    // An unchanged shape keeps its storage and also its old cell values. A caller that needs zeros
    // after a repeated alloc() has to call clear(0).
    if (m_data && size1 == m_length1 && size2 == m_length2 && size3 == m_length3)
        return;
    // Must run before the lengths are overwritten, since free() walks the old tree by the old
    // lengths.
    free();
    m_rangeStale = true;
    m_length1 = size1;
    m_length2 = size2;
    m_length3 = size3;
    m_data = new double**[static_cast<size_t>(size1)];
    for (int32_t i = 0; i < size1; ++i) {
        m_data[i] = new double*[static_cast<size_t>(size2)];
        for (int32_t j = 0; j < size2; ++j)
            m_data[i][j] = new double[static_cast<size_t>(size3)]();
    }
}

// Frees from the innermost blocks outward, because each level holds the only pointers to the next
// one. The lengths must still be those used by alloc(). Calling it again is harmless: m_data is
// null by then and only the lengths are set to 0.
void Array_Double_3D::free()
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

double Array_Double_3D::get(int32_t i, int32_t j, int32_t k)
{
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, kSource);
        // A cell may hold this same value, so the result alone does not prove that the index was
        // outside.
        return kBadValue;
    }
    return m_data[i][j][k];
}

void Array_Double_3D::put(int32_t i, int32_t j, int32_t k, double value)
{
    if (!inside(i, j, k)) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i][j][k] = value;
    m_rangeStale = true;
}

void Array_Double_3D::clear(double value)
{
    m_rangeStale = true;
    if (!m_data)
        return;
    // Each (i, j) block is a separate allocation, so the fill has to go block by block.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            std::fill(m_data[i][j], m_data[i][j] + m_length3, value);
}

// Scans the whole volume. Without storage the starting values remain, giving a minimum of 1e40
// above a maximum of -1e40.
void Array_Double_3D::computeRange()
{
    m_max = -1e40;
    m_min = 1e40;
    if (m_data) {
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j) {
                const double* block = m_data[i][j];
                for (int32_t k = 0; k < m_length3; ++k) {
                    // The running value is the first argument on purpose: std::min and std::max
                    // return the first one when a comparison with NaN fails, so NaN cells are
                    // skipped. Swapped arguments would let NaN into the range.
                    m_min = std::min(m_min, block[k]);
                    m_max = std::max(m_max, block[k]);
                }
            }
    }
    m_rangeStale = false;
}

// Rescans on each call instead of relying on m_rangeStale, so it also sees cells written directly
// through m_data. In a loop, keep the result in a local variable.
double Array_Double_3D::minimum()
{
    computeRange();
    return m_min;
}

double Array_Double_3D::maximum()
{
    computeRange();
    return m_max;
}

void Array_Double_3D::printRange(const std::string& label)
{
    m_rangeStale = true;
    const double low = minimum();
    const double high = maximum();
    std::printf("Array_Double_3D::printRange %s minimum = %g maximum = %g\n", label.c_str(), low, high);
    // Pushes the line out at once, even when stdout is buffered.
    std::fflush(stdout);
}

// Blends the four (i, j) columns around (x, y) into out, one value for each third index. Returns
// false, with out untouched, if storage or out is missing or the lengths differ.
bool Array_Double_3D::interpolate(double x, double y, const std::shared_ptr<Array_Double_1D>& out)
{
    if (!m_data || !out) {
        Errors::handle("alloc", __LINE__, kSource);
        return false;
    }
    if (out->length() != static_cast<uint64_t>(m_length3)) {
        Errors::handle("array->length() != m_length3", __LINE__, kSource);
        return false;
    }
    // The indexes and weights are written to members, so each call changes the object; two threads
    // must not interpolate in the same array at once.
    GridKernels::trilinearAxis(x, m_length1, m_index1, m_index1Next, m_weight1, m_weight1Next);
    GridKernels::trilinearAxis(y, m_length2, m_index2, m_index2Next, m_weight2, m_weight2Next);

    // The first digit stands for the first axis and the second for the second axis, with 1 meaning
    // the Next neighbour. Axis weights 0.75/0.25 and 0.5/0.5 give w00 = 0.375, w10 = 0.125, w01 =
    // 0.375 and w11 = 0.125, which sum to 1.
    const float w00 = m_weight1 * m_weight2;
    const float w10 = m_weight1Next * m_weight2;
    const float w01 = m_weight1 * m_weight2Next;
    const float w11 = m_weight1Next * m_weight2Next;
    const double* a00 = m_data[m_index1][m_index2];
    const double* a10 = m_data[m_index1Next][m_index2];
    const double* a01 = m_data[m_index1][m_index2Next];
    const double* a11 = m_data[m_index1Next][m_index2Next];
    double* target = out->m_data;
    // The products are formed in float and only then widened, so the sum below runs in double with
    // weights of float precision.
    const double v00 = w00, v10 = w10, v01 = w01, v11 = w11;
    for (int32_t k = 0; k < m_length3; ++k)
        target[k] = v00 * a00[k] + v10 * a10[k] + v01 * a01[k] + v11 * a11[k];
    return true;
}

std::shared_ptr<Array_Double_2D> Array_Double_3D::getFixed3(int32_t k)
{
    if (!m_data) {
        Errors::handle("alloc", __LINE__, kSource);
        // Callers get a 1 by 1 grid rather than a null pointer.
        return Array_Double_2D::instance(1, 1);
    }
    // An index outside is moved to the nearest level without a report: with m_length3 = 4, k = 9
    // reads level 3 and k = -2 reads level 0. The upper bound cannot be negative, since alloc()
    // makes each length at least 1.
    k = std::clamp(k, 0, m_length3 - 1);
    auto plane = Array_Double_2D::instance(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            plane->m_data[i][j] = m_data[i][j][k];
    return plane;
}

void Array_Double_3D::add(const std::shared_ptr<Array_Double_3D>& other)
{
    if (!other)
        return;
    // These checks only deal with unequal lengths; the loops below do not depend on them, as they
    // use the smaller length on each axis.
    Errors::ok(other->m_length1 == m_length1, "bad 1", __LINE__, kSource);
    Errors::ok(other->m_length2 == m_length2, "bad 2", __LINE__, kSource);
    Errors::ok(other->m_length3 == m_length3, "bad 3", __LINE__, kSource);
    if (!m_data || !other->m_data)
        return;
    // Unequal arrays are added over their common index range only.
    const int32_t n1 = std::min(m_length1, other->m_length1);
    // For example, a 4 by 4 by 2 array plus a 3 by 5 by 2 one changes cells in the range 3 by 4 by
    // 2 and leaves the rest alone.
    const int32_t n2 = std::min(m_length2, other->m_length2);
    const int32_t n3 = std::min(m_length3, other->m_length3);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            double* block = m_data[i][j];
            const double* source = other->m_data[i][j];
            for (int32_t k = 0; k < n3; ++k)
                block[k] += source[k];
        }
    m_rangeStale = true;
}

} // namespace Velmora
