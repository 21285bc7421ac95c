/*
 * Computes travel times through a vertical section of columns from a shot at column 0 to a
 * receiver at column MaxValidX, and traces the ray back. setEndPoints lays out the columns; the
 * caller fills "NodeZ", "Slowness" and "Elevation"; fireShot sweeps the times column by column;
 * setReceiver_Z then follows the back-pointers. These steps share ShotWorldZ, BackRow and the
 * sample arrays, so their order matters. The sweep runs on sample rows, which subdivide the
 * model's node rows, and copies its times back to the nodes. The Kestrow pair runs an eikonal
 * solver on the node rows instead.
 */
#include "VNS/VNS_Profile_Base.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "VNS/VNS_Profile_Base_Path.h"
#include "VNS/Eikonal2DPropogatorVNS.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Velmora {

namespace {

// Marks a node that no path has reached; it lies well above the limits, 10000 and 100000, at which
// the sweeps give up.
constexpr float kNoTime = 999999.0f;

// Covers the whole allocation, including columns beyond MaxValidX.
void fill(const std::shared_ptr<Array_Float_2D>& a, float value)
{
    for (int32_t i = 0; i < a->m_length1; ++i)
        std::fill(a->m_data[i], a->m_data[i] + a->m_length2, value);
}

} // namespace

// ---- construction --------------------------------------------------------------------------------

VNS_Profile_Base::VNS_Profile_Base(double spacing, int nodeCount, int subSample)
{
    ColumnSpacing = spacing;
    DistanceTable = Array_Double_1D::instance(4000);
    // Path lengths for vertical steps of 0, 0.5, 1 and so on, which candidate() looks up at index
    // 2 * dz. With spacing 10, entry 15 stands for a step of 7.5 and holds 12.5.
    for (int i = 0; i < 4000; ++i)
        DistanceTable->m_data[i] = std::sqrt(spacing * spacing + (0.5 * i) * (0.5 * i));
    UseDirectTime = false;
    ColumnCapacity = 500;
    NumNodeZ = std::max(1, nodeCount);
    DirectVelocity = 5000;
    // NumNodeZ has to be set by now, as the sample count comes from it, and allocateMemory has to
    // follow, as it sizes BackRow by NumSampleZ.
    setSubSample(subSample);
    allocateMemory();

    const int32_t m = NumSampleZ + 20;
    // Weights for integrating slowness along a straight ray between neighbouring columns. Row n
    // serves a ray that spans n sample rows, and entry l is the l-th row met on the way, split
    // between the previous and the current column.
    WeightPrev = Array_Float_2D::instance(m, m);
    WeightCur = Array_Float_2D::instance(m, m);
    fill(WeightPrev, 0);
    fill(WeightCur, 0);
    float** prev = WeightPrev->m_data;
    float** cur = WeightCur->m_data;
    prev[0][0] = cur[0][0] = 0.5f;
    prev[1][0] = 0.5f;
    cur[1][1] = 0.5f;
    // After l of n steps the ray is l/n of the way across, so the current column gets that share
    // of the step weight 1/n and the previous column the rest; the two ends count half. For n = 4
    // and l = 1 this gives 1/16 and 3/16. Row n sums to 0.5 in each table, so together they make 1
    // and a uniform slowness comes out unchanged.
    for (int32_t n = 2; n < m; ++n) {
        const float inv = 1.0f / static_cast<float>(n);
        cur[n][n] = 0.5f * inv;
        for (int32_t l = 1; l < n; ++l)
            cur[n][l] = static_cast<float>(l) * inv / static_cast<float>(n);
        for (int32_t l = 0; l <= n; ++l)
            prev[n][n - l] = cur[n][l];
    }
}

VNS_Profile_Base::~VNS_Profile_Base() = default;

