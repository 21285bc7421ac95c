/*
 * Computes first-arrival times down one vertical line of nodes, taking them from the neighbouring
 * column that was timed before it. setShot fills the shot's own column, secondColumn_fast and
 * thirdColumn_fast start the next two with straight rays, and updateColumn_fast carries on from
 * any timed predecessor. These updates point m_prior at the column to read, let updateVert and
 * updateCorner work through it, then clear it. Most stencil results only lower what Time already
 * holds, so leftover small values survive unless Time is reset to large values first. Slowness is
 * 1000 / velocity, and the surface indices come from elevation_prep or elevation_prep_quiet.
 */
#include "AANS/AANS_Column.h"

#include "AANS/AANS_Column_Parabola.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "AANS/aans_column";

// Errors::ok on the per-pick path: the texts become strings only when a check fails, so a
// passing check allocates nothing.
void minMax(const float* v, int32_t n, float& lo, float& hi)
{
    // An empty array gives 0 for both bounds.
    lo = n > 0 ? v[0] : 0;
    hi = lo;
    for (int32_t k = 1; k < n; ++k) {
        lo = std::min(lo, v[k]);
        hi = std::max(hi, v[k]);
    }
}

} // namespace

AANS_Column::AANS_Column(int32_t columnIndex, int32_t nodeCountZ, float maximumZ, float size, bool fastSweep)
    : ColumnIndex(columnIndex)
    , NodeCountZ(std::max(nodeCountZ, 2))
    , MaximumZ(maximumZ)
    , Size(size)
    , FastSweep(fastSweep)
{
    // Uses the member count, already raised to at least 2, so there is at least one interval: 101
    // nodes of size 10 from 500 end at -500.
    MinimumZ = MaximumZ - (NodeCountZ - 1) * Size;
    SizeDiagonal = static_cast<float>(Size * 1.4142135623730951);
    UseParabola = true;
    // Time and Slowness are the same arrays that Arrays holds under these names; replacing a map
    // entry would leave the member on the old array.
    Time = data_get("Time");
    Slowness = data_get("Slowness");
    Seeded = Array_Bool_1D::instance(NodeCountZ);
    VelocityArray = Array_Float_1D::instance(NodeCountZ);
    TimeInterpolator = CubicArrayInterpolator1D::instance();
    SlownessInterpolator = CubicArrayInterpolator1D::instance();
    PriorTimeParabola = std::make_shared<AANS_Column_Parabola>(NodeCountZ);
    PriorSlownessParabola = std::make_shared<AANS_Column_Parabola>(NodeCountZ);
    RayCount = 31;
    RayOffset = Array_Double_1D::instance(RayCount);
    RayLength = Array_Double_1D::instance(RayCount);
    for (int32_t k = 0; k < RayCount; ++k) {
        // Ray origins in node units, evenly spread from -0.99 to 0.99 in steps of 0.066, with the
        // middle ray (k = 15) horizontal. RayLength is the matching slant distance across one
        // column spacing.
        RayOffset->m_data[k] = k * 1.98 / (RayCount - 1) - 0.99;
        RayLength->m_data[k] = Size * std::sqrt(1 + RayOffset->m_data[k] * RayOffset->m_data[k]);
    }
}

AANS_Column::~AANS_Column() = default;

// ---- arrays and values --------------------------------------------------------------------------

std::shared_ptr<Array_Float_1D> AANS_Column::data_get(const std::string& name)
{
    // Velocity is derived from Slowness on each request into one shared array, so values written
    // to it are lost at the next call. Slowness of 0.5 gives 2000; 0.01 or less gives 100000.
    if (name == "Velocity") {
        const float* s = Slowness->m_data;
        for (int32_t k = 0; k < NodeCountZ; ++k)
            VelocityArray->m_data[k] = s[k] > 0.01f ? 1000.0f / s[k] : 100000.0f;
        return VelocityArray;
    }
    // A name asked for the first time gets a new array, so reading also registers it; data_exists
    // looks without creating.
    auto& array = Arrays[name];
    if (!array)
        array = Array_Float_1D::instance(NodeCountZ);
    return array;
}

