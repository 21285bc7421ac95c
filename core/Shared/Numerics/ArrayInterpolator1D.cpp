/*
 * Turns a sampled series into values, slopes and extrema at fractional sample positions, with
 * straight lines or with one cubic per interval. prepareInput has to come first: it copies the
 * samples, measures their range and lets the subclass derive its coefficients through the virtual
 * prepareCoefficients. A query then maps x to a sample position, takes the interval from the whole
 * part and evaluates with the fraction. The searches refill m_minima and m_maxima, whose Index
 * counts samples and is not an x; end samples are entered before inner ones, so the lists are not
 * sorted by position.
 */
#include "Shared/Numerics/ArrayInterpolator1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Shared/arrayinterpolator1d";

// Below this position a value is taken at the first sample.
constexpr float kStart = 0.00001f;

// The parabola through three neighbouring samples, centred on the middle one.
struct Parabola {
    bool minimum = false;
    bool maximum = false;
};

// One neighbour may be level with the middle sample, but not both: 2, 1, 1 is a minimum, while 1,
// 1, 1 is neither kind. A NaN in any of the three makes the comparisons fail and also gives
// neither.
Parabola classify(float L, float M, float R)
{
    Parabola p;
    p.minimum = (M < L && M <= R) || (M <= L && M < R);
    p.maximum = (M > L && M >= R) || (M >= L && M > R);
    return p;
}

} // namespace

// ---- ArrayInterpolator1D ----

ArrayInterpolator1D::ArrayInterpolator1D() = default;

ArrayInterpolator1D::~ArrayInterpolator1D()
{
    // The samples belong to this object alone; copying is deleted in the class, so no second
    // object frees the same buffer.
    delete[] m_input;
}

// An earlier input does not survive a failed call. m_prepared drops first and returns only once
// the new samples are complete, so after any early return the queries answer 0, although the old
// buffer stays allocated for reuse.
void ArrayInterpolator1D::prepareInput(const std::shared_ptr<Array_Float_1D>& array, float x0, float dx)
{
    m_prepared = false;
    m_inputMax = 0;
    m_inputMin = 0;
    m_inputAbsMax = 0;
    m_inputRange = 0;
    m_valueReported = false;

    m_x0 = x0;
    // A step that is not a number is treated like one that is too small, so that positions
    // stay numbers.
    if (!(dx >= 5e-6f)) {
        // The two fields must stay reciprocal: 1 / 5e-6 = 200000. Zero and negative steps land
        // here as well.
        m_dx = 5e-6f;
        m_dxInverse = 200000.0f;
    } else {
        m_dx = dx;
        m_dxInverse = 1.0f / dx;
    }

    if (array.get() == nullptr) {
        Errors::handle("array.get() == nullptr", __LINE__, kSource);
        return;
    }
    const uint64_t n = array->length();
    if (n == 0 || array->m_data == nullptr) {
        Errors::handle("input == 0", __LINE__, kSource);
        return;
    }
    // The cubic reads samples i - 1 to i + 2, so four is the least that gives it one inner
    // interval. The linear form shares the limit because the check sits in the base class.
    if (n < 4) {
        Errors::handle("len < 4", __LINE__, kSource);
        return;
    }
    // Indices are int32_t throughout, so the limit has to be tested before the cast below.
    if (n > static_cast<uint64_t>(INT32_MAX)) {
        Errors::handle("len too large", __LINE__, kSource);
        return;
    }

    const int32_t length = static_cast<int32_t>(n);
    // The buffer is replaced only when the length changes. Pointer and length are reset before the
    // allocation, so that if new throws, the object holds no pointer to freed memory.
    if (length != m_length || m_input == nullptr) {
        delete[] m_input;
        m_input = nullptr;
        m_length = 0;
        m_input = new float[length];
        m_length = length;
    }

    const float* source = array->m_data;
    float lo = source[0];
    float hi = source[0];
    // A NaN after the first sample moves neither bound, since both comparisons fail; a NaN in the
    // first sample stays in both bounds and so in the range.
    for (int32_t k = 0; k < m_length; ++k) {
        const float v = source[k];
        m_input[k] = v;
        if (v > hi)
            hi = v;
        if (v < lo)
            lo = v;
    }
    m_inputMax = hi;
    m_inputMin = lo;
    m_inputRange = hi - lo;
    // The larger distance from zero on either side: lo = -7 and hi = 3 give 7 here and a range of
    // 10.
    m_inputAbsMax = std::max(std::fabs(lo), std::fabs(hi));

    // This has to be set before prepareCoefficients, because the cubic version returns at once on
    // an unprepared object.
    m_prepared = true;
    // Just short of the last sample: 5 samples give 3.999, so a position below the limit truncates
    // to 3 at most and sample i + 1 exists.
    m_indexLimit = static_cast<float>(m_length - 1) - 0.001f;
    prepareCoefficients();
}

