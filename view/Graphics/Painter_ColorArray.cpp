/*
 * Maps values to colours through a table stretched linearly over a range, and tallies in a
 * histogram how often the colours are used. The generators place a few key colours and interpolate
 * between them; the range then fixes the scale and offset that turn a value into a table index.
 * Brushes, pixel tables and OpenGL components are caches built from the colours on demand, so a
 * change of colour has to invalidate them. Lookups come one value at a time or in bulk, the bulk
 * path using vector instructions where it can. Even lookups may rebuild caches or change counts,
 * so they modify the object.
 */
#include "Graphics/Painter_ColorArray.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QUANDOR_COLOUR_INDICES_AVX2 1
#endif

namespace Velmora {

Painter_ColorArray::Painter_ColorArray(int count) : m_ColorBounds(std::make_shared<Bounds>())
{
    // Fills the table at once, so that a new object already has at least 20 colours to look up.
    setCount(count);
}

Painter_ColorArray::~Painter_ColorArray() = default;

// ---- table building ---------------------------------------------------------------------------

void Painter_ColorArray::setCount(int count)
{
    generate_standard(count);
}

// Empties the table and returns the length to build, held to 20 to 500. Callers must place their
// colours by the returned length, not by the count they were given.
int Painter_ColorArray::prep(int count)
{
    freeArrays();
    m_Colors.clear();
    m_MaxIndex = -1;
    m_BrushesDirty = true;
    return std::clamp(count, 20, 500);
}

void Painter_ColorArray::setColor(int index, const QColor& color)
{
    freeArrays();
    if (index < 0)
        return;
    // Growing the table fills the gap with the new colour, so setting the last entry early gives
    // the table its full length and later calls only overwrite. On an empty table setColor(19, c)
    // makes 20 entries of c.
    while (static_cast<int>(m_Colors.size()) <= index)
        m_Colors.push_back(color);
    m_Colors[index] = color;
    m_BrushesDirty = true;
    m_MaxIndex = static_cast<int>(m_Colors.size()) - 1;
}

// Ramps the entries strictly between a and b, whose own colours must already be set. The limits
// are cut to the table, and with no entry between them nothing happens.
void Painter_ColorArray::interpolate(int a, int b)
{
    freeArrays();
    const int lo = std::max(a, 0);
    const int hi = std::min(b, m_MaxIndex);
    if (lo + 1 >= hi)
        return;
    const QColor& first = m_Colors[lo];
    const QColor& last = m_Colors[hi];
    float slope[3], intercept[3];
    const int c0[3] = {first.red(), first.green(), first.blue()};
    const int c1[3] = {last.red(), last.green(), last.blue()};
    for (int k = 0; k < 3; ++k) {
        // The added half makes the truncation below round to the nearest level. From 0 to 100 over
        // three steps the values 33.8 and 67.2 give 33 and 67.
        const float start = float(c0[k]) + 0.5f;
        slope[k] = ((float(c1[k]) + 0.5f) - start) / float(hi - lo);
        intercept[k] = start - slope[k] * float(lo);
    }
    for (int i = lo + 1; i < hi; ++i) {
        int v[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = static_cast<int>(std::trunc(slope[k] * float(i) + intercept[k]));
            ok = ok && v[k] >= 0 && v[k] <= 255;
        }
        // Only red, green and blue are interpolated, so the entries between are opaque whatever
        // the alpha of the two ends.
        setColor(i, ok ? QColor(v[0], v[1], v[2]) : QColor());
    }
    m_BrushesDirty = true;
}

// Runs after the last colour is placed, because the conversion scale depends on the final length
// of the table.
void Painter_ColorArray::finishTable()
{
    computeConversion();
    m_BrushesDirty = true;
    m_MaxIndex = static_cast<int>(m_Colors.size()) - 1;
}

void Painter_ColorArray::generate(int n, const QColor& c1, const QColor& c2)
{
    const int N = prep(n);
    setColor(0, c1);
    setColor(N - 1, c2);
    interpolate(0, N - 1);
    finishTable();
}

void Painter_ColorArray::generate(int n, const QColor& c1, const QColor& c2, const QColor& c3)
{
    const int N = prep(n);
    // With 21 entries the middle colour lands on entry 10, with ten entries on either side; an
    // even length leaves one entry fewer above it.
    const int m = N / 2;
    setColor(0, c1);
    setColor(N - 1, c3);
    setColor(m, c2);
    interpolate(0, m);
    interpolate(m, N - 1);
    finishTable();
}

void Painter_ColorArray::generate(int n, const QColor& c1, const QColor& c2, const QColor& c3, const QColor& c4)
{
    const int N = prep(n);
    // Integer division leaves a remainder, which the last ramp takes up: 20 entries put the key
    // colours at 0, 6, 12 and 19.
    const int a = N / 3, b = 2 * (N / 3);
    setColor(0, c1);
    setColor(N - 1, c4);
    setColor(a, c2);
    setColor(b, c3);
    interpolate(0, a);
    interpolate(a, b);
    interpolate(b, N - 1);
    finishTable();
}

void Painter_ColorArray::generate(int n, const QColor& c1, const QColor& c2, const QColor& c3, const QColor& c4,
                                  const QColor& c5)
{
    const int N = prep(n);
    // As with four colours, the last ramp absorbs the remainder: 22 entries put the key colours at
    // 0, 5, 10, 15 and 21.
    const int a = N / 4, b = 2 * (N / 4), c = 3 * (N / 4);
    setColor(0, c1);
    setColor(N - 1, c5);
    setColor(a, c2);
    setColor(b, c3);
    setColor(c, c4);
    interpolate(0, a);
    interpolate(a, b);
    interpolate(b, c);
    interpolate(c, N - 1);
    finishTable();
}

namespace {
// An odd table at least 21 long, so a middle colour sits on one entry.
int oddCount(int n)
{
    if (n < 22)
        return 21;
    return n % 2 == 0 ? n + 1 : n;
}
} // namespace

void Painter_ColorArray::generate_RWB(int n)
{
    // The odd length centres the white entry on the middle of the range. With 21 colours over -1
    // to 1, zero converts to 10.5 and so to entry 10, and small values of either sign stay white.
    generate(oddCount(n), Qt::red, Qt::white, Qt::blue);
}

void Painter_ColorArray::generate_RGB(int n)
{
    generate(oddCount(n), QColor(255, 128, 128), QColor(128, 128, 128), QColor(128, 128, 255));
}

void Painter_ColorArray::generate_grey(int n)
{
    generate(n, QColor(0, 0, 0), QColor(128, 128, 128), QColor(255, 255, 255));
}

void Painter_ColorArray::generate_azimuth(int n)
{
    // Both ends are the same red, so a quantity that wraps round shows no jump where the range
    // closes.
    generate(n, QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 0, 0));
}

