/*
 * Keeps a float signal and processes it in place: scaling, smoothing, repair of bad values, peak
 * search, noise measure, correlation and convolution. Allocation, records and the value range come
 * from the shared storage template. Access through get, put and add is bounds checked and does not
 * grow the array, unlike Array_Double_1D; an index outside is reported and skipped. The signal
 * methods work on m_data directly. is_peak hands its result over in m_peakPosition and
 * m_peakValue, so these must be read before the next peak test.
 */
#include "Shared/Arrays/Array_Float_1D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

namespace Velmora {

Array_Float_1D::Array_Float_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_Float_1D::Array_Float_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Float_1D::~Array_Float_1D() = default;

std::shared_ptr<Array_Float_1D> Array_Float_1D::instance(uint64_t length)
{
    return std::make_shared<Array_Float_1D>(length);
}

std::shared_ptr<Array_Float_1D> Array_Float_1D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Float_1D>(buffer);
}

void Array_Float_1D::copy_from(const std::shared_ptr<Array_Float_1D>& other)
{
    copyFrom(other);
}

void Array_Float_1D::copy_from(const std::shared_ptr<Array_Double_1D>& other)
{
    copyFrom(other);
}

float Array_Float_1D::get(uint64_t index)
{
    if (!m_data) {
        Errors::handle("null array", __LINE__, Source);
        return 0;
    }
    // The index is unsigned, so a negative value passed in becomes very large and is refused here.
    if (index >= m_length) {
        Errors::handle("Bad index", __LINE__, Source);
        return 0;
    }
    return m_data[index];
}

void Array_Float_1D::put(uint64_t index, float value)
{
    if (!m_data || index >= m_length) {
        Errors::handle("Bad index", __LINE__, Source);
        return;
    }
    m_data[index] = value;
}

void Array_Float_1D::add(uint64_t index, float value)
{
    if (!m_data || index >= m_length) {
        Errors::handle("Bad index", __LINE__, Source);
        return;
    }
    m_data[index] += value;
}

void Array_Float_1D::clear(float value)
{
    m_rangeStale = true;
    std::fill_n(m_data, m_length, value);
}



// Replaces the contents. With resize the array takes on the new count; without it the length stays
// and the values are cut or padded with zeros: into length 5, three values are followed by two
// zeros, and of eight values the first five are kept.
void Array_Float_1D::insertArray(uint64_t count, const float* values, bool resize)
{
    if (count == 0 || !values) {
        Errors::handle(" (len < 1 || pData == 0)", __LINE__, Source);
        return;
    }
    m_rangeStale = true;
    if (resize && count != m_length) {
        replaceWith(count, values);
        return;
    }
    const uint64_t n = std::min(count, m_length);
    // The source may lie inside this array, so memmove is needed for overlapping ranges, and
    // copying the array onto itself is skipped.
    if (values != m_data)
        std::memmove(m_data, values, n * sizeof(float));
    std::fill(m_data + n, m_data + m_length, 0.0f);
}

void Array_Float_1D::insertArray(const std::shared_ptr<Array_Float_1D>& other)
{
    if (!other)
        return;
    insertArray(other->m_length, other->m_data, true);
}

void Array_Float_1D::extractArray(uint64_t count, float* destination)
{
    if (!destination)
        return;
    // The destination must have room for count elements, even when the array is shorter, since the
    // remainder is filled with zeros.
    const uint64_t n = std::min(count, m_length);
    std::copy_n(m_data, n, destination);
    std::fill(destination + n, destination + count, 0.0f);
}

void Array_Float_1D::multiply(float factor)
{
    m_rangeStale = true;
    for (uint64_t i = 0; i < m_length; ++i)
        m_data[i] *= factor;
}