void ArrayInterpolator1D::interpolate(const std::shared_ptr<Array_Float_1D>& output, float x0, float dx)
{
    if (!output || output->m_data == nullptr)
        return;
    float* out = output->data();
    const uint64_t n = output->length();
    std::fill(out, out + n, 0.0f);
    if (!m_prepared)
        return;
    float x = x0;
    for (uint64_t k = 0; k < n; ++k) {
        // This calls the virtual one-argument form, so the subclass decides what happens past the
        // ends: the linear one holds the end samples, the cubic one gives 0.
        out[k] = interpolate(x);
        x += dx;
    }
}

void ArrayInterpolator1D::divide(float divisor)
{
    if (divisor == 0 || m_input == nullptr || m_length <= 0)
        return;
    const float factor = 1.0f / divisor;
    for (int32_t k = 0; k < m_length; ++k)
        m_input[k] *= factor;
    // The cubic evaluates from its coefficients and not from m_input, so without this call it
    // would keep answering at the old scale.
    prepareCoefficients();
}

// Makes the series constant over the length it already has; before a first successful prepareInput
// there is no buffer and nothing happens. On a prepared cubic, m_a becomes the value and the other
// three coefficients 0.
void ArrayInterpolator1D::setInput(float value)
{
    if (m_input == nullptr || m_length <= 0)
        return;
    std::fill(m_input, m_input + m_length, value);
    prepareCoefficients();
}

// The line comes from the caller, so the report points at the interpolate that produced the value.
// prepareInput lowers the flag again.
void ArrayInterpolator1D::checkValue(float value, int32_t line)
{
    if (m_valueReported || std::isfinite(value))
        return;
    m_valueReported = true;
    Errors::handle(std::isinf(value) ? "isinf" : "isnan", line, kSource);
}

// ---- LinearArrayInterpolator1D ----

LinearArrayInterpolator1D::LinearArrayInterpolator1D() = default;

LinearArrayInterpolator1D::~LinearArrayInterpolator1D() = default;

// Linear evaluation reads m_input directly, so nothing is derived here, but the base class calls
// this after each change of the samples.
void LinearArrayInterpolator1D::prepareCoefficients()
{
}

float LinearArrayInterpolator1D::interpolate(float x)
{
    if (!m_prepared)
        return 0;
    const float u = position(x);
    // NaN takes the start branch; the range is tested before converting to an index.
    if (!(u > kStart))
        return m_input[0];
    if (!(u < static_cast<float>(m_length - 1)))
        return m_input[m_length - 1];
    // With x0 = 10, dx = 2 and samples 1, 3, 7, 9, x = 13 is position 1.5: i = 1, f = 0.5, and the
    // value is 0.5 * 3 + 0.5 * 7 = 5.
    const int32_t i = static_cast<int32_t>(u);
    // For those four samples, positions from 2 up to 3 give 7, and the value steps to 9 at
    // position 3.
    if (i >= m_length - 2)
        return m_input[m_length - 2];
    const float f = u - static_cast<float>(i);
    const float v = (1.0f - f) * m_input[i] + f * m_input[i + 1];
    checkValue(v, __LINE__);
    return v;
}

