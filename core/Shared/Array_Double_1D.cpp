/*
 * Stores doubles in an array that grows on access, caches its smallest and largest value, and
 * offers a few signal operations. get and put pass through checkIndex, which may call resize and
 * so replace the storage; add leaves the length alone. put, add and data mark the cached range
 * stale, and the next min or max rescans. Operations that take their size from another array use
 * confirm_length, which discards the old contents, so those that may read from this array copy
 * their input first.
 */
#include "Shared/Array_Double_1D.h"

#include "Shared/Array_Float_1D.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array_double_1d";
// The single-precision 1e20 widened, as the float arrays start from.
constexpr double kStartMax = -static_cast<double>(1e20f);
// The two seeds are crossed, the minimum starting high and the maximum low, so that an ordinary
// first value replaces both.
constexpr double kStartMin = static_cast<double>(1e20f);
} // namespace

Array_Double_1D::Array_Double_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_Double_1D::Array_Double_1D(const std::shared_ptr<Buffer>& buffer)
{
    // A record gives at least ten elements, although the constructor minimum is two.
    constexpr uint64_t kRecordMinimum = 10;
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        allocate(kRecordMinimum);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("0", __LINE__, kSource);
        allocate(kRecordMinimum);
        return;
    }
    const int32_t stored = buffer->getInt32();
    const uint64_t n = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    if (!record_fits(*buffer, static_cast<int64_t>(n), sizeof(double))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(kRecordMinimum);
        return;
    }
    // A record of 4 elements gives an array of 10, the last six zero. Serializing it again writes
    // a length of 10.
    allocate(std::max(n, kRecordMinimum));
    // The bulk copy takes the bytes as they lie, so it is used only if the buffer does not swap
    // and the host is little-endian; otherwise getDouble decodes one element at a time.
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        buffer->getBytes(m_data, n * sizeof(double));
    } else {
        for (uint64_t i = 0; i < n; ++i)
            m_data[i] = buffer->getDouble();
    }
    // Damaged labels reject the whole record, as a damaged length would.
    if (!deserialize_base(buffer))
        allocate(kRecordMinimum);
}

Array_Double_1D::~Array_Double_1D()
{
    delete[] m_data;
}

std::shared_ptr<Array_Double_1D> Array_Double_1D::instance(uint64_t length)
{
    return std::make_shared<Array_Double_1D>(length);
}

std::shared_ptr<Array_Double_1D> Array_Double_1D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Double_1D>(buffer);
}

void Array_Double_1D::allocate(uint64_t n)
{
    delete[] m_data;
    // If new throws, the null pointer keeps the destructor from freeing the old block a second
    // time.
    m_data = nullptr;
    m_data = new double[n]();
    m_length = n;
}

