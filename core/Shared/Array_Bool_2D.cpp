/*
 * Keeps a mask as separately allocated rows, stores it as a record, and derives statistics and a
 * distance grid from it. The constructors reach allocate with lengths of at least 1, which
 * percentTrue relies on for its division. serialize and the buffer constructor mirror each other,
 * and clone is built on that pair. distance_from_edge and check_distance work together through
 * m_distance and m_temp_counter, so one object cannot run two distance calculations at once.
 */
#include "Shared/Array_Bool_2D.h"

#include "Shared/ArrayRecord.h"
#include "Shared/Array_I32_2D.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <cstdio>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array";
// A rejected record still gives a usable mask of this size.
constexpr int32_t kRejectedLength = 11;
constexpr int32_t kFar = 100000000;
} // namespace

Array_Bool_2D::Array_Bool_2D(int32_t length1, int32_t length2)
{
    array_atLeastOne(length1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(length2, "length2 < 1", __LINE__, kSource);
    allocate(length1, length2);
}

Array_Bool_2D::Array_Bool_2D(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    const int32_t magic = buffer->getInt32();
    // A wrong magic goes to Errors::fatal, while a missing buffer, too few bytes or damaged labels
    // lead to the 11 by 11 rejected mask.
    if (magic != Magic)
        Errors::fatal("bad magic", __LINE__, kSource);
    int32_t length1 = buffer->getInt32();
    int32_t length2 = buffer->getInt32();
    array_atLeastOne(length1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(length2, "length2 < 1", __LINE__, kSource);
    // The product is taken in 64 bits, as 100000 by 100000 would overflow an int32. A cell takes 2
    // bytes in the record, though one in memory.
    if (!record_fits(*buffer, static_cast<int64_t>(length1) * length2, 2)) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    allocate(length1, length2);
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        bool* row = m_data[i1];
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            row[i2] = buffer->getInt16() != 0;
    }
    // Damaged labels reject the whole record, as damaged dimensions would.
    if (!deserialize_base(buffer)) {
        // allocate overwrites the pointer and m_length1 without freeing, and release needs both to
        // find the rows, so the decoded rows must go first.
        release();
        allocate(kRejectedLength, kRejectedLength);
    }
}

Array_Bool_2D::~Array_Bool_2D()
{
    m_distance.reset();
    release();
}

std::shared_ptr<Array_Bool_2D> Array_Bool_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_Bool_2D>(length1, length2);
}

void Array_Bool_2D::allocate(int32_t length1, int32_t length2)
{
    m_length1 = length1;
    m_length2 = length2;
    m_data = new bool*[static_cast<size_t>(length1)];
    for (int32_t i1 = 0; i1 < length1; ++i1)
        m_data[i1] = new bool[static_cast<size_t>(length2)]();
}

void Array_Bool_2D::release()
{
    if (!m_data)
        return;
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        delete[] m_data[i1];
    delete[] m_data;
    m_data = nullptr;
}

void Array_Bool_2D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        const bool* row = m_data[i1];
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            buffer->putInt16(row[i2] ? 1 : 0);
    }
    serialize_base(buffer);
}

void Array_Bool_2D::clear(bool value)
{
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        std::fill(m_data[i1], m_data[i1] + m_length2, value);
}

void Array_Bool_2D::copyFromOther(const std::shared_ptr<Array_Bool_2D>& other)
{
    if (!other)
        return;
    // get on the other mask gives false outside it, so the sizes may differ: copying a 2 by 5 mask
    // into a 3 by 3 one drops columns 3 and 4 and sets row 2 to false.
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            m_data[i1][i2] = other->get(i1, i2);
}

double Array_Bool_2D::percentTrue() const
{
    int64_t count = 0;
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        count += std::count(m_data[i1], m_data[i1] + m_length2, true);
    // Three true cells in a 2 by 5 mask give 30. The cell total is formed in double, so it cannot
    // overflow an int32.
    return 100.0 * static_cast<double>(count) / (static_cast<double>(m_length1) * m_length2);
}