void Painter_ColorArray::generate_semblance(int n)
{
    generate(n, QColor(0, 0, 192), QColor(0, 192, 192), QColor(0, 192, 0), QColor(255, 255, 0), QColor(255, 0, 0));
}

void Painter_ColorArray::generate_semblance_v2(int n)
{
    generate(n, QColor(255, 255, 255), QColor(192, 192, 192), QColor(255, 0, 0), QColor(255, 255, 0));
}

void Painter_ColorArray::generate_heat(int n)
{
    generate(n, QColor(128, 128, 128), QColor(192, 192, 192), QColor(255, 0, 0), QColor(255, 255, 0));
}

void Painter_ColorArray::generate_pale(int n)
{
    generate(n, QColor(255, 200, 200), QColor(255, 255, 200), QColor(200, 255, 200), QColor(200, 200, 255));
}

void Painter_ColorArray::generate_standard(int n)
{
    generate(n, QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 0), QColor(255, 255, 0));
}

void Painter_ColorArray::generate_rvi(int n)
{
    // Gives an odd length from 21 to 99, which prep leaves as it is, so that entry N / 2 has
    // equally many entries on both sides.
    int count = n < 22 ? 21 : (n >= 100 ? 99 : (n % 2 == 0 ? n + 1 : n));
    const int N = prep(count);
    const int m = N / 2;
    setColor(0, QColor(0, 128, 0));
    setColor(N - 1, QColor(0, 0, 128));
    setColor(m, QColor(222, 222, 222));
    interpolate(0, m);
    interpolate(m, N - 1);
    // Has to follow both interpolations: the ramps run to light grey, and only the single middle
    // entry then turns red. Set earlier, the red would bleed into both ramps.
    setColor(m, QColor(255, 0, 0));
    m_BrushesDirty = true;
    m_MaxIndex = static_cast<int>(m_Colors.size()) - 1;
}