bool AANS_Column::data_exists(const std::string& name) const
{
    return Arrays.count(name == "Velocity" ? "Slowness" : name) > 0;
}

void AANS_Column::computeVelocityIncrease()
{
    auto increase = data_get("VelocityIncrease");
    const float* s = Slowness->m_data;
    // Each entry is the velocity at a node minus that of the node above it, so the top node has
    // none. Pairs with a slowness of 0.005 or less give 0 rather than a huge jump.
    increase->m_data[0] = 0;
    for (int32_t i = 0; i + 1 < NodeCountZ; ++i)
        increase->m_data[i + 1] = s[i] > 0.005f && s[i + 1] > 0.005f ? 1000.0f / s[i + 1] - 1000.0f / s[i] : 0.0f;
}

float AANS_Column::velocity_minimum()
{
    // Only nodes from LowerIndex down count, so the surface must be prepared first. The largest
    // slowness gives the lowest velocity, and the 0.0001 floor keeps the result at or below
    // 10000000.
    if (LowerIndex >= NodeCountZ)
        return 10000000.0f;
    float largest = -1e30f;
    for (int32_t k = std::max(LowerIndex, 0); k < NodeCountZ; ++k)
        largest = std::max(largest, Slowness->m_data[k]);
    return 1000.0f / std::max(0.0001f, largest);
}

float AANS_Column::velocity_maximum()
{
    if (LowerIndex >= NodeCountZ)
        return 0.001f;
    float smallest = 1e30f;
    for (int32_t k = std::max(LowerIndex, 0); k < NodeCountZ; ++k)
        smallest = std::min(smallest, Slowness->m_data[k]);
    return 1000.0f / std::min(1000000.0f, smallest);
}

void AANS_Column::vokz(float velocityTop, float gradient)
{
    // Velocity grows linearly with depth below the top node: with velocityTop 1000, gradient 0.5
    // and Size 10, node 100 lies 1000 down and gets velocity 1500.
    for (int32_t i = 0; i < NodeCountZ; ++i)
        Slowness->m_data[i] = 1000.0f / (i * Size * gradient + velocityTop);
}

// ---- surface ------------------------------------------------------------------------------------

void AANS_Column::elevation_prep()
{
    elevation_prep_quiet();
    Errors::ok(MaximumZ > Elevation, "Bad elevation", __LINE__, kSource);
    Errors::ok(Elevation > MinimumZ, "Bad elevation", __LINE__, kSource);
}

bool AANS_Column::elevation_prep_quiet()
{
    // A missing Elevation is entered in Values as 0 and used as such.
    Elevation = Values["Elevation"];
    const double x = (MaximumZ - Elevation) / Size;
    // Written as a negated test so that NaN also lands here, together with surfaces at or above
    // the top node.
    if (!(x >= 0.01)) {
        ElevationIndex = 0.01;
        UpperIndex = 0;
        LowerIndex = 1;
    } else {
        ElevationIndex = x;
        // The surface lies between UpperIndex and LowerIndex: MaximumZ 500, Elevation 465 and Size
        // 10 give x = 3.5, hence nodes 3 and 4. Comparing before the cast keeps a huge x from
        // overflowing the integer.
        UpperIndex = x < NodeCountZ ? static_cast<int32_t>(x) : NodeCountZ;
        LowerIndex = UpperIndex + 1;
    }
    // Keeps both indices on real nodes when the surface is near or below the bottom;
    // ElevationIndex keeps its unclamped value.
    if (LowerIndex >= NodeCountZ - 1) {
        LowerIndex = NodeCountZ - 1;
        UpperIndex = NodeCountZ - 2;
    }
    return MaximumZ > Elevation && Elevation > MinimumZ;
}

bool AANS_Column::elevation_check()
{
    // UpperIndex must stay below NodeCountZ - 2, so a surface in the last interval or lower is
    // refused, including one that was clamped there. A refusal prints the state.
    if (Elevation < MaximumZ && Elevation > MinimumZ - Size && UpperIndex >= 0 && UpperIndex < NodeCountZ - 2)
        return true;
    return elevation_printall(false);
}