// Replaces NaN and infinite elements by the mean of the finite ones: 1, NaN, 3 becomes 1, 2, 3. If
// none is finite they become 0. An array without bad elements is left alone and prints nothing.
void Array_Float_1D::checkForCrap(const std::string& label)
{
    uint64_t ok = 0;
    uint64_t bad = 0;
    double sum = 1e-20;
    for (uint64_t i = 0; i < m_length; ++i) {
        if (std::isfinite(m_data[i])) {
            ++ok;
            sum += m_data[i];
        } else {
            ++bad;
        }
    }
    if (bad == 0)
        return;
    std::cout << "Array_Float_1D::checkForCrap  " << label << " ok " << ok << " bad " << bad << std::endl;
    const float replacement = ok > 0 ? static_cast<float>(sum / static_cast<double>(ok)) : 0.0f;
    for (uint64_t i = 0; i < m_length; ++i)
        if (!std::isfinite(m_data[i]))
            m_data[i] = replacement;
}

void Array_Float_1D::print(const std::string& label)
{
    std::cout << "Array_Float_1D::print   " << label << std::endl;
    for (uint64_t i = 0; i < m_length; ++i)
        std::cout << "Array_Float_1D::print   " << i << "  " << m_data[i] << std::endl;
}

void Array_Float_1D::print_range(const std::string& label)
{
    // Marked stale first so that computeMinMax works out the range from the current values.
    m_rangeStale = true;
    computeMinMax();
    std::cout << "Array_Float_1D::print_range   " << label << "   " << m_min << "   " << m_max << std::endl;
}

float Array_Float_1D::average()
{
    double sum = 0;
    for (uint64_t i = 0; i < m_length; ++i)
        sum += m_data[i];
    // The tiny term leaves ordinary sums unchanged but makes the average of an all-zero array
    // slightly positive: four zeros give 2.5e-21.
    return static_cast<float>((1e-20 + sum) / static_cast<double>(m_length));
}

float Array_Float_1D::average_absolutevalue()
{
    double sum = 0;
    for (uint64_t i = 0; i < m_length; ++i)
        sum += std::fabs(m_data[i]);
    return static_cast<float>((1e-20 + sum) / static_cast<double>(m_length));
}

// Scales the array to a mean absolute value of 10; no squares are involved. For 1, -3 the mean is
// 2 and the factor 5, giving 5, -15. The small constant keeps the factor finite for an all-zero
// array.
void Array_Float_1D::rms()
{
    double sum = 0;
    for (uint64_t i = 0; i < m_length; ++i)
        sum += std::fabs(m_data[i]);
    const float factor = static_cast<float>(10.0 / ((1e-12 + sum) / static_cast<double>(m_length)));
    for (uint64_t i = 0; i < m_length; ++i)
        m_data[i] *= factor;
}

// Scales so that the sum of squares, not their mean, becomes target: 3, 4 with target 100 has sum
// 25 and factor 2, giving 6, 8. The target must not be negative, because of the square root.
void Array_Float_1D::scale_square(float target)
{
    double sum = 0;
    for (uint64_t i = 0; i < m_length; ++i)
        sum += m_data[i] * m_data[i];
    const float factor = static_cast<float>(std::sqrt(target / (1e-12 + sum)));
    for (uint64_t i = 0; i < m_length; ++i)
        m_data[i] *= factor;
}

// Subtracts the mean and divides by the standard deviation taken with n - 1, which is why one
// element is not enough. The values 1, 2, 3 become -1, 0, 1.
void Array_Float_1D::zeromean_normalize()
{
    if (m_length <= 1)
        return;
    const double n = static_cast<double>(m_length);
    double sum = 0;
    for (uint64_t i = 0; i < m_length; ++i)
        sum += m_data[i];
    const float mean = static_cast<float>((1e-20 + sum) / n);
    double squares = 1e-18;
    for (uint64_t i = 0; i < m_length; ++i) {
        m_data[i] -= mean;
        squares += static_cast<double>(m_data[i]) * m_data[i];
    }
    const double s = std::sqrt(squares / (n - 1));
    // The mean is already removed at this point; only the division is skipped. Because squares
    // starts at 1e-18, 1001 values of 2 give s near 3e-11 and stop here, while two such values
    // give 1e-9 and go on, dividing zeros.
    if (s <= 1e-10)
        return;
    const float divisor = static_cast<float>(s);
    bool reported = false; // one report per call, not one per element
    for (uint64_t i = 0; i < m_length; ++i) {
        m_data[i] /= divisor;
        if (!reported && !std::isfinite(m_data[i])) {
            reported = true;
            Errors::handle(std::isnan(m_data[i]) ? "NAN" : "INF", __LINE__, Source);
        }
    }
}