// Makes one ramp with both end colours exact. Bands are laid from the low end upwards, each
// starting one entry after the last, so the table grows without gaps.
void Painter_ColorArray::band(int from, int to, const QColor& first, const QColor& last)
{
    setColor(from, first);
    setColor(to, last);
    interpolate(from, to);
}

void Painter_ColorArray::generate_contour_Six(int n)
{
    int N = prep(n);
    // Rounds the length up to a multiple of six so that the bands are equally wide: 20 becomes 24,
    // with four entries a band, and 500 becomes 504, slightly past the limit of prep. A band ends
    // in its full colour and the next starts pale, which draws a sharp edge between them.
    N = (N + 5) / 6 * 6;
    const int c = N / 6;
    band(0, c - 1, QColor(255, 192, 192), QColor(255, 0, 0));
    band(c, 2 * c - 1, QColor(255, 255, 192), QColor(255, 255, 0));
    band(2 * c, 3 * c - 1, QColor(192, 255, 255), QColor(0, 255, 255));
    band(3 * c, 4 * c - 1, QColor(192, 255, 192), QColor(0, 255, 0));
    band(4 * c, 5 * c - 1, QColor(192, 192, 255), QColor(0, 0, 255));
    band(5 * c, 6 * c - 1, QColor(255, 192, 255), QColor(255, 0, 255));
    finishTable();
}

void Painter_ColorArray::generate_contour_RGB(int n)
{
    int N = prep(n);
    // Rounds up to a multiple of three: 20 becomes 21 with seven entries a band, and 500 becomes
    // 501.
    N = (N + 2) / 3 * 3;
    const int c = N / 3;
    band(0, c - 1, QColor(255, 128, 128), QColor(255, 0, 0));
    band(c, 2 * c - 1, QColor(128, 255, 128), QColor(0, 255, 0));
    band(2 * c, N - 1, QColor(128, 128, 255), QColor(0, 0, 255));
    finishTable();
}

void Painter_ColorArray::insert(std::shared_ptr<Painter_ColorArray> other)
{
    if (!other)
        return;
    freeArrays();
    // Takes over the colours only. The range, its lock and the dead zones stay this object's own,
    // so the conversion is worked out again for the new length.
    m_Colors = other->m_Colors;
    computeConversion();
    m_MaxIndex = static_cast<int>(m_Colors.size()) - 1;
    prepBrushes();
}

// ---- range and conversion ---------------------------------------------------------------------

void Painter_ColorArray::setRange(double min, double max)
{
    // A locked range ignores this call and changes only through setLockRange, which in turn does
    // nothing while the range is unlocked.
    if (m_Locked)
        return;
    m_Min = min;
    // An equal or reversed pair becomes a narrow range, which keeps computeConversion from
    // dividing by zero: a call with 5 and 3 gives 5 to 5.00001.
    m_Max = std::max(min + 0.00001, max);
    computeConversion();
}

void Painter_ColorArray::setLockRange(double min, double max)
{
    if (!m_Locked)
        return;
    m_Min = min;
    m_Max = std::max(min + 0.00001, max);
    computeConversion();
}

// Makes index = value * scale + offset. With 20 colours over -5 to 5 the scale is 2 and the offset
// 10, so -5 gives 0 and 1.7 gives 13.4, entry 13. The top value 5 gives 20, one past the end,
// which indexOf brings back to 19.
void Painter_ColorArray::computeConversion()
{
    m_Scale = double(m_Colors.size()) / (m_Max - m_Min);
    m_Offset = -m_Scale * m_Min;
}

// ---- dead zones -------------------------------------------------------------------------------

void Painter_ColorArray::addDeadZone(double a, double b)
{
    // The two limits go into parallel lists that must stay the same length; sorting them here lets
    // dead() assume that the lower one comes first.
    m_DeadMin.push_back(std::min(a, b));
    m_DeadMax.push_back(std::max(a, b));
}

void Painter_ColorArray::clearDeadZones()
{
    m_DeadMin.clear();
    m_DeadMax.clear();
}

double Painter_ColorArray::deadZoneMin(int i) const
{
    // An index outside the list gives -99999, which cannot be told from a real limit of that
    // value.
    return i >= 0 && i < static_cast<int>(m_DeadMin.size()) ? m_DeadMin[i] : -99999;
}

double Painter_ColorArray::deadZoneMax(int i) const
{
    return i >= 0 && i < static_cast<int>(m_DeadMax.size()) ? m_DeadMax[i] : -99999;
}