bool AANS_Column::elevation_printall(bool result)
{
    std::cout << "AANS_Column::elevation_printall() " << " ColumnIndex " << ColumnIndex << " Elevation " << Elevation
              << " MaximumZ " << MaximumZ << " MinimumZ " << MinimumZ << " Size " << Size << " UpperIndex "
              << UpperIndex << " LowerIndex " << LowerIndex << " NodeCountZ " << NodeCountZ << std::endl;
    return result;
}

void AANS_Column::print(const std::string& text)
{
    std::cout << "AANS_Column::print " << ColumnIndex << std::endl;
    std::cout << "AANS_Column::print " << text << std::endl;
}

// ---- travel times -------------------------------------------------------------------------------

void AANS_Column::setShot(float zShot)
{
    SlownessInterpolator->prepareInput(Slowness, 0.0f, 1.0f);
    // Held 0.01 inside the column so that the shot falls between two nodes.
    ShotZ = std::clamp(zShot, MinimumZ + 0.01f, MaximumZ - 0.01f);
    ShotIndex = (MaximumZ - ShotZ) / Size;
    ShotUpperIndex = std::clamp(static_cast<int32_t>(ShotIndex), 0, NodeCountZ - 2);
    ShotLowerIndex = ShotUpperIndex + 1;
    // The weights split the shot between its two nodes: index 3.25 gives 0.75 to node 3 and 0.25
    // to node 4.
    const float f = ShotIndex - ShotUpperIndex;
    ShotUpperWeight = 1 - f;
    ShotLowerWeight = f;
    ShotSlowness = SlownessInterpolator->interpolate(ShotIndex);
    float* T = Time->m_data;
    const float* S = Slowness->m_data;
    // The two nodes around the shot get straight distance times shot slowness. The loops then add
    // the mean slowness of each interval times Size, going outward, so each node needs its inner
    // neighbour done first. All times are overwritten, not lowered.
    T[ShotUpperIndex] = std::fabs(ShotZ - z(ShotUpperIndex)) * ShotSlowness;
    T[ShotLowerIndex] = std::fabs(ShotZ - z(ShotLowerIndex)) * ShotSlowness;
    for (int32_t i = ShotUpperIndex; i >= 1; --i)
        T[i - 1] = (S[i - 1] + S[i]) * 0.5f * Size + T[i];
    for (int32_t i = ShotLowerIndex; i <= NodeCountZ - 2; ++i)
        T[i + 1] = (S[i + 1] + S[i]) * 0.5f * Size + T[i];
}

void AANS_Column::sweepOutside(int32_t first, int32_t last)
{
    // Works away from the window in both directions, so the neighbour that updateCorner reads in
    // this column already has its time. m_prior must be set.
    for (int32_t j = first - 1; j >= 0; --j)
        updateCorner(j, +1);
    for (int32_t j = last + 1; j < NodeCountZ; ++j)
        updateCorner(j, -1);
}

void AANS_Column::secondColumn_fast(const std::shared_ptr<AANS_Column>& shotColumn)
{
    Errors::ok(shotColumn.get() != nullptr, "prior.get()", __LINE__, kSource);
    if (!shotColumn)
        return;
    elevation_slowness();
    // Up to five nodes beyond each shot node get straight rays at the mean of node and shot
    // slowness. setShot must have run on shotColumn, since its shot fields are read here.
    const int32_t first = std::max(shotColumn->ShotUpperIndex - 5, 0);
    const int32_t last = std::min(shotColumn->ShotLowerIndex + 5, NodeCountZ - 1);
    float* T = Time->m_data;
    const float* S = Slowness->m_data;
    for (int32_t j = first; j <= last; ++j) {
        const double dz = shotColumn->ShotZ - z(j);
        T[j] = static_cast<float>((S[j] + shotColumn->ShotSlowness) * 0.5 * std::sqrt(dz * dz + double(Size) * Size));
    }
    // The stencil reads the prior column: here the shot column.
    m_prior = shotColumn.get();
    sweepOutside(first, last);
    m_prior = nullptr;
    elevation_time();
}