void Array_Double_1D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    // The record's length field is an int32: a longer array cannot be written without wrapping it.
    if (m_length > static_cast<uint64_t>(INT32_MAX)) {
        Errors::handle("too long", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(static_cast<int32_t>(m_length));
    if (!buffer->m_swap && std::endian::native == std::endian::little) {
        buffer->putBytes(m_data, m_length * sizeof(double));
    } else {
        for (uint64_t i = 0; i < m_length; ++i)
            buffer->putDouble(m_data[i]);
    }
    serialize_base(buffer);
}

std::shared_ptr<Array_Double_1D> Array_Double_1D::clone()
{
    // The constructor raises a length below MinimumLength, which confirm_length can produce; the
    // extra elements of the copy are then zero.
    auto copy = std::make_shared<Array_Double_1D>(m_length);
    std::copy_n(m_data, m_length, copy->m_data);
    return copy;
}

// A negative index is fatal, but one past the end enlarges the array, even on a read: get(25) on
// ten elements makes the length 25 + GrowthMargin and returns Missing. GrowthMargin must be at
// least 1, or the index would still lie outside.
void Array_Double_1D::checkIndex(int32_t index)
{
    if (index < 0) {
        std::printf("Array_Double_1D get error %d %lld\n", index, static_cast<long long>(m_length));
        std::fflush(stdout);
        Errors::fatal("Bad index", __LINE__, kSource);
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
    // Unlike put, this does not grow the array: an index outside is ignored silently.
    if (index < 0 || static_cast<uint64_t>(index) >= m_length)
        return;
    m_data[index] += value;
    m_rangeStale = true;
}

double* Array_Double_1D::data()
{
    // The caller can write through the pointer unseen, so the range is marked stale as it is
    // handed out. The pointer is valid until the storage is next replaced, which a get past the
    // end can do.
    m_rangeStale = true;
    return m_data;
}

double Array_Double_1D::min()
{
    // One scan fills both limits, so calling max right after min does not scan again.
    if (m_rangeStale)
        computeMinMax();
    return m_min;
}

double Array_Double_1D::max()
{
    if (m_rangeStale)
        computeMinMax();
    return m_max;
}

void Array_Double_1D::computeMinMax()
{
    m_rangeStale = false;
    m_max = kStartMax;
    m_min = kStartMin;
    for (uint64_t i = 0; i < m_length; ++i) {
        // NaN fails both comparisons and is passed over; an array of nothing but NaN keeps the
        // crossed seeds.
        const double v = m_data[i];
        if (v > m_max)
            m_max = v;
        if (v < m_min)
            m_min = v;
    }
}

void Array_Double_1D::clear(double value)
{
    std::fill_n(m_data, m_length, value);
}

// Leaves exactly n zeroed elements, without applying MinimumLength. With n of 0 the array keeps
// both its length and its contents.
void Array_Double_1D::confirm_length(uint64_t n)
{
    if (n == 0)
        return;
    if (n == m_length) {
        std::fill_n(m_data, m_length, 0.0);
        return;
    }
    allocate(n);
}

// Keeps the contents and fills the new tail with Missing; a request below the current length is
// ignored. The old block is freed only after the new one is filled, so a throwing new leaves the
// array as it was.
void Array_Double_1D::resize(uint64_t n)
{
    if (n < m_length)
        return;
    double* grown = new double[n];
    std::copy_n(m_data, m_length, grown);
    std::fill(grown + m_length, grown + n, Missing);
    delete[] m_data;
    m_data = grown;
    m_length = n;
}

void Array_Double_1D::copy_from(const std::shared_ptr<Array_Double_1D>& other)
{
    // Copying from itself has to stop here, because confirm_length would zero the source.
    if (!other || other.get() == this)
        return;
    confirm_length(other->m_length);
    // An empty source leaves this array at its old length, so the smaller length bounds the copy.
    std::copy_n(other->m_data, std::min(m_length, other->m_length), m_data);
}

void Array_Double_1D::copy_from(const std::shared_ptr<Array_Float_1D>& other)
{
    if (!other)
        return;
    confirm_length(other->m_length);
    const uint64_t n = std::min(m_length, other->m_length);
    for (uint64_t i = 0; i < n; ++i)
        m_data[i] = other->m_data[i];
}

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
    // put takes an int32 index, which caps the number of lags. Sums are not normalised: 1, 2, 3
    // gives 14, 8, 3 for lags 0 to 2, and lags beyond the input give 0.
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
    // The result has the length of b, and the tail of the full convolution is dropped: a = 1, 2
    // with b = 1, 0, 3 gives 1, 2, 3, without the final 6.
    confirm_length(bv.size());
    if (av.empty())
        return;
    const uint64_t n = std::min<uint64_t>(bv.size(), m_length);
    for (uint64_t i = 0; i < n; ++i) {
        double sum = 0;
        // Keeps i - j from going below zero and j inside a. The empty test above matters here, as
        // size() - 1 would wrap.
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
        // A pass reads from this copy, so that neighbours already smoothed in the same pass do not
        // feed back. One pass turns 0, 0, 4, 0, 0 into 0, 1, 2, 1, 0; the weights add up to 1,
        // also at the two ends.
        std::copy_n(m_data, m_length, x.data());
        m_data[0] = 0.5 * x[0] + 0.5 * x[1];
        m_data[last] = 0.5 * x[last - 1] + 0.5 * x[last];
        for (uint64_t i = 1; i < last; ++i)
            m_data[i] = 0.25 * x[i - 1] + 0.5 * x[i] + 0.25 * x[i + 1];
    }
}

} // namespace Velmora