void LinearArrayInterpolator1D::computeExtrema(bool)
{
    m_minima.clear();
    m_maxima.clear();
    // A nearly constant series is left without extrema, so that tiny ripples do not fill the
    // lists.
    if (!m_prepared || m_inputRange < 0.0001f)
        return;

    const float* p = m_input;
    const int32_t n = m_length;
    // An end sample has one neighbour, so being lower or higher than it is enough; equal samples
    // give no entry. The index is placed slightly inside the grid, as at the far end below.
    if (p[1] > p[0])
        m_minima.push_back(std::make_shared<AI_Extrema>(0.001f, p[0], 0.0f));
    else if (p[0] > p[1])
        m_maxima.push_back(std::make_shared<AI_Extrema>(0.0001f, p[0], 0.0f));

    const float endIndex = static_cast<float>(n - 1) - 0.001f;
    if (p[n - 2] > p[n - 1])
        m_minima.push_back(std::make_shared<AI_Extrema>(endIndex, p[n - 1], 0.0f));
    else if (p[n - 1] > p[n - 2])
        m_maxima.push_back(std::make_shared<AI_Extrema>(endIndex, p[n - 1], 0.0f));

    for (int32_t j = 1; j <= n - 2; ++j) {
        const float L = p[j - 1];
        const float M = p[j];
        const float R = p[j + 1];
        const Parabola kind = classify(L, M, R);
        if (!kind.minimum && !kind.maximum)
            continue;
        // With d counted from sample j, the parabola is M + B * d + C * d * d and its vertex lies
        // at -B / (2C). For L = 4, M = 1, R = 2: B = -1, C = 2, delta = 0.25 and the value is
        // 0.875.
        const float B = (R - L) / 2.0f;
        const float C = (L + R) / 2.0f - M;
        const float delta = -B / (2.0f * C);
        // classify lets through only a middle sample at or beyond both neighbours, which puts the
        // vertex within half a sample. What remains for this test is a delta spoilt by infinite
        // samples or by rounding.
        if (!std::isfinite(delta) || !(std::fabs(delta) < 1.0f))
            continue;
        auto e = std::make_shared<AI_Extrema>(static_cast<float>(j) + delta, M + B * delta + C * delta * delta,
                                              0.0f);
        if (kind.minimum)
            m_minima.push_back(e);
        else
            m_maxima.push_back(e);
    }
}

// Fills m_maxima as well, and leaves m_minimumIndices as it was.
void LinearArrayInterpolator1D::computeMinima(bool flag)
{
    computeExtrema(flag);
}

// ---- CubicArrayInterpolator1D ----

CubicArrayInterpolator1D::CubicArrayInterpolator1D() = default;

CubicArrayInterpolator1D::~CubicArrayInterpolator1D()
{
    free();
}

std::shared_ptr<CubicArrayInterpolator1D> CubicArrayInterpolator1D::instance()
{
    return std::make_shared<CubicArrayInterpolator1D>();
}

// Pointers and count are reset together: prepareCoefficients allocates when m_a is null, and the
// queries use the count to see that nothing is there. A second call deletes null pointers, which
// does nothing.
void CubicArrayInterpolator1D::free()
{
    delete[] m_a;
    delete[] m_b;
    delete[] m_c;
    delete[] m_d;
    m_a = m_b = m_c = m_d = nullptr;
    m_coefficientCount = 0;
}