void Array_Bool_2D::print_true_ranges(const std::string& label) const
{
    // The limits start crossed, so that the first true cell sets both. A 4 by 6 mask without a
    // true cell prints min 4, max 0 for the first index and min 6, max 0 for the second.
    int32_t minTrue1 = m_length1, maxTrue1 = 0;
    int32_t minTrue2 = m_length2, maxTrue2 = 0;
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        for (int32_t i2 = 0; i2 < m_length2; ++i2) {
            if (!m_data[i1][i2])
                continue;
            minTrue1 = std::min(minTrue1, i1);
            maxTrue1 = std::max(maxTrue1, i1);
            minTrue2 = std::min(minTrue2, i2);
            maxTrue2 = std::max(maxTrue2, i2);
        }
    }
    std::printf("Array_Bool_2D::print_true_ranges() %s min_true1 %d max_true1 %d m_length1 %d\n", label.c_str(),
                minTrue1, maxTrue1, m_length1);
    std::printf("Array_Bool_2D::print_true_ranges() %s min_true2 %d max_true2 %d m_length2 %d\n", label.c_str(),
                minTrue2, maxTrue2, m_length2);
    std::fflush(stdout);
}

std::shared_ptr<Array_Bool_2D> Array_Bool_2D::clone()
{
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    // The constructor has to start at the magic again. Going through the record also carries the
    // base block into the copy.
    buffer->m_position = 0;
    return std::make_shared<Array_Bool_2D>(buffer);
}

std::shared_ptr<Array_I32_2D> Array_Bool_2D::distance_from_edge()
{
    // False cells start at 0 and true ones at kFar, and sweeps lower them until a pass changes
    // nothing. In a one-row mask T T T F, the forward sweep gives kFar kFar 1 0 and the backward
    // one 3 2 1 0. Without a false cell nothing is lowered and the whole grid stays at kFar.
    m_distance = Array_I32_2D::instance(m_length1, m_length2);
    m_distance->clear(0);

    m_temp_counter = 0;
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        for (int32_t i2 = 0; i2 < m_length2; ++i2) {
            if (m_data[i1][i2]) {
                m_distance->m_data[i1][i2] = kFar;
                ++m_temp_counter;
            }
        }
    }
    std::printf("Array_Bool_2D::distance_from_edge()   m_temp_counter  %d\n", m_temp_counter);
    std::fflush(stdout);

    // Both column directions inside both row orders settle every cell in the first pass; the
    // second pass only confirms it.
    int32_t pass = 0;
    do {
        // check_distance counts its changes here, so the counter must restart with each pass.
        // Distances only fall and stay at 1 or more on true cells, so the loop ends.
        m_temp_counter = 0;
        for (int32_t i1 = 0; i1 < m_length1; ++i1) {
            for (int32_t i2 = 0; i2 < m_length2; ++i2)
                check_distance(i1, i2);
            for (int32_t i2 = m_length2 - 1; i2 >= 0; --i2)
                check_distance(i1, i2);
        }
        for (int32_t i1 = m_length1 - 1; i1 >= 0; --i1) {
            for (int32_t i2 = 0; i2 < m_length2; ++i2)
                check_distance(i1, i2);
            for (int32_t i2 = m_length2 - 1; i2 >= 0; --i2)
                check_distance(i1, i2);
        }
        std::printf("Array_Bool_2D::distance_from_edge()   num_loops  %d  m_temp_counter  %d\n", pass,
                    m_temp_counter);
        std::fflush(stdout);
        ++pass;
    } while (m_temp_counter > 0);

    auto result = m_distance->clone();
    // Dropping the working grid makes check_distance return false again outside this method.
    m_distance.reset();
    return result;
}

bool Array_Bool_2D::check_distance(int32_t i1, int32_t i2)
{
    // Only meaningful inside distance_from_edge, on a cell of the mask.
    if (!m_distance || i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2)
        return false;
    // False cells are the sources of the distances and keep their 0.
    if (!m_data[i1][i2])
        return false;
    int32_t** distance = m_distance->m_data;
    // Starts above kFar so that a 1 by 1 mask, whose cell has no neighbours, is left alone.
    int32_t best = kFar + 2;
    if (i1 > 0)
        best = std::min(best, distance[i1 - 1][i2]);
    if (i1 + 1 < m_length1)
        best = std::min(best, distance[i1 + 1][i2]);
    if (i2 > 0)
        best = std::min(best, distance[i1][i2 - 1]);
    if (i2 + 1 < m_length2)
        best = std::min(best, distance[i1][i2 + 1]);
    if (best + 1 < distance[i1][i2]) {
        distance[i1][i2] = best + 1;
        ++m_temp_counter;
        return true;
    }
    return false;
}

} // namespace Velmora