void AANS_Column::thirdColumn_fast(const std::shared_ptr<AANS_Column>& shotColumn,
                                   const std::shared_ptr<AANS_Column>& prior)
{
    Errors::ok(shotColumn.get() != nullptr, "shotCol.get()", __LINE__, kSource);
    Errors::ok(prior.get() != nullptr, "prior.get()", __LINE__, kSource);
    if (!shotColumn || !prior)
        return;
    elevation_slowness();
    const int32_t first = std::max(shotColumn->ShotUpperIndex - 2, 0);
    const int32_t last = std::min(shotColumn->ShotLowerIndex + 2, NodeCountZ - 1);
    float* T = Time->m_data;
    const float* S = Slowness->m_data;
    // The shot is two columns away, so the rays cross twice the spacing; the sweeps outside the
    // window read the column in between.
    const double h = 2.0 * Size;
    for (int32_t j = first; j <= last; ++j) {
        const double dz = shotColumn->ShotZ - z(j);
        T[j] = static_cast<float>((S[j] + shotColumn->ShotSlowness) * 0.5 * std::sqrt(dz * dz + h * h));
    }
    m_prior = prior.get();
    sweepOutside(first, last);
    m_prior = nullptr;
    elevation_time();
}

void AANS_Column::updateColumn_fast(const std::shared_ptr<AANS_Column>& prior)
{
    elevation_slowness();
    if (!prior)
        return;
    const int32_t n = NodeCountZ;
    // Marks nodes timed directly from the predecessor; the corner sweeps skip them.
    bool* seeded = Seeded->m_data;
    std::fill(seeded, seeded + n, false);
    const float* pT = prior->Time->m_data;
    const float* pS = prior->Slowness->m_data;
    float* T = Time->m_data;
    const float* S = Slowness->m_data;

    float lo = 0;
    float hi = 0;
    minMax(pT, n, lo, hi);
    const bool timeLow = lo > 0.1f;
    const bool timeHigh = hi < 300000.0f;
    minMax(pS, n, lo, hi);
    const bool slowLow = lo > 0.01f;
    const bool slowHigh = hi < 5.0f;
    // Once per column update: a bad prior column is one fault, not one per node.
    Errors::ok(timeLow, "prior->Time->min() > 3.0", __LINE__, kSource);
    Errors::ok(timeHigh, "prior->Time->max() < 300000.0f", __LINE__, kSource);
    Errors::ok(slowLow, "prior->Slowness->min() > 0.01", __LINE__, kSource);
    Errors::ok(slowHigh, "prior->Slowness->max() < 5.0f", __LINE__, kSource);

    m_prior = prior.get();
    int32_t seeds = 0;
    // An end node is a seed when the predecessor's times fall towards it, because no interior
    // minimum then covers that end.
    if (pT[n - 2] > pT[n - 1]) {
        seeded[n - 1] = true;
        updateVert(n - 1);
        seeds = 1;
    }
    if (pT[1] > pT[0]) {
        seeded[0] = true;
        updateVert(0);
        ++seeds;
    }
    if (n >= 3)
        for (int32_t j = 1; j <= n - 2; ++j) {
            // The two cases also catch flat minima: in 5, 3, 3, 6 both nodes holding 3 qualify,
            // while the middle of three equal nodes does not.
            const bool minimum = (pT[j - 1] > pT[j] && pT[j + 1] >= pT[j]) || (pT[j - 1] == pT[j] && pT[j + 1] > pT[j]);
            if (!minimum)
                continue;
            if (UseParabola) {
                PriorTimeParabola->fit(pT, j);
                PriorSlownessParabola->fit(pS, j);
                // A rejected fit leaves the node unseeded, to be reached by the sweeps.
                if (!PriorTimeParabola->valid)
                    continue;
                seeded[j] = true;
                ++seeds;
                // Tries each ray from the predecessor and keeps the earliest arrival: time at the
                // origin plus mean slowness times length. With slowness 0.5 on both sides, Size 10
                // and time 100, the horizontal ray gives 105.
                for (int32_t k = 0; k < RayCount; ++k) {
                    const double K = RayOffset->m_data[k];
                    const double L = RayLength->m_data[k];
                    const float t = static_cast<float>(PriorTimeParabola->value(K));
                    const float sigma = static_cast<float>(PriorSlownessParabola->value(K));
                    const float sum = S[j] + sigma;
                    const float candidate = static_cast<float>(sum * 0.5 * L + t);
                    T[j] = std::min(T[j], candidate);
                }
            } else {
                seeded[j] = true;
                ++seeds;
                updateVert(j);
            }
        }

    if (seeds > 0) {
        if (!FastSweep) {
            // Repeats the down and up passes so that times lowered by an upward pass can still
            // improve nodes below them.
            for (int round = 0; round < 2; ++round) {
                for (int32_t j = 1; j <= n - 1; ++j)
                    if (!seeded[j])
                        updateCorner(j, -1);
                for (int32_t j = n - 2; j >= 0; --j)
                    if (!seeded[j])
                        updateCorner(j, +1);
            }
        } else {
            // One pass each way: down from the first seed and up from the last. With seeds at 4
            // and 9, the nodes between them are visited by both passes.
            int32_t f = n;
            int32_t l = -1;
            for (int32_t j = 0; j < n; ++j)
                if (seeded[j]) {
                    f = std::min(f, j);
                    l = std::max(l, j);
                }
            for (int32_t j = f + 1; j <= n - 1; ++j)
                if (!seeded[j])
                    updateCorner(j, -1);
            for (int32_t j = l - 1; j >= 0; --j)
                if (!seeded[j])
                    updateCorner(j, +1);
        }
        elevation_time();
    } else {
        // Without a seed, as when the predecessor's times are all equal, each node takes a
        // horizontal ray from its counterpart.
        for (int32_t j = 0; j < n; ++j)
            T[j] = (S[j] + pS[j]) * 0.5f * Size + pT[j];
    }
    m_prior = nullptr;
}