void CubicArrayInterpolator1D::prepareCoefficients()
{
    if (m_input == nullptr || m_length < 4 || !m_prepared)
        return;
    // Arrays of the right length are reused, as after divide or setInput.
    if (m_a != nullptr && m_coefficientCount != m_length)
        free();
    if (m_a == nullptr) {
        m_a = new float[m_length];
        m_b = new float[m_length];
        m_c = new float[m_length];
        m_d = new float[m_length];
        m_coefficientCount = m_length;
    }

    const float* p = m_input;
    const int32_t n = m_length;
    // Each inner interval gets the cubic that passes through samples i - 1 to i + 2, with f = 0 at
    // sample i. m_b uses m_d, so it comes last. Samples 0, 1, 8, 27 give, at i = 1, a = 1, c = 3,
    // d = 1, b = 3, which is (1 + f) cubed.
    for (int32_t i = 1; i <= n - 3; ++i) {
        m_a[i] = p[i];
        m_c[i] = (p[i + 1] + p[i - 1]) * 0.5f - p[i];
        m_d[i] = ((p[i] - p[i + 1]) * 3.0f + (p[i + 2] - p[i - 1])) * 0.16666667f;
        m_b[i] = (p[i + 1] - p[i - 1]) * 0.5f - m_d[i];
    }
    // The first and last intervals have no outer neighbour: they are straight lines.
    m_a[0] = p[0];
    m_b[0] = p[1] - p[0];
    m_c[0] = m_d[0] = 0;
    m_a[n - 2] = p[n - 2];
    m_b[n - 2] = p[n - 1] - p[n - 2];
    m_c[n - 2] = m_d[n - 2] = 0;
    // Entry n - 1 starts no interval, but new float[] leaves its elements unset, and with this one
    // all n are defined.
    m_a[n - 1] = p[n - 1];
    m_b[n - 1] = p[n - 1] - p[n - 2];
    m_c[n - 1] = m_d[n - 1] = 0;
}

float CubicArrayInterpolator1D::interpolate(float x)
{
    if (!m_prepared)
        return 0;
    const float u = position(x);
    // NaN fails the first test and gives 0. The range is open: position 0 itself also gives 0, not
    // the first sample.
    if (!(u > kStart) || !(u < m_indexLimit))
        return 0;
    const int32_t i = static_cast<int32_t>(u);
    // After free() the count is 0 while the object still counts as prepared, so a query is
    // reported and answered with 0 here instead of reading null arrays.
    if (i >= m_coefficientCount - 1) {
        Errors::handle("bad i", __LINE__, kSource);
        // The coefficients end here: nothing past them can be read.
        if (i >= m_coefficientCount)
            return 0;
    }
    const float f = u - static_cast<float>(i);
    const float v = m_a[i] + m_b[i] * f + m_c[i] * f * f + m_d[i] * f * f * f;
    checkValue(v, __LINE__);
    return v;
}

// The slope is per sample, not per unit of x. Past the ends it is the slope of the nearest end
// line, although interpolate gives 0 there.
float CubicArrayInterpolator1D::derivative_1(float x)
{
    if (!m_prepared)
        return 0;
    const float u = position(x);
    if (!(u > kStart))
        return m_input[1] - m_input[0];
    if (!(u < m_indexLimit))
        return m_input[m_length - 1] - m_input[m_length - 2];
    const int32_t i = static_cast<int32_t>(u);
    if (i >= m_coefficientCount)
        return 0;
    const float f = u - static_cast<float>(i);
    return m_b[i] + 2.0f * m_c[i] * f + 3.0f * m_d[i] * f * f;
}

// The change of slope per sample, again in sample units. It is 0 in the first and last intervals,
// whose m_c and m_d are 0.
float CubicArrayInterpolator1D::derivative_2(float x)
{
    if (!m_prepared)
        return 0;
    const float u = position(x);
    if (!(u > kStart) || !(u < m_indexLimit))
        return 0;
    const int32_t i = static_cast<int32_t>(u);
    if (i >= m_coefficientCount)
        return 0;
    const float f = u - static_cast<float>(i);
    return 2.0f * m_c[i] + 6.0f * m_d[i] * f;
}