void VNS_Profile_Base::setSubSample(int subSample)
{
    // Below 1 the sample grid would divide by zero: such factors act as 1.
    const int32_t f = std::clamp(subSample, 1, 5);
    SubSample = f;
    // There are f samples to each gap between nodes, plus the closing node: 10 nodes at factor 3
    // make 28 sample rows. Each f-th sample row falls exactly on a node, which
    // interpolateFromSampleToModel relies on.
    NumSampleZ = f * (NumNodeZ - 1) + 1;
    const auto n = static_cast<uint64_t>(NumSampleZ);
    SampleLowerNode = Array_I32_1D::instance(n);
    SampleUpperNode = Array_I32_1D::instance(n);
    SampleLowerWeight = Array_Float_1D::instance(n);
    SampleUpperWeight = Array_Float_1D::instance(n);
    for (int32_t r = 0; r < NumSampleZ; ++r) {
        const int32_t q = r / f;
        if (r % f != 0) {
            // Row 7 at factor 3 lies a third of the way from node 2 to node 3, so the weights are
            // 2/3 and 1/3. "Upper" is the node with the smaller index.
            const float t = static_cast<float>(r) / static_cast<float>(f) - static_cast<float>(q);
            SampleUpperNode->m_data[r] = q;
            SampleLowerNode->m_data[r] = q + 1;
            SampleUpperWeight->m_data[r] = 1 - t;
            SampleLowerWeight->m_data[r] = t;
        } else {
            // A sample on a node takes that node alone. Naming q + 1 as its partner would point
            // past the last node on the final row, even with weight zero.
            SampleUpperNode->m_data[r] = q;
            SampleLowerNode->m_data[r] = q;
            SampleUpperWeight->m_data[r] = 1;
            SampleLowerWeight->m_data[r] = 0;
        }
    }
}

// Replaces the per-column buffers, so their old contents are lost. The named arrays are not
// touched here; they grow when next fetched through data(), model_get() or sampleData().
void VNS_Profile_Base::allocateMemory()
{
    const auto n = static_cast<uint64_t>(ColumnCapacity);
    wx = Array_Double_1D::instance(n);
    wy = Array_Double_1D::instance(n);
    PathZ = Array_Double_1D::instance(n);
    BackRow = Array_I32_2D::instance(ColumnCapacity, NumSampleZ);
    CornerWeight1 = Array_Float_1D::instance(n);
    CornerWeight2 = Array_Float_1D::instance(n);
    CornerWeight3 = Array_Float_1D::instance(n);
    CornerWeight4 = Array_Float_1D::instance(n);
    CornerIndex1 = Array_I32_1D::instance(n);
    CornerIndex2 = Array_I32_1D::instance(n);
    CornerIndex3 = Array_I32_1D::instance(n);
    CornerIndex4 = Array_I32_1D::instance(n);
    PathRow = Array_I32_1D::instance(n);
}

// Returns false for end points closer than 5, leaving MaxValidX and Azimuth at zero and the column
// positions as they were.
bool VNS_Profile_Base::setEndPoints(double x1, double y1, double x2, double y2, double spacing)
{
    MaxValidX = 0;
    Azimuth = 0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    Length = std::sqrt(dx * dx + 1e-5 + dy * dy);
    if (Length < 5)
        return false;
    // Radians, measured from the x axis towards y; anisotropy_convert_model_slowness compares its
    // azimuths with this.
    Azimuth = std::atan2(dy, dx);
    const double s = spacing > 1 ? std::min(spacing, 300.0) : 1.0;
    const auto n = static_cast<int32_t>(Length / s);
    // MaxValidX is the last column's index, so there are MaxValidX + 1 columns. The extra 12 keep
    // short profiles from having too few, and make the real spacing finer than the one asked for:
    // length 1000 at spacing 10 gives 112 intervals of about 8.93.
    MaxValidX = n + 12;
    ColumnSpacing = Length / MaxValidX;
    // Capacity only grows, and leaves about 50 columns to spare so that slightly longer profiles
    // need no new allocation. At the initial 500, a MaxValidX of 499 is the first to trigger it
    // and gives 549.
    if (MaxValidX >= ColumnCapacity - 1) {
        ColumnCapacity = n + 62;
        allocateMemory();
    }
    for (int32_t i = 0; i <= MaxValidX; ++i) {
        wx->m_data[i] = x1 + i * dx / MaxValidX;
        wy->m_data[i] = y1 + i * dy / MaxValidX;
    }
    return true;
}

// ---- named arrays --------------------------------------------------------------------------------

