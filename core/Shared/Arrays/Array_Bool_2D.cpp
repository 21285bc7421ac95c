#include "Shared/Arrays/Array_Bool_2D.h"

#include "Shared/Arrays/Array_I32_2D.h"

#include <algorithm>
#include <cstdio>

namespace Velmora {

namespace {
constexpr int32_t kFar = 100000000;
} // namespace

Array_Bool_2D::Array_Bool_2D(int32_t length1, int32_t length2)
{
    create(length1, length2);
}

// A wrong magic is reported and rejects the record, as for the other grids.
Array_Bool_2D::Array_Bool_2D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Bool_2D::~Array_Bool_2D() = default;

std::shared_ptr<Array_Bool_2D> Array_Bool_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_Bool_2D>(length1, length2);
}

void Array_Bool_2D::copyFromOther(const std::shared_ptr<Array_Bool_2D>& other)
{
    if (!other)
        return;
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            m_data[i1][i2] = other->get(i1, i2);
}

double Array_Bool_2D::percentTrue() const
{
    int64_t count = 0;
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        count += std::count(m_data[i1], m_data[i1] + m_length2, true);
    return 100.0 * static_cast<double>(count) / (static_cast<double>(m_length1) * m_length2);
}

void Array_Bool_2D::print_true_ranges(const std::string& label) const
{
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
    return cloneRecord();
}

std::shared_ptr<Array_I32_2D> Array_Bool_2D::distance_from_edge()
{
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
    m_distance.reset();
    return result;
}

bool Array_Bool_2D::check_distance(int32_t i1, int32_t i2)
{
    // Only meaningful inside distance_from_edge, on a cell of the mask.
    if (!m_distance || i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2)
        return false;
    if (!m_data[i1][i2])
        return false;
    int32_t** distance = m_distance->m_data;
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