void CubicArrayInterpolator1D::computeExtrema(bool verbose)
{
    m_minima.clear();
    m_maxima.clear();
    // Without coefficients (after free()) there is nothing to search.
    if (!m_prepared || m_coefficientCount != m_length)
        return;

    const float* p = m_input;
    const int32_t n = m_length;
    // Far from any real index, so the first minimum passes the distance test further down.
    float lastMinimum = -9999.0f;

    if (p[1] > p[0]) {
        m_minima.push_back(std::make_shared<AI_Extrema>(0.001f, p[0], derivative_1(0.001f)));
        lastMinimum = 0.001f;
    } else if (p[0] > p[1]) {
        m_maxima.push_back(std::make_shared<AI_Extrema>(0.0001f, p[0], derivative_1(0.0001f)));
    }

    const float endIndex = static_cast<float>(n - 1) - 0.001f;
    if (p[n - 2] > p[n - 1])
        m_minima.push_back(std::make_shared<AI_Extrema>(endIndex, p[n - 1], derivative_1(endIndex)));
    else if (p[n - 1] > p[n - 2])
        m_maxima.push_back(std::make_shared<AI_Extrema>(endIndex, p[n - 1], derivative_1(endIndex)));

    for (int32_t i = 1; i <= n - 2; ++i) {
        // The slope of the cubic is A * r * r + Bq * r + m_b, so its zeros are the roots of a
        // quadratic with discriminant D.
        const double A = 3.0 * m_d[i];
        const double Bq = 2.0 * m_c[i];
        const double D = Bq * Bq - 4.0 * A * m_b[i];
        if (verbose) {
            std::cout << "CAI::computeExtrema() " << " n " << i << " m_a[n] " << m_a[i] << " m_b[n] " << m_b[i]
                      << " m_c[n] " << m_c[i] << " m_d[n] " << m_d[i] << "\n";
            std::cout << "CAI::computeExtrema() " << " n " << i << " a " << A << " b " << Bq << " c "
                      << m_b[i] << " denom " << 2.0 * A << " temp " << D << "\n";
        }
        // Without a cubic term the division below would be by nearly zero, and with D < 0 the
        // slope has no zero. Such intervals can still yield a minimum from the parabola test.
        if (std::fabs(2.0 * A) > 1e-12 && D >= 0) {
            const double root = std::sqrt(D);
            const double roots[2] = {(root - Bq) / (2.0 * A), (-Bq - root) / (2.0 * A)};
            for (double r : roots) {
                // For m_d = 1, m_c = -3, m_b = 2.25 the roots are 1.5 and 0.5; 1.5 lies beyond
                // this interval and is dropped. The half-open range assigns a sample position to
                // one interval only.
                if (!(r >= 0 && r < 1))
                    continue;
                const float u = static_cast<float>(i + r);
                const float curvature = derivative_2(u);
                if (curvature < 0) {
                    m_maxima.push_back(std::make_shared<AI_Extrema>(u, interpolate(u), derivative_1(u)));
                } else if (curvature > 0) {
                    m_minima.push_back(std::make_shared<AI_Extrema>(u, interpolate(u), derivative_1(u)));
                    lastMinimum = u;
                }
            }
        }

        const double L = p[i - 1];
        const double M = p[i];
        const double R = p[i + 1];
        const double B = (R - L) / 2.0;
        const double C = (L + R) / 2.0 - M;
        const bool ok1 = M < L && M <= R;
        const bool ok2 = M <= L && M < R;
        if (verbose) {
            std::cout << "CAI::computeExtrema() " << " n " << i << " ok1 " << (ok1 ? 1 : 0) << " ok2 "
                      << (ok2 ? 1 : 0) << " c " << C << " b" << B << "\n";
        }
        // Catches dips that the roots missed. It has to follow the root search, because a vertex
        // within half a sample of the latest minimum counts as the same one: 4.0 after 4.2 is not
        // added.
        if ((ok1 || ok2) && C > 0) {
            const float Z = static_cast<float>(i - B / (2.0 * C));
            if (std::fabs(lastMinimum - Z) > 0.5f) {
                m_minima.push_back(std::make_shared<AI_Extrema>(Z, interpolate(Z), derivative_1(Z)));
                lastMinimum = Z;
            }
        }
    }
}

// Both minimum searches start alike: the lists emptied, the input checked, and an end sample
// that lies below its neighbour taken as a minimum.
bool CubicArrayInterpolator1D::beginMinima()
{
    m_minimumIndices.clear();
    m_minima.clear();
    m_maxima.clear();
    if (m_input == nullptr || m_length < 4 || !m_prepared) {
        Errors::handle("input not prep", __LINE__, kSource);
        return false;
    }
    const float* p = m_input;
    const int32_t n = m_length;
    // Here and in both searches the two lists grow in step, so entry k of m_minimumIndices is the
    // Index of entry k of m_minima. m_maxima stays empty.
    if (p[1] > p[0]) {
        m_minimumIndices.push_back(0.0f);
        m_minima.push_back(std::make_shared<AI_Extrema>(0.0f, p[0], derivative_1(0.0f)));
    }
    if (p[n - 2] > p[n - 1]) {
        m_minimumIndices.push_back(m_indexLimit);
        m_minima.push_back(std::make_shared<AI_Extrema>(m_indexLimit, p[n - 1], derivative_1(m_indexLimit)));
    }
    return true;
}