std::shared_ptr<Array_Float_1D> VNS_Profile_Base::data(const std::string& name)
{
    // The reference points into the map, so a new array is stored under the name at once. An array
    // too short for the present capacity is replaced, not copied: fetch and fill it after
    // setEndPoints, and do not keep older pointers across that call.
    auto& a = Data[name];
    if (!a || a->length() < static_cast<uint64_t>(ColumnCapacity))
        a = Array_Float_1D::instance(static_cast<uint64_t>(ColumnCapacity));
    return a;
}

std::shared_ptr<Array_Float_2D> VNS_Profile_Base::model_get(const std::string& name)
{
    // Fetching a missing name creates it, after which model_exists() reports it as present.
    auto& a = ModelData[name];
    if (!a || a->m_length1 < ColumnCapacity)
        a = Array_Float_2D::instance(ColumnCapacity, NumNodeZ);
    return a;
}

std::shared_ptr<Array_Float_2D> VNS_Profile_Base::sampleData(const std::string& name)
{
    auto& a = SampleData[name];
    if (!a || a->m_length1 < ColumnCapacity)
        a = Array_Float_2D::instance(ColumnCapacity, NumSampleZ);
    return a;
}

bool VNS_Profile_Base::model_exists(const std::string& name)
{
    // Looks the name up without creating it, unlike model_get().
    return ModelData.count(name) > 0;
}

void VNS_Profile_Base::interpolateFromModelToSample(const std::shared_ptr<Array_Float_2D>& model,
                                                    const std::shared_ptr<Array_Float_2D>& sample)
{
    const int32_t* up = SampleUpperNode->m_data;
    const int32_t* low = SampleLowerNode->m_data;
    const float* wu = SampleUpperWeight->m_data;
    const float* wl = SampleLowerWeight->m_data;
    // Only the columns in use are written; those beyond MaxValidX keep what they held.
    for (int32_t c = 0; c <= MaxValidX; ++c) {
        const float* m = model->m_data[c];
        float* s = sample->m_data[c];
        for (int32_t r = 0; r < NumSampleZ; ++r)
            s[r] = m[up[r]] * wu[r] + m[low[r]] * wl[r];
    }
}

void VNS_Profile_Base::interpolateFromSampleToModel(const std::shared_ptr<Array_Float_2D>& model,
                                                    const std::shared_ptr<Array_Float_2D>& sample)
{
    for (int32_t c = 0; c <= MaxValidX; ++c)
        for (int32_t k = 0; k < NumNodeZ; ++k)
            model->m_data[c][k] = sample->m_data[c][k * SubSample];
}

// Scales velocity by the profile's direction relative to the anisotropy azimuth, in place, so a
// second call on the same slowness would apply the factor again.
void VNS_Profile_Base::anisotropy_convert_model_slowness()
{
    if (!model_exists("Anisotropy_Azimuth") || !model_exists("Anisotropy_Percent") || !model_exists("Slowness"))
        return;
    const auto azimuth = model_get("Anisotropy_Azimuth");
    const auto percent = model_get("Anisotropy_Percent");
    const auto slowness = model_get("Slowness");
    for (int32_t c = 0; c <= MaxValidX; ++c)
        for (int32_t k = 0; k < NumNodeZ; ++k) {
            const double v = 1000.0 / slowness->m_data[c][k];
            // The doubled angle makes both directions along a line equal. At 10 percent, a
            // velocity of 2000 becomes 2200 along the azimuth and 1800 across it. Azimuths are in
            // radians.
            const double factor =
                1 + 0.01 * percent->m_data[c][k] * std::cos(2 * (azimuth->m_data[c][k] - Azimuth));
            slowness->m_data[c][k] = static_cast<float>(1000.0 / (factor * v));
        }
}

void VNS_Profile_Base::checkStuff()
{
    for (const auto& entry : ModelData)
        entry.second->check("ModelDataMap " + entry.first, MaxValidX);
    for (const auto& entry : SampleData)
        entry.second->check("SampleDataMap " + entry.first, MaxValidX);
}

