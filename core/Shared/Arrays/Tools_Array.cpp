#include "Shared/Arrays/Tools_Array.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora {

namespace {
constexpr double kLn2 = 0.6931471805599453;

// Every weight curve has max(length, 1) + max(extra, 1) elements (at least the array minimum),
// each set from its distance i and d = max(length, 1).
template <typename Weight>
std::shared_ptr<Array_Float_1D> weightCurve(uint64_t length, uint64_t extra, Weight weight)
{
    const uint64_t d = std::max<uint64_t>(length, 1);
    auto curve = Array_Float_1D::instance(d + std::max<uint64_t>(extra, 1));
    const double dd = static_cast<double>(d);
    for (uint64_t i = 0; i < curve->m_length; ++i)
        curve->m_data[i] = static_cast<float>(weight(static_cast<double>(i), dd));
    return curve;
}
} // namespace

Tools_Array::Tools_Array()
    : m_absolute(Array_Float_1D::instance(10))
    , m_envelope(Array_Float_1D::instance(10))
    , m_isPeak(Array_Bool_1D::instance(10))
{
}

Tools_Array::~Tools_Array() = default;

std::shared_ptr<Array_Float_1D> Tools_Array::decay(uint64_t length, uint64_t extra)
{
    // -0.69, not -ln 2: existing smoothing results depend on this exact curve.
    return weightCurve(length, extra, [](double i, double d) { return std::exp(-0.69 * i / d); });
}

std::shared_ptr<Array_Float_1D> Tools_Array::decay_exp(uint64_t length, uint64_t extra, float floor)
{
    return weightCurve(length, extra, [floor](double i, double d) {
        return std::max(static_cast<double>(floor), std::exp(-i * kLn2 / d));
    });
}

std::shared_ptr<Array_Float_1D> Tools_Array::decay_min(uint64_t length, uint64_t extra, float floor)
{
    return weightCurve(length, extra, [floor](double i, double d) {
        const double r = i / d;
        return std::max(static_cast<double>(floor), std::exp(-2 * r * r));
    });
}

std::shared_ptr<Array_Float_2D> Tools_Array::decay2d(int32_t size, float floor)
{
    size = std::clamp(size, 10, 100);
    floor = std::max(floor, 0.01f);
    auto grid = Array_Float_2D::instance(size, size);
    for (int32_t k = 0; k < size; ++k)
        grid->put(0, k, 1.0f);
    // Row j halves every j columns.
    for (int32_t j = 1; j < size; ++j)
        for (int32_t k = 0; k < size; ++k)
            grid->put(j, k, std::max(floor, static_cast<float>(std::exp(-kLn2 * k / j))));
    return grid;
}

std::shared_ptr<Array_Float_1D> Tools_Array::envelope(const std::shared_ptr<Array_Float_1D>& array, bool squared)
{
    if (!array)
        return Array_Float_1D::instance(10);
    const uint64_t n = array->m_length;
    if (n != m_absolute->m_length) {
        m_absolute = Array_Float_1D::instance(n);
        m_envelope = Array_Float_1D::instance(n);
        m_isPeak = Array_Bool_1D::instance(n);
    }
    float* x = array->m_data;
    float* a = m_absolute->m_data;
    float* env = m_envelope->m_data;
    bool* peak = m_isPeak->m_data;

    x[0] = 0;
    x[n - 1] = 0;
    env[0] = 0;
    env[n - 1] = 0;
    for (uint64_t i = 0; i < n; ++i)
        a[i] = std::fabs(x[i]);
    peak[0] = true;
    peak[n - 1] = true;
    if (n < 3)
        return m_envelope->clone();

    for (uint64_t i = 1; i + 1 < n; ++i)
        peak[i] = a[i] >= a[i - 1] && a[i] >= a[i + 1];

    // Join the peaks by straight lines: walk once, keeping the peaks either side of j.
    uint64_t p = 0;
    uint64_t q = 0;
    for (uint64_t j = 1; j + 1 < n; ++j) {
        if (peak[j]) {
            env[j] = a[j];
            p = j;
            continue;
        }
        if (q <= j) {
            q = j + 1;
            while (!peak[q])
                ++q;
        }
        const float v = static_cast<float>(j - p) * (a[q] - a[p]) / static_cast<float>(q - p) + a[p];
        env[j] = squared ? v * v : v;
    }
    return m_envelope->clone();
}

} // namespace Velmora