// The limits themselves are not dead: a zone from -1 to 1 still lets exactly -1 and 1 be drawn,
// and a zone of no width hides nothing. NaN is in no zone.
bool Painter_ColorArray::dead(double v) const
{
    for (size_t i = 0; i < m_DeadMin.size() && i < m_DeadMax.size(); ++i)
        if (m_DeadMin[i] < v && v < m_DeadMax[i])
            return true;
    return false;
}

// ---- colours for drawing ----------------------------------------------------------------------

int Painter_ColorArray::clampIndex(int index) const
{
    // Brings an index outside the table to its nearest end. An empty table, with m_MaxIndex at -1,
    // also gives 0, so callers check for emptiness before they index.
    return std::max(0, std::min(index, m_MaxIndex));
}

// Places a value without asking whether it is in range or dead; those tests belong to the callers,
// as does the check for an empty table, which gives 0 here too.
int Painter_ColorArray::indexOf(double value) const
{
    // Clamped in double first: a value far outside the range must not overflow the int. Below 0
    // (or NaN) truncation toward zero gives 0 as well; the int conversion truncates the rest.
    const double d = value * m_Scale + m_Offset;
    if (!(d >= 0))
        return 0;
    if (d >= m_MaxIndex)
        return std::max(0, m_MaxIndex);
    return static_cast<int>(d);
}

void Painter_ColorArray::ensureBrushes()
{
    // The flag catches recoloured entries and the size test a change of length. A rebuild
    // invalidates the pointers that brush() handed out earlier.
    if (m_BrushesDirty || m_Brushes.size() != m_Colors.size())
        prepBrushes();
}

QColor Painter_ColorArray::color(int index, bool count)
{
    if (m_Colors.empty())
        return QColor();
    index = clampIndex(index);
    if (count)
        histogram_add(index);
    return m_Colors[index];
}

// The pointer leads into m_Brushes, which this object owns, and holds until the brushes are next
// rebuilt; an empty table gives null.
QBrush* Painter_ColorArray::brush(int index, bool count)
{
    ensureBrushes();
    if (m_Brushes.empty())
        return nullptr;
    index = clampIndex(index);
    if (count)
        histogram_add(index);
    return &m_Brushes[index];
}

// Returns a brush even when drawn comes back false: a value outside the range gets an end colour,
// and a dead one the colour it would have had. Only drawn values are counted. NaN fails the range
// test and gets the first brush, not drawn.
QBrush* Painter_ColorArray::brush(double value, bool* drawn)
{
    ensureBrushes();
    if (m_Brushes.empty()) {
        if (drawn)
            *drawn = false;
        return nullptr;
    }
    const int index = indexOf(value);
    if (value >= m_Min && value <= m_Max) {
        if (dead(value)) {
            if (drawn)
                *drawn = false;
        } else {
            if (drawn)
                *drawn = true;
            histogram_add(index);
        }
    } else if (drawn) {
        *drawn = false;
    }
    return &m_Brushes[index];
}