void VNS_Profile_Base::printRange_Sample(const std::string& name, int row)
{
    const auto a = sampleData(name);
    // A row outside the sample grid leaves these start values, so the printed minimum exceeds the
    // maximum.
    float lo = 1e20f;
    float hi = -1e20f;
    if (row >= 0 && row < a->m_length2)
        for (int32_t c = 0; c <= MaxValidX; ++c) {
            lo = std::min(lo, a->m_data[c][row]);
            hi = std::max(hi, a->m_data[c][row]);
        }
    std::cout << "VNS_Profile_Base::printRange_Sample  " << name << "   " << row << "   " << lo << "   " << hi
              << std::endl;
}

// ---- column scheme -------------------------------------------------------------------------------

float VNS_Profile_Base::candidate(float** /*z*/, float** s, float** T, int32_t ix, int32_t iz, int32_t j, float dz,
                                  bool accurate, bool useDistanceTable) const
{
    // Gives the arrival time at row iz of column ix for a straight ray from row j of the column
    // before, added to the time already known there. Column ix - 1 must therefore be complete.
    const double dx = ColumnSpacing;
    if (accurate) {
        const double L = std::sqrt(static_cast<double>(dz) * dz + dx * dx);
        const int32_t n = std::abs(j - iz);
        const float* wp = WeightPrev->m_data[n];
        const float* wc = WeightCur->m_data[n];
        const float* sp = s[ix - 1];
        const float* sc = s[ix];
        double m = 0;
        // q walks from the ray's start row j to its end row iz, up or down, while l counts the
        // steps that pick the weights.
        const int32_t step = j <= iz ? 1 : -1;
        for (int32_t l = 0, q = j; l <= n; ++l, q += step)
            m += wp[l] * sp[q] + wc[l] * sc[q];
        return static_cast<float>(m * L) + T[ix - 1][j];
    }
    double L = std::sqrt(static_cast<double>(dz) * dz + dx * dx);
    if (useDistanceTable) {
        // The index truncates, so the step is rounded down to a half unit: 7.8 uses the entry for
        // 7.5. Steps beyond the table keep the exact length.
        const auto index = static_cast<int64_t>(2 * dz);
        if (index >= 0 && index < static_cast<int64_t>(DistanceTable->length()))
            L = DistanceTable->m_data[index];
    }
    // The quick form takes the mean slowness of the two end points and ignores the rows between
    // them.
    const float sum = s[ix][iz] + s[ix - 1][j];
    return static_cast<float>(L * 0.5 * sum) + T[ix - 1][j];
}