void Array_Float_1D::filter_threepoint()
{
    if (m_length < 2)
        return;
    // The filter needs the old neighbours, so it reads from a copy. 8, 0, 0, 0 becomes 4, 2, 0, 0.
    const std::vector<float> x(m_data, m_data + m_length);
    const uint64_t last = m_length - 1;
    m_data[0] = 0.5f * x[0] + 0.5f * x[1];
    m_data[last] = 0.5f * x[last - 1] + 0.5f * x[last];
    for (uint64_t i = 1; i < last; ++i)
        m_data[i] = 0.25f * x[i - 1] + 0.5f * x[i] + 0.25f * x[i + 1];
}

float Array_Float_1D::get(double position, bool& inside)
{
    return interpolated(m_data, m_length, position, inside);
}

float Array_Float_1D::get_zero(double position)
{
    // Written as a negated comparison so that NaN is caught too. Position 0 and the last index
    // also give 0; below the last index, element i + 1 exists. Position 2.25 gives 0.75 of element
    // 2 plus 0.25 of element 3.
    if (!(position > 0) || position >= static_cast<double>(m_length - 1))
        return 0;
    const uint64_t i = static_cast<uint64_t>(position);
    const float f = static_cast<float>(position - static_cast<double>(i));
    return (1 - f) * m_data[i] + f * m_data[i + 1];
}

// Mean absolute value of the count elements ending at index: index 10 and count 4 cover 7 to 10.
// Near the start the window shrinks and so does the divisor: index 2 and count 4 average elements
// 0 to 2.
float Array_Float_1D::windowedAverage(int32_t index, int32_t count)
{
    if (index <= 0 || count <= 0)
        return 0;
    const int64_t first = std::max<int64_t>(static_cast<int64_t>(index) - count + 1, 0);
    const int64_t last = std::min<int64_t>(index, static_cast<int64_t>(m_length) - 1);
    if (first > last)
        return 0;
    float sum = 0;
    for (int64_t k = first; k <= last; ++k)
        sum += std::fabs(m_data[k]);
    return sum / static_cast<float>(last - first + 1);
}

bool Array_Float_1D::is_peak(int32_t index, float threshold)
{
    // Cleared first, so a failed test does not leave the previous peak behind.
    m_peakPosition = 0;
    m_peakValue = 0;
    // Requires two elements on each side: for length 10, indices 2 to 7 qualify.
    if (index < 2 || static_cast<int64_t>(index) > static_cast<int64_t>(m_length) - 3)
        return false;
    const float a = m_data[index];
    if (a < threshold)
        return false;
    const float b = m_data[index - 1];
    const float c = m_data[index + 1];
    // One neighbour may equal the centre, but not both, so either element of a flat pair can count
    // as a peak. NaN in any of the three fails the test.
    if (!((a >= b && a > c) || (a > b && a == c)))
        return false;
    // Fits a parabola e*t*t + d*t + a through the three points, with t = 0 at index; its top lies
    // at -d / (2e). For 1, 3, 2 this gives d = 0.5, e = -1.5, an offset of about 0.167 and a peak
    // value of about 3.04.
    const float d = 0.5f * (c - b);
    const float e = 0.5f * (b + c) - a;
    const float offset = -d / (2 * e);
    m_peakPosition = static_cast<float>(index) + offset;
    m_peakValue = e * offset * offset + d * offset + a;
    return true;
}

bool Array_Float_1D::is_peak(int32_t first, int32_t last, float threshold)
{
    // Stops at the first peak, whose position and value remain in the fields. The 64-bit counter
    // cannot overflow when last is the largest 32-bit value.
    for (int64_t i = first; i <= last; ++i)
        if (is_peak(static_cast<int32_t>(i), threshold))
            return true;
    return false;
}