namespace {

#ifdef __SSE2__
// The least float not below d: a float value is at least d exactly when it is at least this.
float leastFloatFrom(double d)
{
    // The bulk lookups compare floats with the range directly, without widening them. Passing -d
    // and negating the result gives the opposite bound, the greatest float not above d.
    constexpr float most = std::numeric_limits<float>::max(), infinity = std::numeric_limits<float>::infinity();
    // A NaN limit stays NaN, so that no value compares as in range, just as with doubles.
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    if (d > most)
        return infinity;
    if (d < -most)
        return std::isinf(d) ? -infinity : -most;
    const float f = static_cast<float>(d);
    // The conversion rounds to nearest and may land below d. For 0.7 the nearest float is about
    // 0.69999999, which would let in a value under the limit, so the next float up is taken.
    return double(f) < d ? std::nextafter(f, infinity) : f;
}

#ifdef QUANDOR_COLOUR_INDICES_AVX2
// colorsThrough's indices of n values (a multiple of 8), eight at a time in the same double
// arithmetic (no fused multiply-add: the target is AVX2 alone), where the processor has AVX2.
__attribute__((target("avx2"))) void colourIndicesAvx2(const float* v, const bool* kept, int n, double scale,
                                                       double offset, double last, double lastClamped, float lowest,
                                                       float highest, int colours, int* colourIndex, int* countIndex)
{
    const __m256d scaleV = _mm256_set1_pd(scale), offsetV = _mm256_set1_pd(offset), zero = _mm256_setzero_pd();
    const __m256d lastV = _mm256_set1_pd(last), lastClampedV = _mm256_set1_pd(lastClamped);
    const __m256 lowestV = _mm256_set1_ps(lowest), highestV = _mm256_set1_ps(highest);
    const __m256i extra = _mm256_set1_epi32(colours), zeroI = _mm256_setzero_si256();
    __m128i half[2];
    for (int k = 0; k < n; k += 8) {
        const __m256 eight = _mm256_loadu_ps(v + k);
        for (int h = 0; h < 2; ++h) {
            const __m128 four = h == 0 ? _mm256_castps256_ps128(eight) : _mm256_extractf128_ps(eight, 1);
            const __m256d d = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(four), scaleV), offsetV);
            const __m256d low = _mm256_and_pd(_mm256_cmp_pd(d, zero, _CMP_GE_OS), d); // NaN and below 0 to 0
            const __m256d below = _mm256_cmp_pd(low, lastV, _CMP_LT_OS);
            // Clamping before the truncation keeps huge values within what an int can hold;
            // anything not below the last index takes the last colour.
            half[h] = _mm256_cvttpd_epi32(_mm256_blendv_pd(lastClampedV, low, below));
        }
        // The low four indices go into the low half, so the results keep the order of the values.
        const __m256i index = _mm256_set_m128i(half[1], half[0]);
        const __m256i inRange = _mm256_castps_si256(
            _mm256_and_ps(_mm256_cmp_ps(eight, lowestV, _CMP_GE_OS), _mm256_cmp_ps(eight, highestV, _CMP_LE_OS)));
        // All bits set means shown, which is the case for all eight values when there are no keep
        // flags.
        __m256i shown = _mm256_set1_epi32(-1);
        if (kept) {
            long long bytes;
            // Reads eight one-byte flags in one copy, with no demand on their alignment; they are
            // then widened to full 32-bit masks for the blends below.
            std::memcpy(&bytes, kept + k, sizeof bytes);
            shown = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes)), zeroI);
        }
        const __m256i counted = _mm256_and_si256(shown, inRange);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colourIndex + k), _mm256_blendv_epi8(extra, index, shown));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(countIndex + k), _mm256_blendv_epi8(extra, index, counted));
    }
}
#endif
#endif

} // namespace

// Gives a full-alpha pixel to kept values, those outside the range in an end colour and dead ones
// in their own, and 0 to those not kept. Results go to out[k * stride]. With an empty table it
// returns false and leaves out untouched.
bool Painter_ColorArray::opaqueColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride)
{
    ensureBrushes();
    if (m_Brushes.empty())
        return false;
    // One QColor conversion per colour, not per value; one more entry, 0, for a value not kept.
    if (m_OpaqueColors.size() != m_Brushes.size() + 1) {
        m_OpaqueColors.resize(m_Brushes.size() + 1);
        for (size_t k = 0; k < m_Brushes.size(); ++k)
            m_OpaqueColors[k] = m_Brushes[k].color().rgba() | 0xff000000u;
        // This slot sits at the index colorsThrough uses for values not shown, so the lookup needs
        // no branch.
        m_OpaqueColors[m_Brushes.size()] = 0;
    }
    colorsThrough<false>(m_OpaqueColors.data(), values, keep, n, out, stride, 1.0f);
    return true;
}

// The brushes must be up to date before this is called, since the cached table is recognised only
// by its length. Entry 0 means that nothing is painted; a visible colour keeps its own alpha.
const uint32_t* Painter_ColorArray::paintedTable()
{
    // The pixel a cell of each brush leaves: a fully transparent brush leaves none.
    if (m_DrawnColors.size() != m_Brushes.size() + 1) {
        m_DrawnColors.resize(m_Brushes.size() + 1);
        for (size_t k = 0; k < m_Brushes.size(); ++k) {
            const QRgb rgba = m_Brushes[k].color().rgba();
            m_DrawnColors[k] = qAlpha(rgba) == 0 ? 0u : rgba;
        }
        m_DrawnColors[m_Brushes.size()] = 0;
    }
    return m_DrawnColors.data();
}