void VNS_Profile_Base::fireShot(float shotElevation, bool useDistanceTable, bool accurate)
{
    // Stays false through each early return below, so callers can tell a failed shot from a
    // finished one.
    TimesValid = false;
    ReceiverTime = 999999;
    if (TimingOn)
        FireStartTime = std::chrono::steady_clock::now();
    const auto sampleS = sampleData("Slowness");
    const auto sampleZ = sampleData("NodeZ");
    const auto sampleT = sampleData("Time");
    interpolateFromModelToSample(model_get("Slowness"), sampleS);
    interpolateFromModelToSample(model_get("NodeZ"), sampleZ);
    fill(sampleT, kNoTime);
    const float* e = data("Elevation")->m_data;

    // An elevation below -9999 asks for a shot at the surface of column 0.
    if (shotElevation < -9999)
        shotElevation = e[0];
    ShotWorldZ = shotElevation;
    // Measured from the elevation asked for, before the next step moves ShotWorldZ inside the
    // column.
    ShotDepth = std::fabs(static_cast<double>(shotElevation) - e[0]);

    // Columns 0 and 1 seed the sweep, which starts at column 2 and needs a finished column behind
    // it.
    fireShot_FirstTwoColumnsV2(accurate);
    if (!FirstColumnsOk)
        return;

    float** z = sampleZ->m_data;
    float** s = sampleS->m_data;
    float** T = sampleT->m_data;
    int32_t** back = BackRow->m_data;
    const double dx = ColumnSpacing;
    const auto dxf = static_cast<float>(ColumnSpacing);
    const int32_t N = NumSampleZ;
    for (int32_t ix = 2; ix <= MaxValidX; ++ix) {
        // Steeper rays are allowed near both ends, where paths dive from the shot and climb to the
        // receiver: with spacing 10, a step of up to 50 there and 20 in between.
        const double maxDZ = (ix > 6 && ix < MaxValidX - 6) ? 2 * dx : 5 * dx;
        // Rows to search on either side, widened where the surface jumps between columns so that
        // the window still reaches nodes at a similar height. With spacing 10 and a jump of 25, a
        // middle column gets (25 + 20) / 10, cut to 4, plus 3, so 7.
        int32_t numCheck =
            static_cast<int32_t>((std::fabs(static_cast<double>(e[ix]) - e[ix - 1]) + maxDZ) / dxf) + 3;
        numCheck = std::clamp(numCheck, 4, 12);
        for (int32_t iz = 0; iz < N; ++iz) {
            float best = kNoTime;
            const int32_t first = std::max(0, iz - numCheck);
            const int32_t last = std::min(N - 1, iz + numCheck);
            int32_t numOk = 0;
            double minDZ = 1e20;
            for (int32_t j = first; j <= last; ++j) {
                const float dz = std::fabs(z[ix - 1][j] - z[ix][iz]);
                minDZ = std::min(minDZ, static_cast<double>(dz));
                if (dz > maxDZ)
                    continue;
                ++numOk;
                const float t = candidate(z, s, T, ix, iz, j, dz, accurate, useDistanceTable);
                // The strict comparison keeps the smaller row index on a tie. The winning row is
                // kept in BackRow, from which setReceiver_Z rebuilds the path.
                if (t < best) {
                    best = t;
                    back[ix][iz] = j;
                }
            }
            T[ix][iz] = best;
            // One unreached node ends the whole shot, since later columns would build on its
            // marker value. The model's "Time" array is then not updated.
            if (best > 100000) {
                if (accurate)
                    std::cout << "VNS_Profile_Base::fireShot accurate " << " ix " << ix << " MaxValidX " << MaxValidX
                              << " numCheck " << numCheck << " min " << first << " max " << last
                              << " maximumAllowedDeltaZ " << maxDZ << " n " << iz << " ix " << ix << " ix " << ix
                              << " ix " << ix << std::endl;
                else
                    std::cout << "VNS_Profile_Base::fireShot !accurate" << " ix " << ix << " n " << iz
                              << " MaxValidX " << MaxValidX << " numCheck " << numCheck << " min " << first
                              << " max " << last << " maximumAllowedDeltaZ " << maxDZ << " numok " << numOk
                              << " mindz " << minDZ << " nodeZ[ix][0] " << z[ix][0] << " nodeZ[ix-1][0] "
                              << z[ix - 1][0] << " s[ix][0] " << s[ix][0] << " s[ix-1][0] " << s[ix - 1][0]
                              << std::endl;
                return;
            }
        }
    }
    interpolateFromSampleToModel(model_get("Time"), sampleT);
    TimesValid = true;
}

