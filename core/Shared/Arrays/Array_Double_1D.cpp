/*
 * Implements a growable array of doubles on top of shared storage, which supplies allocation,
 * record reading and the value range. get and put pass through checkIndex, which may enlarge the
 * array through resize, so even a read can replace m_data, and pointers into it must not be kept
 * across calls. The signal methods copy their input first, because they write into arrays that may
 * also be their source.
 */
#include "Shared/Arrays/Array_Double_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Velmora {

Array_Double_1D::Array_Double_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

// A record gives at least ten elements, although the constructor minimum is two.
Array_Double_1D::Array_Double_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Double_1D::~Array_Double_1D() = default;

std::shared_ptr<Array_Double_1D> Array_Double_1D::instance(uint64_t length)
{
    return std::make_shared<Array_Double_1D>(length);
}

std::shared_ptr<Array_Double_1D> Array_Double_1D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Double_1D>(buffer);
}

void Array_Double_1D::copy_from(const std::shared_ptr<Array_Double_1D>& other)
{
    copyFrom(other);
}

void Array_Double_1D::copy_from(const std::shared_ptr<Array_Float_1D>& other)
{
    copyFrom(other);
}

// Makes the index valid or ends the process. With length 100, index 100 resizes to 150 elements,
// so the next 49 appends need no new allocation.
void Array_Double_1D::checkIndex(int32_t index)
{
    if (index < 0) {
        std::printf("Array_Double_1D get error %d %lld\n", index, static_cast<long long>(m_length));
        std::fflush(stdout);
        Errors::fatal("Bad index", __LINE__, Source);
    }
    if (static_cast<uint64_t>(index) >= m_length)
        resize(static_cast<uint64_t>(index) + GrowthMargin);
}

double Array_Double_1D::get(int32_t index)
{
    checkIndex(index);
    return m_data[index];
}

void Array_Double_1D::put(int32_t index, double value)
{
    checkIndex(index);
    m_data[index] = value;
    m_rangeStale = true;
}

void Array_Double_1D::add(int32_t index, double value)
{
    // Unlike put, add does not grow the array: an index that holds refuses is ignored.
    if (!holds(index))
        return;
    m_data[index] += value;
    m_rangeStale = true;
}

void Array_Double_1D::resize(uint64_t n)
{
    // Lengths only go up here; a smaller n leaves the array and its values alone.
    if (n < m_length)
        return;
    double* grown = new double[n];
    std::copy_n(m_data, m_length, grown);
    std::fill(grown + m_length, grown + n, Missing);
    delete[] m_data;
    m_data = grown;
    m_length = n;
}



// Prints the first infinite or NaN element and stops there; the values are not changed.
void Array_Double_1D::check()
{
    for (uint64_t i = 0; i < m_length; ++i) {
        if (std::isinf(m_data[i])) {
            std::printf("Array_Double_1D::check() isinf error %llu\n", static_cast<unsigned long long>(i));
            std::fflush(stdout);
            return;
        }
        if (std::isnan(m_data[i])) {
            std::printf("Array_Double_1D::check() isnan error %llu\n", static_cast<unsigned long long>(i));
            std::fflush(stdout);
            return;
        }
    }
}

void Array_Double_1D::autocorrelation(const std::shared_ptr<Array_Double_1D>& out)
{
    if (!out || out->m_length == 0)
        return;
    // The output may be this array: take the input first.
    const std::vector<double> x(m_data, m_data + m_length);
    const uint64_t n = x.size();
    // The length of out sets the number of lags, capped because put takes a 32-bit index. The sums
    // are not normalized: 1, 2, 3 gives 14, 8, 3, and lags from 3 on give 0.
    const int32_t lags = static_cast<int32_t>(std::min<uint64_t>(out->m_length, INT32_MAX));
    for (int32_t k = 0; k < lags; ++k) {
        double r = 0;
        for (uint64_t i = static_cast<uint64_t>(k); i < n; ++i)
            r += x[i - k] * x[i];
        out->put(k, r);
    }
}

void Array_Double_1D::convolution(const std::shared_ptr<Array_Double_1D>& a, const std::shared_ptr<Array_Double_1D>& b)
{
    if (!a || !b)
        return;
    // Either input may be this array, which confirm_length clears: work from copies.
    const std::vector<double> av(a->m_data, a->m_data + a->m_length);
    const std::vector<double> bv(b->m_data, b->m_data + b->m_length);
    confirm_length(bv.size());
    if (av.empty())
        return;
    // The result is cut to the length of b. With a = 1, 1 and b = 1, 2, 3 it is 1, 3, 5.
    const uint64_t n = std::min<uint64_t>(bv.size(), m_length);
    for (uint64_t i = 0; i < n; ++i) {
        double sum = 0;
        // Keeps j inside a and i - j from going below 0.
        const uint64_t top = std::min<uint64_t>(i, av.size() - 1);
        for (uint64_t j = 0; j <= top; ++j)
            sum += av[j] * bv[i - j];
        m_data[i] = sum;
    }
}

void Array_Double_1D::filter_threepoint(int32_t passes)
{
    if (passes <= 0 || m_length < 2)
        return;
    std::vector<double> x(m_length);
    const uint64_t last = m_length - 1;
    for (int32_t pass = 0; pass < passes; ++pass) {
        // Each pass reads the values as they stood at its start; filtering in place would feed new
        // neighbours into later elements. The weights add up to 1, so a constant array keeps its
        // level, and 0, 4, 0 becomes 2, 2, 2.
        std::copy_n(m_data, m_length, x.data());
        m_data[0] = 0.5 * x[0] + 0.5 * x[1];
        m_data[last] = 0.5 * x[last - 1] + 0.5 * x[last];
        for (uint64_t i = 1; i < last; ++i)
            m_data[i] = 0.25 * x[i - 1] + 0.5 * x[i] + 0.25 * x[i + 1];
    }
}

} // namespace Velmora