// CountedOnly chooses between the two index lists of colorsThrough: with true, values out of range
// or in a dead zone give 0, with false they keep their colours. The histogram comes out the same
// either way.
template <bool CountedOnly>
bool Painter_ColorArray::paintedThrough(const float* values, const bool* keep, int n, uint32_t* out, size_t stride,
                                        float sign)
{
    ensureBrushes();
    if (m_Brushes.empty())
        return false;
    colorsThrough<CountedOnly>(paintedTable(), values, keep, n, out, stride, sign);
    return true;
}

bool Painter_ColorArray::drawnColors(const float* values, int n, uint32_t* out, float sign)
{
    return paintedThrough<true>(values, nullptr, n, out, 1, sign);
}

bool Painter_ColorArray::drawnColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride)
{
    return paintedThrough<true>(values, keep, n, out, stride, 1.0f);
}

// Gives the same pixel as the bulk form for a single value, but leaves the histogram alone.
uint32_t Painter_ColorArray::drawnColor(float value, bool keep)
{
    ensureBrushes();
    if (m_Brushes.empty() || !keep)
        return 0;
    // As brush(value, drawn) decides "drawn".
    const double v = double(value);
    if (!(v >= m_Min && v <= m_Max) || dead(v))
        return 0;
    return paintedTable()[indexOf(v)];
}

bool Painter_ColorArray::paintedColors(const float* values, const bool* keep, int n, uint32_t* out, size_t stride)
{
    return paintedThrough<false>(values, keep, n, out, stride, 1.0f);
}

// Unlike drawnColor, colours values outside the range and in dead zones as well. It does not touch
// the histogram.
uint32_t Painter_ColorArray::paintedColor(float value, bool keep)
{
    ensureBrushes();
    if (m_Brushes.empty())
        return 0;
    const uint32_t* table = paintedTable();
    if (!keep)
        return table[m_Brushes.size()];
    return table[indexOf(double(value))];
}

// The table needs one entry more than there are brushes, the last being the pixel for values left
// out. The brushes must be current, as their number sets the index of that extra entry.
template <bool CountedOnly>
void Painter_ColorArray::colorsThrough(const uint32_t* table, const float* values, const bool* keep, int n,
                                       uint32_t* out, size_t stride, float sign)
{
    const int colours = static_cast<int>(m_Brushes.size());
    // Neighbouring values mostly share a colour: four interleaved tallies keep one count from
    // waiting on the last, and are added to the histogram at the end. One more for the values
    // not counted.
    m_OpaqueTally.assign(4 * static_cast<size_t>(colours + 1), 0);
    int32_t* tally = m_OpaqueTally.data();
    // Copies, so that the stores through out and tally do not make the loop read them again.
    const double scale = m_Scale, offset = m_Offset, lowest = m_Min, highest = m_Max;
    const int maxIndex = m_MaxIndex;
    const bool deadZones = !m_DeadMin.empty() && !m_DeadMax.empty();
    // indexOf without branches (a value below the table or NaN to 0, at or past its end to the
    // last colour), and the in-range test beside it, so that the compiler works out several
    // values to an instruction; the lookups and counts then go one by one, over chunks that stay
    // in the cache. A value not kept takes the extra colour, one not counted the extra tally.
    const double last = maxIndex, lastClamped = maxIndex > 0 ? maxIndex : 0;
#ifdef __SSE2__
    // The range as floats that compare with a float value as the doubles do.
    const float lowestF = leastFloatFrom(lowest), highestF = -leastFloatFrom(-highest);
#endif
    // Must stay a multiple of eight, because the vector loops step by four or eight and fill whole
    // chunks.
    constexpr int Chunk = 256;
    int colourIndex[Chunk], countIndex[Chunk];
    float paddedValues[Chunk], signedValues[Chunk];
    bool paddedKeep[Chunk];
    const auto indicesOf = [&](const float* v, const bool* kept) {
#ifdef __SSE2__
        // Four values at a time, in the same double arithmetic as one by one.
        const __m128d scaleV = _mm_set1_pd(scale), offsetV = _mm_set1_pd(offset), zero = _mm_setzero_pd();
        const __m128d lastV = _mm_set1_pd(last), lastClampedV = _mm_set1_pd(lastClamped);
        const __m128 lowestV = _mm_set1_ps(lowestF), highestV = _mm_set1_ps(highestF);
        const __m128i extra = _mm_set1_epi32(colours), zeroI = _mm_setzero_si128();
        const auto index2 = [&](__m128d value) {
            const __m128d d = _mm_add_pd(_mm_mul_pd(value, scaleV), offsetV);
            const __m128d low = _mm_and_pd(_mm_cmpge_pd(d, zero), d); // NaN and below 0 to 0
            const __m128d below = _mm_cmplt_pd(low, lastV);
            // Picks low where it is below the last index and the last colour elsewhere, by masks,
            // as SSE2 has no blend instruction.
            const __m128d clamped = _mm_or_pd(_mm_and_pd(below, low), _mm_andnot_pd(below, lastClampedV));
            return _mm_cvttpd_epi32(clamped); // in the low two lanes
        };
        for (int k = 0; k < Chunk; k += 4) {
            const __m128 four = _mm_loadu_ps(v + k);
            const __m128i index = _mm_unpacklo_epi64(index2(_mm_cvtps_pd(four)),
                                                     index2(_mm_cvtps_pd(_mm_movehl_ps(four, four))));
            const __m128i inRange =
                _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(four, lowestV), _mm_cmple_ps(four, highestV)));
            __m128i shown = _mm_set1_epi32(-1);
            if (kept) {
                int bytes;
                std::memcpy(&bytes, kept + k, sizeof bytes);
                const __m128i flags = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zeroI), zeroI);
                shown = _mm_cmpgt_epi32(flags, zeroI);
            }
            const __m128i counted = _mm_and_si128(shown, inRange);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colourIndex + k),
                             _mm_or_si128(_mm_and_si128(shown, index), _mm_andnot_si128(shown, extra)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(countIndex + k),
                             _mm_or_si128(_mm_and_si128(counted, index), _mm_andnot_si128(counted, extra)));
        }