void VNS_Profile_Base::fireShot_FirstTwoColumnsV2(bool accurate)
{
    FirstColumnsOk = false;
    ShotSlowness = 1;
    const auto sampleT = sampleData("Time");
    fill(sampleT, kNoTime);
    float** z = sampleData("NodeZ")->m_data;
    float** s = sampleData("Slowness")->m_data;
    float** T = sampleT->m_data;
    const int32_t N = NumSampleZ;
    const double top = z[0][0];
    const double bottom = z[0][N - 1];
    const double below = static_cast<float>(z[0][0] - 0.0001f);
    const double above = static_cast<float>(z[0][N - 1] + 0.0001f);
    // Pulls the shot just inside column 0 so that two rows bracket it. For a column from 100 down
    // to 0, a shot at 100 moves to about 99.9999 and one at -50 to 0.001.
    ShotWorldZ = std::min(top + 0.001, std::max(bottom + 0.001, std::max(above, std::min(below, ShotWorldZ))));

    int32_t i = -1;
    // Elevation falls as the row index rises, so this finds the first row at or below the shot,
    // with r - 1 above it.
    for (int32_t r = 1; r < N; ++r)
        if (z[0][r] <= ShotWorldZ && ShotWorldZ <= z[0][r - 1]) {
            i = r;
            break;
        }
    if (i < 0) {
        std::cout << "VNS_Profile_Base::fireShot_FirstTwoColumnsV2 " << " minnodez " << bottom + 0.001
                  << " maxnodez " << top + 0.001 << " ShotWorldZ " << ShotWorldZ << std::endl;
        return;
    }
    ShotLowerRow = i;
    ShotUpperRow = i - 1;
    const float h = z[0][i - 1] - z[0][i];
    // Each weight is the distance to the opposite row: between rows at 100 and 90, a shot at 97
    // gives the lower row 0.3 and the upper row 0.7.
    ShotLowerWeight = (z[0][i - 1] - ShotWorldZ) / h;
    ShotUpperWeight = (ShotWorldZ - z[0][i]) / h;
    ShotSlowness = s[0][i] * ShotLowerWeight + s[0][i - 1] * ShotUpperWeight;

    const auto shotZ = static_cast<float>(ShotWorldZ);
    const auto shotS = static_cast<float>(ShotSlowness);
    // The two bracketing rows are timed over their partial distance with the slowness at the shot;
    // the rest of the column builds on them.
    T[0][i] = (shotZ - z[0][i]) * shotS;
    T[0][i - 1] = (z[0][i - 1] - shotZ) * shotS;
    // Times spread vertically away from the shot, using the mean slowness of each pair of rows.
    // Each row needs its neighbour nearer the shot first, hence one loop down and one up.
    for (int32_t r = i + 1; r < N; ++r)
        T[0][r] = T[0][r - 1] + (z[0][r - 1] - z[0][r]) * 0.5f * (s[0][r - 1] + s[0][r]);
    for (int32_t r = i - 2; r >= 0; --r)
        T[0][r] = T[0][r + 1] + (z[0][r] - z[0][r + 1]) * 0.5f * (s[0][r] + s[0][r + 1]);

    int32_t** back = BackRow->m_data;
    for (int32_t iz = 0; iz < N; ++iz) {
        float best = kNoTime;
        // Column 1 searches 8 rows each way with no limit on the vertical step, since rays close
        // to the shot can be steep.
        for (int32_t j = std::max(0, iz - 8); j <= std::min(iz + 8, N - 1); ++j) {
            const float dz = std::fabs(z[0][j] - z[1][iz]);
            const float t = candidate(z, s, T, 1, iz, j, dz, accurate, false);
            if (t < best) {
                best = t;
                back[1][iz] = j;
            }
        }
        T[1][iz] = best;
    }
    // Rejects unreached rows, which still hold kNoTime, as well as times too long to be so near
    // the shot.
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 0; r < N; ++r)
            if (T[c][r] > 10000) {
                // Met once per failing pick in a long run: a plain line, and the pick is skipped.
                std::cout << "VNS_Profile_Base::fireShot_FirstTwoColumnsV2 bad shot time" << std::endl;
                return;
            }
    FirstColumnsOk = true;
}

// Follows a fireShot that ended with TimesValid set, whose times and back-pointers it reads. The
// time and path start at row 0 of the last column whatever the elevation given, which affects only
// the receiver's position, its depth and the direct time.
void VNS_Profile_Base::setReceiver_Z(float receiverElevation)
{
    const int32_t M = MaxValidX;
    const int32_t N = NumSampleZ;
    float** z = sampleData("NodeZ")->m_data;
    float** T = sampleData("Time")->m_data;
    DirectTime = 0;
    ReceiverWorldZ = receiverElevation;
    if (UseDirectTime) {
        DirectVelocity = std::max(1200.0, DirectVelocity);
        const double h = static_cast<double>(receiverElevation) - ShotWorldZ;
        // Straight-line time in milliseconds: a distance of 3000 at velocity 5000 gives 600.
        DirectTime = std::sqrt(h * h + Length * Length) * 1000 / DirectVelocity;
    }
    const float elevation = receiverElevation < -99999 ? z[M][0] : receiverElevation;
    ReceiverWorldZ = std::max(static_cast<double>(z[M][N - 1] + 0.0001f),
                              std::min(static_cast<double>(z[M][0] - 0.0001f), static_cast<double>(elevation)));
    MaxPathDepth = 0;
    MaxPathRow = 0;
    ReceiverDepth = std::fabs(ReceiverWorldZ - data("Elevation")->m_data[M]);
    ReceiverTime = T[M][0];
    int32_t* pathRow = PathRow->m_data;
    double* pathZ = PathZ->m_data;
    pathRow[M] = 0;
    pathZ[M] = z[M][0];
    int32_t** back = BackRow->m_data;
    for (int32_t i = M - 1; i >= 1; --i) {
        // The row chosen in column i + 1 says which row of column i the ray came from. If
        // back[M][0] is 2, the path passes row 2 of column M - 1, and back[M - 1][2] gives the
        // next one.
        const int32_t row = back[i + 1][pathRow[i + 1]];
        // A back-pointer outside the sample rows ends the path before any array is read there.
        if (row < 0 || row >= N) {
            pathRow[i] = -999999;
            TimesValid = false;
            ReceiverTime = 999999;
            return;
        }
        pathRow[i] = row;
        pathZ[i] = z[i][row];
        MaxPathRow = std::max(MaxPathRow, row);
        MaxPathDepth = std::max(MaxPathDepth, static_cast<double>(z[i][0] - z[i][row]));
    }
    // Column 0 has no back-pointer; the path ends at the shot itself, which usually lies between
    // rows.
    pathZ[0] = ShotWorldZ;
}