// Ratio of the lowest to the highest running sum of absolute values over the window: near 1 for a
// steady level, near 0 when quiet and loud stretches alternate. The window is at least 5, and an
// array of no more than window + 4 elements gives 0.
float Array_Float_1D::noise(int32_t window)
{
    const int64_t w = std::max(window, 5);
    const int64_t n = static_cast<int32_t>(m_length);
    if (w + 4 >= n)
        return 0;
    // A NaN or infinity would stay in the running sum for good, so such elements are set to 0 in
    // the array itself.
    for (int64_t j = 0; j < n; ++j)
        if (!std::isfinite(m_data[j]))
            m_data[j] = 0;
    double run = 0;
    double low = 1e20;
    double high = 1e-20;
    for (int64_t j = 0; j < n; ++j) {
        run += std::fabs(m_data[j]);
        if (j >= w)
            run -= std::fabs(m_data[j - w]);
        // Adding and subtracting can leave a small negative remainder through rounding.
        run = std::max(run, 0.0);
        // Full windows are compared from j = w on: for w = 5 the first covers elements 1 to 5.
        if (j >= w) {
            high = std::max(high, run);
            low = std::min(low, run);
        }
    }
    // high starts above 0, so an all-zero array gives 0 rather than a division by zero.
    const double ratio = low / high;
    if (ratio < 0)
        return 0;
    if (ratio > 1)
        return 1;
    return static_cast<float>(ratio);
}

void Array_Float_1D::autocorrelation(const std::shared_ptr<Array_Float_1D>& out)
{
    if (!out || out->m_length == 0)
        return;
    // The output may be this array: take the input first.
    const std::vector<float> x(m_data, m_data + m_length);
    const uint64_t n = x.size();
    // Fills as many lags as out has elements, without normalizing: 1, -1, 1, -1 gives 4, -3, 2,
    // -1, and further lags are 0.
    for (uint64_t k = 0; k < out->m_length; ++k) {
        float r = 0;
        for (uint64_t i = k; i < n; ++i)
            r += x[i - k] * x[i];
        out->put(k, r);
    }
}

void Array_Float_1D::convolution(const std::shared_ptr<Array_Float_1D>& a, const std::shared_ptr<Array_Float_1D>& b)
{
    if (!a || !b)
        return;
    // Either input may be this array, which confirm_length clears: work from copies.
    const std::vector<float> av(a->m_data, a->m_data + a->m_length);
    const std::vector<float> bv(b->m_data, b->m_data + b->m_length);
    confirm_length(bv.size());
    if (av.empty())
        return;
    // The output keeps the length of b and drops the tail of the full convolution. With a = 0, 1
    // the signal 5, 6, 7 is delayed by one: 0, 5, 6.
    const uint64_t n = std::min<uint64_t>(bv.size(), m_length);
    for (uint64_t i = 0; i < n; ++i) {
        double sum = 0;
        const uint64_t top = std::min<uint64_t>(i, av.size() - 1);
        for (uint64_t j = 0; j <= top; ++j)
            sum += av[j] * bv[i - j];
        m_data[i] = static_cast<float>(sum);
    }
}

void Array_Float_1D::add_random(float amplitude)
{
    std::random_device device("default");
    std::mt19937 generator(device());
    const double a = amplitude;
    for (uint64_t i = 0; i < m_length; ++i) {
        // 53 random bits from two outputs: uniform in [0, 1).
        const uint32_t high = generator() >> 5;
        const uint32_t low = generator() >> 6;
        const double u = (high * 67108864.0 + low) / 9007199254740992.0;
        // Turns u into noise between -a and a and adds it to the element: amplitude 2 and u = 0.75
        // add 1.
        m_data[i] = static_cast<float>(m_data[i] + (u * 2 * a - a));
    }
    m_rangeStale = true;
}

} // namespace Velmora