void AANS_Column::updateVert(int32_t j)
{
    const AANS_Column* prior = m_prior;
    if (!prior || j < 0 || j >= NodeCountZ)
        return;
    const int32_t n = NodeCountZ;
    const float* pT = prior->Time->m_data;
    const float* pS = prior->Slowness->m_data;
    float* T = Time->m_data;
    const float* S = Slowness->m_data;
    const double size = Size;
    if (j == 0) {
        // The top node has no neighbour above, so eleven origins between the predecessor's nodes 0
        // and 1 are tried, with time and slowness interpolated linearly.
        double best = 1e20;
        for (int g10 = 0; g10 <= 10; ++g10) {
            const double g = g10 * 0.1;
            const double candidate = (pT[0] + g * (double(pT[1]) - pT[0])) +
                                     ((pS[0] + g * (double(pS[1]) - pS[0])) + S[0]) * 0.5 *
                                         std::sqrt(size * size + (size * g) * (size * g));
            best = std::min(best, candidate);
        }
        T[0] = static_cast<float>(best);
    } else if (j == n - 1) {
        const double d = (double(S[n - 1]) + pS[n - 2] + pS[n - 1]) * 0.333333 * size;
        const double delta = std::fabs(double(pT[n - 2]) - pT[n - 1]);
        const double value = 0.99 * d > delta ? pT[n - 1] + std::sqrt(d * d - delta * delta) : pT[n - 1] + d;
        T[n - 1] = std::min(T[n - 1], static_cast<float>(value));
    } else {
        const double d = (double(pS[j + 1]) + pS[j] + pS[j - 1] + S[j]) * 0.25 * size;
        // The difference spans two intervals, hence delta * delta / 4. With d = 5, a delta of 4
        // adds sqrt(25 - 4) = 4.58, while a delta of 6 fails the test and adds the full 5.
        const double delta = std::fabs(double(pT[j + 1]) - pT[j - 1]);
        const double value = 0.99 * d > delta ? pT[j] + std::sqrt(d * d - delta * delta / 4) : pT[j] + d;
        T[j] = std::min(T[j], static_cast<float>(value));
    }
}