// Solves on the model's node rows and writes the model's "Time" array. It sets neither ShotWorldZ,
// BackRow nor TimesValid.
void VNS_Profile_Base::fireShot_Kestrow(float shotElevation)
{
    float** z = model_get("NodeZ")->m_data;
    float** s = model_get("Slowness")->m_data;
    float** T = model_get("Time")->m_data;
    if (shotElevation < -99999)
        shotElevation = z[0][0];
    const int32_t columns = MaxValidX + 1;
    {
        Eikonal2DPropogatorVNS solver;
        solver.fireShot(z, s, T, ColumnSpacing, columns, NumNodeZ, shotElevation);
    }
    // Gathered into one string and printed at the end; bad times are reported but left in the
    // array.
    std::string report;
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < NumNodeZ; ++r) {
            if (std::isinf(T[c][r]))
                report += "VNS_Profile_Base::fireShot_Kestrow isinf \n";
            else if (std::isnan(T[c][r]))
                report += "VNS_Profile_Base::fireShot_Kestrow isnan \n";
        }
    if (!report.empty())
        std::cout << report << std::flush;
}

// Mirrors setReceiver_Z on node rows, taking the receiver time from the model's "Time" array.
void VNS_Profile_Base::setReceiver_Kestrow(float receiverElevation)
{
    const int32_t M = MaxValidX;
    const int32_t N = NumNodeZ;
    float** z = model_get("NodeZ")->m_data;
    float** T = model_get("Time")->m_data;
    DirectTime = 0;
    ReceiverWorldZ = receiverElevation;
    if (UseDirectTime) {
        DirectVelocity = std::max(1200.0, DirectVelocity);
        const double h = static_cast<double>(receiverElevation) - ShotWorldZ;
        DirectTime = std::sqrt(h * h + Length * Length) * 1000 / DirectVelocity;
    }
    const float elevation = receiverElevation < -99999 ? z[M][0] : receiverElevation;
    ReceiverWorldZ = std::max(static_cast<double>(z[M][N - 1] + 0.0001f),
                              std::min(static_cast<double>(z[M][0] - 0.0001f), static_cast<double>(elevation)));
    MaxPathDepth = 0;
    MaxPathRow = 0;
    ReceiverDepth = std::fabs(ReceiverWorldZ - data("Elevation")->m_data[M]);
    ReceiverTime = T[M][0];
    int32_t* pathRow = PathRow->m_data;
    double* pathZ = PathZ->m_data;
    pathRow[M] = 0;
    pathZ[M] = z[M][0];
    // BackRow holds sample rows of the last column-scheme run; the walk stops at the first row
    // that is not a model node row, before any model array is read there.
    int32_t** back = BackRow->m_data;
    for (int32_t i = M - 1; i >= 1; --i) {
        const int32_t row = back[i + 1][pathRow[i + 1]];
        // Stopping here keeps ReceiverTime and TimesValid, unlike setReceiver_Z, and the path
        // maxima then cover only the columns walked.
        if (row < 0 || row >= N)
            break;
        pathRow[i] = row;
        pathZ[i] = z[i][row];
        MaxPathRow = std::max(MaxPathRow, row);
        MaxPathDepth = std::max(MaxPathDepth, static_cast<double>(z[i][0] - z[i][row]));
    }
    pathZ[0] = ShotWorldZ;
}