#else
        for (int k = 0; k < Chunk; ++k) {
            const double value = double(v[k]);
            const double d = value * scale + offset;
            const double low = d >= 0 ? d : 0.0;
            // Written so that the cast only sees numbers inside the table; casting a double too
            // large for an int would be undefined.
            const int index = static_cast<int>(low < last ? low : lastClamped);
            const bool shown = !kept || kept[k];
            const bool inRange = (value >= lowest) & (value <= highest);
            colourIndex[k] = shown ? index : colours;
            countIndex[k] = shown & inRange ? index : colours;
        }
#endif
    };
#if defined(QUANDOR_COLOUR_INDICES_AVX2) && defined(__SSE2__)
    // The processor is asked once. Without AVX2 its instructions would stop the program, so the
    // SSE2 loop runs instead.
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (int k0 = 0; k0 < n; k0 += Chunk) {
        const int m = std::min(Chunk, n - k0);
        const float* v = values + k0;
        const bool* kept = keep ? keep + k0 : nullptr;
        // The signed copy leaves the caller's values unchanged, and the range and dead-zone tests
        // that follow see the signed values too.
        if (sign != 1.0f) { // the values as the caller's polarity makes them, in float as it would
            for (int k = 0; k < m; ++k)
                signedValues[k] = v[k] * sign;
            v = signedValues;
        }
        // The index loops read a full chunk, which would run past the caller's arrays. For 600
        // values the third chunk holds 88 and is padded with 168; the loops below stop at m, so
        // padding is neither written nor counted.
        if (m < Chunk) { // the last, short chunk padded to a whole one
            std::fill(std::copy(v, v + m, paddedValues), paddedValues + Chunk, 0.0f);
            if (kept)
                std::fill(std::copy(kept, kept + m, paddedKeep), paddedKeep + Chunk, false);
            v = paddedValues;
            kept = kept ? paddedKeep : nullptr;
        }
#if defined(QUANDOR_COLOUR_INDICES_AVX2) && defined(__SSE2__)
        if (avx2)
            colourIndicesAvx2(v, kept, Chunk, scale, offset, last, lastClamped, lowestF, highestF, colours,
                              colourIndex, countIndex);
        else
#endif
        if (kept)
            indicesOf(v, kept);
        else
            indicesOf(v, nullptr);
        // Only the count index is redirected, so a dead value leaves the histogram and the drawn
        // pixels but keeps its colour in the painted and opaque ones.
        if (deadZones)
            for (int k = 0; k < m; ++k)
                if (countIndex[k] != colours && dead(double(v[k])))
                    countIndex[k] = colours;
        uint32_t* o = out + static_cast<size_t>(k0) * stride;
        for (int k = 0; k < m; ++k) {
            o[static_cast<size_t>(k) * stride] = table[CountedOnly ? countIndex[k] : colourIndex[k]];
            // Four neighbours of one colour go to four different counters: colour 7 at k = 5 adds
            // to tally[29]. The lanes are summed after the last chunk.
            tally[4 * countIndex[k] + (k & 3)] += 1;
        }
    }
    ensureHistogram();
    // Stops before the extra tally, so values not counted enter neither the inside nor the outside
    // total.
    for (int index = 0; index < colours; ++index) {
        const int32_t count = tally[4 * index] + tally[4 * index + 1] + tally[4 * index + 2] + tally[4 * index + 3];
        if (count == 0)
            continue;
        if (static_cast<uint64_t>(index) < m_Histogram->length()) {
            m_Histogram->data()[index] += count;
            m_HistogramIn += static_cast<uint64_t>(count);
        } else {
            m_HistogramOut += static_cast<uint64_t>(count);
        }
    }
}