// Works from the samples alone, with the same vertex formula as the linear search. A floor of two
// equal samples qualifies twice: 2, 1, 1, 2 from index 0 gives position 1.5 at both j = 1 and j =
// 2.
void CubicArrayInterpolator1D::computeMinima(bool)
{
    if (!beginMinima())
        return;
    const float* p = m_input;
    const int32_t n = m_length;
    for (int32_t j = 1; j <= n - 2; ++j) {
        const double L = p[j - 1];
        const double M = p[j];
        const double R = p[j + 1];
        if (!classify(p[j - 1], p[j], p[j + 1]).minimum)
            continue;
        const double B = (R - L) / 2.0;
        const double C = (L + R) / 2.0 - M;
        if (!(C > 0))
            continue;
        const float delta = static_cast<float>(-B / (2.0 * C));
        const float at = static_cast<float>(j) + delta;
        const float value = static_cast<float>(M + B * delta + C * static_cast<double>(delta) * delta);
        m_minimumIndices.push_back(at);
        m_minima.push_back(std::make_shared<AI_Extrema>(at, value, 0.0f));
    }
}

// Unlike computeMinima, this takes any triple that curves upward, even on a slope, and follows its
// parabola beyond the neighbours. Samples 9, 4, 1 around j = 1 give B = -4, C = 1, delta = 2, so
// position 3 with value 0. Neighbouring triples can point at the same dip, so entries may repeat.
std::vector<float> CubicArrayInterpolator1D::computeMinima_V2(bool)
{
    if (!beginMinima())
        return m_minimumIndices;
    const float* p = m_input;
    const int32_t n = m_length;
    for (int32_t j = 1; j <= n - 2; ++j) {
        const double L = p[j - 1];
        const double M = p[j];
        const double R = p[j + 1];
        const double B = (R - L) / 2.0;
        const double C = (L + R) / 2.0 - M;
        if (!(C > 0))
            continue;
        const double delta = -B / (2.0 * C);
        if (!(delta < 5.0))
            continue;
        // A vertex off the grid is moved to the nearer edge. The offset t is then taken from the
        // moved position, so the stored value is the parabola's height there and not at its
        // vertex.
        const float at = static_cast<float>(std::clamp(j + delta, 0.0, static_cast<double>(m_indexLimit)));
        const double t = static_cast<double>(at) - j;
        m_minimumIndices.push_back(at);
        m_minima.push_back(std::make_shared<AI_Extrema>(at, static_cast<float>(M + B * t + C * t * t), 0.0f));
    }
    return m_minimumIndices;
}

void CubicArrayInterpolator1D::testExtrema(int32_t n)
{
    auto samples = Array_Float_1D::instance(n > 0 ? static_cast<uint64_t>(n) : 0);
    float* data = samples->data();
    for (int32_t k = 0; k < n; ++k)
        data[k] = static_cast<float>(std::sin(static_cast<double>(k)));

    CubicArrayInterpolator1D interpolator;
    interpolator.prepareInput(samples, 0.0f, 1.0f);
    interpolator.computeExtrema(true);
    for (const auto& e : interpolator.m_minima) {
        std::cout << "CubicArrayInterpolator1D::testExtrema minima: " << "  e->Index  " << e->Index
                  << "  e->Value  " << e->Value << "  e->Derivative  " << e->Derivative << "\n";
    }
    // The sine has minima at 1.5 pi plus whole turns: 4.712, 10.996 and so on. With start 0 and
    // step 1 these compare directly with the printed indices; twenty are printed whatever n is.
    for (int32_t k = 0; k < 20; ++k)
        std::cout << "CubicArrayInterpolator1D::testExtrema actual m = " << (2 * k + 1.5) * 3.1415926 << "\n";
    std::cout.flush();
}

} // namespace Velmora