void VNS_Profile_Base::generate_temp_paths(int)
{
    TempPaths.clear();
    if (!Valid)
        return;
    std::cout << "VNS_Profile_Base::generate_temp_paths 1 " << std::endl;
    float** z = sampleData("NodeZ")->m_data;
    float** s = sampleData("Slowness")->m_data;
    float** T = sampleData("Time")->m_data;
    // Keeps the number of paths below 40: a MaxValidX of 112 gives step 3 and 37 paths.
    const int32_t step = MaxValidX / 40 + 1;
    for (int32_t k = step; k < MaxValidX; k += step) {
        auto path = std::make_shared<VNS_Profile_Base_Path>();
        path->add(k, 0, k * ColumnSpacing, z[k][0]);
        int32_t v = 0;
        for (int32_t t = k - 1; t >= 1; --t) {
            double best = 1e20;
            int32_t bestRow = v;
            // Traces back from the times rather than from BackRow: of the rows within 3 of the
            // current one, it takes that with the smallest time plus travel onward to the current
            // point.
            for (int32_t r = std::max(0, v - 3); r <= std::min(NumSampleZ - 1, v + 3); ++r) {
                const double dz = static_cast<double>(z[t][r]) - z[t + 1][v];
                const double value =
                    T[t][r] + 0.5 * (s[t][r] + s[t + 1][v]) * std::sqrt(dz * dz + ColumnSpacing * ColumnSpacing);
                if (value < best) {
                    best = value;
                    bestRow = r;
                }
            }
            v = bestRow;
            path->add(t, v, t * ColumnSpacing, z[t][v]);
        }
        path->add(0, 0, 0, ShotWorldZ);
        TempPaths.push_back(path);
    }
    std::cout << "VNS_Profile_Base::generate_temp_paths 2" << std::endl;
}

// Compares the model's times with straight rays from the shot at a uniform slowness of 0.1, so the
// result is an error only for a model with that slowness. A node 300 across and 400 down expects
// 50; a computed 51 gives -1.
void VNS_Profile_Base::computeSimpleError()
{
    const auto error = model_get("Error");
    fill(error, 0);
    const auto nodeZ = model_get("NodeZ");
    const auto time = model_get("Time");
    for (int32_t c = 0; c <= MaxValidX; ++c)
        for (int32_t k = 0; k < NumNodeZ; ++k) {
            const double d = c * ColumnSpacing;
            const double h = ShotWorldZ - nodeZ->m_data[c][k];
            error->m_data[c][k] = static_cast<float>(0.1 * std::sqrt(d * d + h * h) - time->m_data[c][k]);
        }
}

// ---- self-test and placeholders ------------------------------------------------------------------

std::shared_ptr<VNS_Profile_Base> VNS_Profile_Base::createTestProfile(double spacing, int nodeCount, int subSample,
                                                                      double totalDepth, double ratio,
                                                                      double length)
{
    auto profile = std::make_shared<VNS_Profile_Base>(spacing, nodeCount, subSample);
    // Comes before model_get, because a long profile raises the capacity that sizes the array.
    profile->setEndPoints(0, 0, length, 0, spacing);
    const auto depths = Array_Float_1D::instance(static_cast<uint64_t>(profile->NumNodeZ));
    Tools_VNS::depth_flat(depths, ratio, totalDepth);
    // Only "NodeZ" is filled, with the same depths in each column and elevations negative
    // downwards; slowness is left to the caller.
    float** nodeZ = profile->model_get("NodeZ")->m_data;
    for (int32_t i = 0; i < profile->NumNodeZ; ++i) {
        const float depth = depths->m_data[i];
        std::cout << "VNS_Profile_Base::createTestProfile   " << "  z " << i << " depth " << depth << "\n";
        for (int32_t c = 0; c <= profile->MaxValidX; ++c)
            nodeZ[c][i] = -depth;
    }
    std::cout << std::flush;
    return profile;
}

void VNS_Profile_Base::fireShot_HTI(float)
{
    TimesValid = false;
}

void VNS_Profile_Base::applyHTiToSlowness() {}

} // namespace Velmora