void AANS_Column::updateCorner(int32_t j, int32_t direction)
{
    const AANS_Column* prior = m_prior;
    const int32_t k = j + direction;
    if (!prior || j < 0 || j >= NodeCountZ || k < 0 || k >= NodeCountZ)
        return;
    const float* pT = prior->Time->m_data;
    const float* pS = prior->Slowness->m_data;
    float* T = Time->m_data;
    const float* S = Slowness->m_data;
    // Times this large count as not reached; leaving here keeps them from spreading into the
    // column.
    if (pT[k] > 90000 || pT[j] >= 90000 || T[k] > 90000)
        return;
    const double s = (double(pS[k]) + pS[j] + S[k] + S[j]) * 0.25;
    const double g = SizeDiagonal * s;
    const double delta = std::fabs(double(pT[j]) - T[k]);
    double value = 0;
    // Solves the square cell from its far corner pT[k]: with g = 7.07 and equal times at the other
    // two corners, the result is pT[k] + 7.07. When those times differ too much for the root, the
    // quickest path along an edge or the diagonal is taken.
    if (0.99 * g > delta)
        value = pT[k] + std::sqrt(g * g - delta * delta);
    else
        value = std::min({pT[j] + s * Size, T[k] + s * Size, pT[k] + g});
    T[j] = std::min(T[j], static_cast<float>(value));
}

void AANS_Column::fast_prepCoeff(int32_t i)
{
    const float* T = Time->m_data;
    const int32_t n = NodeCountZ;
    // The cubic passes through nodes i - 1 to i + 2, with the fraction counted from node i.
    // Coefficient 1 uses coefficient 3, so it is set last.
    if (i >= 1 && i < n - 2) {
        TimeCoeff[0] = T[i];
        TimeCoeff[2] = (T[i + 1] + T[i - 1]) * 0.5f - T[i];
        TimeCoeff[3] = (T[i + 2] - T[i - 1] + 3 * (T[i] - T[i + 1])) / 6;
        TimeCoeff[1] = (T[i + 1] - T[i - 1]) * 0.5f - TimeCoeff[3];
        return;
    }
    // Without four nodes around it, the first or last interval is interpolated linearly.
    const int32_t s = i < 1 ? 0 : n - 2;
    TimeCoeff[0] = T[s];
    TimeCoeff[1] = T[s + 1] - T[s];
    TimeCoeff[2] = 0;
    TimeCoeff[3] = 0;
}

float AANS_Column::fast_interpolate(float f) const
{
    // Uses the coefficients of the latest fast_prepCoeff call, so the fraction belongs to that
    // node's interval.
    return TimeCoeff[0] + TimeCoeff[1] * f + TimeCoeff[2] * f * f + TimeCoeff[3] * f * f * f;
}

bool AANS_Column::prepTimeInterpolator()
{
    elevation_slowness();
    elevation_time();
    float lo = 0;
    float hi = 0;
    minMax(Time->m_data, NodeCountZ, lo, hi);
    if (hi > 470000) {
        Errors::handle("Big time", __LINE__, kSource);
        std::cout << "AANS_Column::prepTimeInterpolator() ERROR ColumnIndex " << ColumnIndex << std::endl;
        Time->print("AANS_Column::prepTimeInterpolator() Time: ");
        Slowness->print("AANS_Column::prepTimeInterpolator() Slowness: ");
        return false;
    }
    if (hi - lo < 0.1f) {
        Errors::handle("No range", __LINE__, kSource);
        Time->print("AANS_Column::prepTimeInterpolator() Time: ");
        Slowness->print("AANS_Column::prepTimeInterpolator() Slowness: ");
        return false;
    }
    TimeInterpolator->prepareInput(Time, 0.0f, 1.0f);
    TimeInterpolator->computeMinima(false);
    return true;
}

} // namespace Velmora