// False does not mean that the painter is unchanged. With clampOutside a value out of range still
// sets an end brush and is counted, and a dead value sets its brush and is counted as well; the
// result says only whether the value should show.
bool Painter_ColorArray::prepPainter(QPainter* painter, double value, bool clampOutside)
{
    ensureBrushes();
    const bool inRange = value >= m_Min && value <= m_Max;
    if (!inRange && !clampOutside)
        return false;
    if (m_Brushes.empty() || !painter)
        return false;
    const int index = indexOf(value);
    histogram_add(index);
    painter->setBrush(m_Brushes[index]);
    return inRange && !dead(value);
}

bool Painter_ColorArray::prepOpenGL(double value, bool clampOutside, float alpha)
{
    const bool inRange = value >= m_Min && value <= m_Max;
    if (!inRange && !clampOutside)
        return false;
    if (m_Colors.empty())
        return false;
    // Only the length is compared, so a recolouring at the same length relies on freeArrays having
    // emptied these lists.
    if (m_GLRed.size() != m_Colors.size()) {
        m_GLRed.clear();
        m_GLGreen.clear();
        m_GLBlue.clear();
        for (const QColor& c : m_Colors) {
            m_GLRed.push_back(float(c.red()) / 255.0f);
            m_GLGreen.push_back(float(c.green()) / 255.0f);
            m_GLBlue.push_back(float(c.blue()) / 255.0f);
        }
    }
    const int index = indexOf(value);
    histogram_add(index);
    // The alpha comes from the caller; that of the table colour is not used.
    GLCalls::current().color4f(m_GLRed[index], m_GLGreen[index], m_GLBlue[index], alpha);
    return inRange && !dead(value);
}

void Painter_ColorArray::prepBrushes()
{
    m_Brushes.clear();
    m_Brushes.reserve(m_Colors.size());
    for (const QColor& c : m_Colors)
        m_Brushes.emplace_back(c, Qt::SolidPattern);
    // Both pixel tables are checked only by length when used, so without these clears a new table
    // of the same length would go on giving the old colours.
    m_OpaqueColors.clear(); // remade from these brushes when next asked for
    m_DrawnColors.clear();
    m_BrushesDirty = false;
}

// Drops only the OpenGL components; the brushes are renewed through m_BrushesDirty instead.
void Painter_ColorArray::freeArrays()
{
    m_GLRed.clear();
    m_GLGreen.clear();
    m_GLBlue.clear();
}

// ---- histogram --------------------------------------------------------------------------------

void Painter_ColorArray::ensureHistogram()
{
    // The bin number is raised to the minimum before both the comparison and the allocation. A
    // table needing another number of bins gets a new array, so counts per colour are not carried
    // over to it.
    const uint64_t bins = std::max<uint64_t>(m_Colors.size(), Array_I32_1D::MinimumLength);
    if (!m_Histogram || m_Histogram->length() != bins)
        m_Histogram = std::make_shared<Array_I32_1D>(bins);
}

void Painter_ColorArray::histogram_clear(const std::string& label, bool print)
{
    ensureHistogram();
    m_Histogram->clear(0);
    m_HistogramIn = 0;
    m_HistogramOut = 0;
    if (print)
        std::cout << label << "Painter_ColorArray::histogram_clear" << std::endl;
}

void Painter_ColorArray::histogram_add(int index)
{
    ensureHistogram();
    // An index without a bin is tallied as outside rather than written past the array.
    if (index < 0 || static_cast<uint64_t>(index) >= m_Histogram->length()) {
        ++m_HistogramOut;
        return;
    }
    m_Histogram->data()[index] += 1;
    ++m_HistogramIn;
}

} // namespace Velmora
