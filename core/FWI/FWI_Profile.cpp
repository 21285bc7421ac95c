/*
 * Simulates an acoustic wave through a vertical section of ground and turns the surface recording
 * into a gather. A build resamples a coarse profile of slowness and elevation onto a finer grid
 * with a buffer on all sides; synthetic can then replace the model with flat layers. Each step
 * reads the current pressure and its rate, writes the next ones, copies them back, damps the
 * buffer, clears the air and stores one surface sample per column. The arrays are shared by name
 * through maps that create them on demand, so a build must come first to set their size.
 */
#include "FWI/FWI_Profile.h"

#include "AANS/AANS_Profile.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {

constexpr const char* Source = "FWI/fwi_profile";

// The steps from the reset to time zero: propagation starts 0.1 s early.
int32_t stepsBeforeZero(float dt) { return -static_cast<int32_t>(0.1f / dt); }

} // namespace

FWI_Profile::FWI_Profile() = default;

// ---- named arrays ---------------------------------------------------------------------------------

std::shared_ptr<Array_Float_2D> FWI_Profile::array_f2d_get(const std::string& name)
{
    // Indexing the map inserts an empty entry for a new name, and the reference lets the next
    // lines fill it in place. The array gets the allocated size of that moment, which is why a
    // build that changes the allocation empties the maps.
    auto& array = m_arrays_f2d[name];
    if (!array)
        array = Array_Float_2D::instance(m_numNodesX_alloc, m_numNodesZ_alloc);
    return array;
}

std::shared_ptr<Array_Float_1D> FWI_Profile::array_f1d_get(const std::string& name)
{
    auto& array = m_arrays_f1d[name];
    if (!array)
        array = Array_Float_1D::instance(static_cast<uint64_t>(m_numNodesX_alloc));
    return array;
}

std::shared_ptr<Array_I32_1D> FWI_Profile::array_i1d_get(const std::string& name)
{
    auto& array = m_arrays_i1d[name];
    if (!array)
        array = Array_I32_1D::instance(static_cast<uint64_t>(m_numNodesX_alloc));
    return array;
}

// ---- building -------------------------------------------------------------------------------------

void FWI_Profile::buildProfile_AANS(const std::shared_ptr<AANS_Profile>& profile, int32_t refinement, int32_t buffer)
{
    // Cleared first, so that after any early return below wave_step does nothing instead of
    // running on a half-built grid.
    m_valid = false;
    m_profile = profile;
    m_refinement = refinement;
    // The lower limit of 10 also keeps the division by f - 1 in the taper weights away from zero.
    const int32_t f = std::clamp(buffer, 10, 100);
    if (!profile)
        return;
    const int32_t P = profile->NumColumnsUsed;
    const int32_t Q = profile->NodeCountZ;
    // The grid divides by both; a profile without columns or depth has no section.
    if (refinement < 1 || P < 1 || Q < 1 || !(profile->Size > 0)) {
        Errors::handle("Bad profile or refinement", __LINE__, Source);
        return;
    }
    const int32_t b = refinement;
    // Coarse nodes are kept and b - 1 new ones go between each pair: Q = 101 with b = 4 gives 401
    // rows, and a buffer of 20 makes that 441.
    m_numNodesZ_model = b * (Q - 1) + 1;
    m_numNodesX_model = b * (P - 1) + 1;
    m_numNodesX_withbuffer = m_numNodesX_model + 2 * f;
    m_numNodesZ_withbuffer = m_numNodesZ_model + 2 * f;

    // Arrays are reused while the new width is below the allocated one, which has 100 spare
    // columns: after a build 440 wide, 540 are allocated and widths up to 539 fit. The depth must
    // match exactly, as loops over whole columns run to m_numNodesZ_alloc.
    if (f != m_buffer || m_numNodesZ_withbuffer != m_numNodesZ_alloc || m_numNodesX_withbuffer >= m_numNodesX_alloc) {
        m_arrays_f2d.clear();
        m_arrays_f1d.clear();
        m_arrays_i1d.clear();
        m_buffer = f;
        m_numNodesZ_alloc = m_numNodesZ_withbuffer;
        m_numNodesX_alloc = m_numNodesX_withbuffer + 100;
        m_taperWeights = Array_Float_1D::instance(static_cast<uint64_t>(f));
        // Weights fall linearly from 1 beside the model to 0.85 at the outer edge; with f = 11,
        // entry 5 is 0.925. They act again at every step, so a wave fades gradually as it crosses
        // the buffer.
        for (int32_t i = 0; i < f; ++i)
            m_taperWeights->m_data[i] = 1.0f - 0.15f * static_cast<float>(i) / static_cast<float>(f - 1);
        m_sampleCapacity = 5000;
        m_seismic = Array_Float_2D::instance(m_numNodesX_alloc, m_sampleCapacity);
    }

    m_size = profile->Size / static_cast<float>(b);
    // The model's index limits are inclusive: f buffer nodes lie before the minimum and f after
    // the maximum.
    m_modelIndex_minx = f;
    m_modelIndex_minz = f;
    m_modelIndex_maxx = m_numNodesX_model + f - 1;
    m_modelIndex_maxz = m_numNodesZ_model + f - 1;
    // Row 0 lies f nodes above the profile's top, so row k is at m_maximumZ - k * m_size and row f
    // falls on the profile's own MaximumZ.
    m_maximumZ = static_cast<float>(f) * m_size + profile->MaximumZ;
    m_minimumZ = m_maximumZ - static_cast<float>(m_numNodesZ_alloc - 1) * m_size;

    std::cout << "FWI_Profile::buildProfile_AANS " << " MaximumZ " << m_maximumZ << " Size " << m_size << " buffer "
              << m_buffer << std::endl;
    std::cout << "FWI_Profile::buildProfile_AANS " << " numProX " << P << " m_numNodesX_model " << m_numNodesX_model
              << " m_numNodesX_withbuffer " << m_numNodesX_withbuffer << " Model_index_minx " << m_modelIndex_minx
              << " Model_index_maxx " << m_modelIndex_maxx << std::endl;
    std::cout << "FWI_Profile::buildProfile_AANS " << " numProZ " << Q << " m_numNodesZ_model " << m_numNodesZ_model
              << " m_numNodesZ_withbuffer " << m_numNodesZ_withbuffer << " Model_index_minz " << m_modelIndex_minz
              << " Model_index_maxz " << m_modelIndex_maxz << std::endl;

    auto velocity = array_f2d_get(FWI::Velocity);
    // On failure the method leaves m_valid false, so the grid cannot be stepped.
    if (!fillVelocity())
        return;
    extrapolateIntoBufferZone_f2d(velocity);

    auto elevation = array_f1d_get(FWI::Elevation);
    for (int32_t i = 0; i < m_numNodesX_model; ++i) {
        // Linear interpolation between coarse columns c and c + 1: with b = 4, node 6 has c = 1
        // and u = 0.5, halfway between columns 1 and 2.
        const int32_t c = i / b;
        const float u = static_cast<float>(i) / static_cast<float>(b) - static_cast<float>(c);
        elevation->m_data[i + f] = (1 - u) * profile->elevation(c) + u * profile->elevation(c + 1);
    }
    extrapolateIntoBufferZone_f1d(elevation);

    auto surface = array_i1d_get(FWI::ElevationIndex);
    // Rounds to the nearest row and goes one further down: an elevation 20.3 rows below the top
    // gives 20 + 1 = 21. setAir then clears rows 0 to 20 and row 21 is the first that keeps its
    // wave.
    for (int32_t x = 0; x < m_numNodesX_withbuffer; ++x)
        surface->m_data[x] = static_cast<int32_t>((m_maximumZ - elevation->m_data[x]) / m_size + 0.5f) + 1;

    m_valid = true;
    // Must follow the sizing above, since it fetches the wave arrays at the allocated size; it
    // also removes what an earlier run left in reused arrays.
    wave_reset();
}

// Fills the model part of the velocity array and returns false when no node has a usable slowness.
// It works in three passes: interpolate and mark the bad nodes, repair them within their column,
// then fill columns that had nothing usable. The buffer is left to the caller.
bool FWI_Profile::fillVelocity()
{
    auto velocity = array_f2d_get(FWI::Velocity);
    const int32_t b = m_refinement;
    const int32_t f = m_buffer;
    int64_t bad = 0;
    bool anyGood = false;
    std::vector<char> good(static_cast<size_t>(m_numNodesZ_model));
    for (int32_t i = 0; i < m_numNodesX_model; ++i) {
        const int32_t c = i / b;
        const float u = static_cast<float>(i) / static_cast<float>(b) - static_cast<float>(c);
        float* column = velocity->m_data[i + f] + f;
        for (int32_t k = 0; k < m_numNodesZ_model; ++k) {
            const int32_t r = k / b;
            const float v = static_cast<float>(k) / static_cast<float>(b) - static_cast<float>(r);
            // The bilinear mix is taken on slowness and inverted afterwards, which differs from
            // mixing velocities: halfway between 0.5 and 0.25 the slowness is 0.375 and the
            // velocity about 2667, not 3000.
            const float s = (1 - u) * (1 - v) * m_profile->slowness(c, r) + u * (1 - v) * m_profile->slowness(c + 1, r)
                + u * v * m_profile->slowness(c + 1, r + 1) + (1 - u) * v * m_profile->slowness(c, r + 1);
            // The comparison rejects NaN as well as zero and negative values; the last test
            // rejects a positive slowness so small that the quotient overflows.
            good[size_t(k)] = s > 0 && std::isfinite(s) && std::isfinite(1000 / s);
            column[k] = good[size_t(k)] ? 1000 / s : 0;
        }
        // A node without a usable slowness would give an infinite or negative velocity: it takes
        // the nearest usable node above it in its column, or below it when there is none above.
        int32_t above = -1;
        for (int32_t k = 0; k < m_numNodesZ_model; ++k) {
            // Repaired nodes stay marked as bad, so values are copied from nodes with a slowness
            // of their own.
            if (good[size_t(k)]) {
                above = k;
                continue;
            }
            ++bad;
            if (above >= 0) {
                column[k] = column[above];
                continue;
            }
            int32_t below = k + 1;
            while (below < m_numNodesZ_model && !good[size_t(below)])
                ++below;
            if (below < m_numNodesZ_model)
                column[k] = column[below];
        }
        anyGood = anyGood || above >= 0;
    }
    if (bad > 0)
        Errors::handle("Slowness not positive at " + std::to_string(bad) + " model nodes", __LINE__, Source);
    if (!anyGood)
        return false;
    // A column without any usable node takes its nearest neighbour's.
    for (int32_t i = 0; i < m_numNodesX_model; ++i) {
        float* column = velocity->m_data[i + f] + f;
        // Row 0 is enough to judge the column: one usable node anywhere has already filled every
        // row, so zero here means the whole column is empty.
        if (column[0] > 0)
            continue;
        for (int32_t d = 1; d < m_numNodesX_model; ++d) {
            // The left side wins at equal distance, and a column filled earlier in this loop
            // counts as a source. With columns 3 to 5 empty and 2 and 6 usable, all three end up
            // with column 2's values.
            const int32_t from = i - d >= 0 && velocity->m_data[i - d + f][f] > 0 ? i - d
                : (i + d < m_numNodesX_model && velocity->m_data[i + d + f][f] > 0 ? i + d : -1);
            if (from >= 0) {
                std::copy_n(velocity->m_data[from + f] + f, m_numNodesZ_model, column);
                break;
            }
        }
    }
    // The values were written directly through m_data, so the stale mark has to be set by hand.
    velocity->m_rangeStale = true;
    return true;
}

// Replaces the model by flat layers on the grid of an earlier build, whose spacing and allocation
// it needs. There must be at least as many velocities as thicknesses; extra velocities are
// ignored.
void FWI_Profile::synthetic(const std::vector<double>& thicknesses, const std::vector<double>& velocities)
{
    if (thicknesses.empty() || velocities.size() < thicknesses.size() || m_numNodesX_alloc < 1 || !(m_size > 0)) {
        Errors::handle("Bad layers or no profile", __LINE__, Source);
        return;
    }
    auto elevation = array_f1d_get(FWI::Elevation);
    auto surface = array_i1d_get(FWI::ElevationIndex);
    for (int32_t x = 0; x < m_numNodesX_alloc; ++x) {
        // This is the elevation of row m_buffer, so the flat surface lies at the top of the model.
        elevation->m_data[x] = m_maximumZ - static_cast<float>(m_buffer) * m_size;
        surface->m_data[x] = m_buffer;
    }
    auto velocity = array_f2d_get(FWI::Velocity);
    // Gives the rows above the surface the first layer's velocity, as the layers below start at
    // row m_buffer.
    velocity->clear(static_cast<float>(velocities[0]));
    const size_t N = thicknesses.size();
    int32_t z = m_buffer;
    // z is captured by reference and carries on from one layer to the next, and its bound stops
    // layers that go deeper than the grid.
    auto fillRows = [&](int32_t rows, double value) {
        for (int32_t n = 0; n < rows && z < m_numNodesZ_alloc; ++n, ++z)
            for (int32_t x = 0; x < m_numNodesX_alloc; ++x)
                velocity->m_data[x][z] = static_cast<float>(value);
    };
    // Thicknesses are cut to whole rows: 25 at a spacing of 10 fills 2 rows. The last layer is
    // left out because it runs to the bottom whatever its thickness.
    for (size_t k = 0; k + 1 < N; ++k)
        fillRows(static_cast<int32_t>(thicknesses[k] / m_size), velocities[k]);
    fillRows(std::numeric_limits<int32_t>::max(), velocities[N - 1]);
    velocity->m_rangeStale = true;
    m_currentSampleIndex = stepsBeforeZero(m_dt);
    m_currentTime = static_cast<float>(m_currentSampleIndex) * m_dt;
}

// ---- buffers ----------------------------------------------------------------------------------------

void FWI_Profile::extrapolate_f2d(const std::shared_ptr<Array_Float_2D>& array, int32_t x, int32_t z, int32_t sx, int32_t sz)
{
    // Read once before the loop: the model's edge value is repeated unchanged through the m_buffer
    // nodes beyond it.
    const float value = array->get(x, z);
    for (int32_t n = 1; n <= m_buffer; ++n)
        array->put(x + n * sx, z + n * sz, value);
}

void FWI_Profile::forEachBufferRun(const std::function<void(int32_t x, int32_t z, int32_t sx, int32_t sz)>& run) const
{
    // Columns first, above and below the model; then whole rows sideways, which fills the corners.
    for (int32_t x = m_modelIndex_minx; x <= m_modelIndex_maxx; ++x) {
        run(x, m_modelIndex_minz, 0, -1);
        run(x, m_modelIndex_maxz, 0, 1);
    }
    // The order matters for extrapolation: these runs start from the edge columns at every row,
    // including the buffer rows that the first loop has just filled. A build keeps
    // m_numNodesZ_alloc equal to the depth with buffer.
    for (int32_t z = 0; z < m_numNodesZ_alloc; ++z) {
        run(m_modelIndex_minx, z, -1, 0);
        run(m_modelIndex_maxx, z, 1, 0);
    }
}

void FWI_Profile::extrapolateIntoBufferZone_f2d(const std::shared_ptr<Array_Float_2D>& array)
{
    forEachBufferRun([&](int32_t x, int32_t z, int32_t sx, int32_t sz) { extrapolate_f2d(array, x, z, sx, sz); });
}

void FWI_Profile::extrapolateIntoBufferZone_f1d(const std::shared_ptr<Array_Float_1D>& array)
{
    const float left = array->get(static_cast<uint64_t>(m_modelIndex_minx));
    const float right = array->get(static_cast<uint64_t>(m_modelIndex_maxx));
    for (int32_t n = 1; n <= m_buffer; ++n) {
        array->put(static_cast<uint64_t>(m_modelIndex_minx - n), left);
        array->put(static_cast<uint64_t>(m_modelIndex_maxx + n), right);
    }
}

void FWI_Profile::extrapolateIntoBufferZone_i1d(const std::shared_ptr<Array_I32_1D>& array)
{
    const auto length = static_cast<int64_t>(array->length());
    // An edge index outside the array reads as 0, and the writes below skip such positions, so a
    // short array is filled as far as it goes.
    auto at = [&](int64_t i) -> int32_t { return i >= 0 && i < length ? array->m_data[i] : 0; };
    const int32_t left = at(m_modelIndex_minx);
    const int32_t right = at(m_modelIndex_maxx);
    for (int32_t n = 1; n <= m_buffer; ++n) {
        if (const int64_t i = m_modelIndex_minx - n; i >= 0 && i < length)
            array->m_data[i] = left;
        if (const int64_t i = m_modelIndex_maxx + n; i >= 0 && i < length)
            array->m_data[i] = right;
    }
}

// Damps one run outwards from the edge node (x, z), which itself is not touched. Step n takes
// weight n - 1, so the first buffer node is multiplied by 1 and the last by 0.85. A node outside
// the array is reported and the run goes on.
void FWI_Profile::applyTaper(const std::shared_ptr<Array_Float_2D>& array, int32_t x, int32_t z, int32_t sx, int32_t sz)
{
    const float* w = m_taperWeights->m_data;
    for (int32_t n = 1; n <= m_buffer; ++n) {
        const int32_t i = x + n * sx;
        const int32_t k = z + n * sz;
        if (i >= 0 && k >= 0 && i < array->m_length1 && k < array->m_length2)
            array->m_data[i][k] *= w[n - 1];
        else
            Errors::handle("Bad index", __LINE__, Source);
    }
}

void FWI_Profile::applyTaper(const std::shared_ptr<Array_Float_2D>& array)
{
    // The runs never cross (the runs up and down stay in the model's columns, the sideways ones
    // outside them), so every buffer node is multiplied once, by the weight of its distance from
    // the model: when all runs fit the array, whole stretches are multiplied at once instead.
    const int32_t f = m_buffer;
    // Tests the extreme indices once, so that the direct loops need no check per node; otherwise
    // the slower runs handle and report what lies outside.
    const bool fits = f >= 0 && m_modelIndex_minx - f >= 0 && m_modelIndex_maxx + f < array->m_length1 &&
        m_modelIndex_minz - f >= 0 && m_modelIndex_maxz + f < array->m_length2 &&
        m_numNodesZ_alloc <= array->m_length2 && m_taperWeights && m_taperWeights->length() >= uint64_t(f);
    if (!fits) {
        forEachBufferRun([&](int32_t x, int32_t z, int32_t sx, int32_t sz) { applyTaper(array, x, z, sx, sz); });
        array->m_rangeStale = true;
        return;
    }
    const float* w = m_taperWeights->m_data;
    float** a = array->m_data;
    for (int32_t x = m_modelIndex_minx; x <= m_modelIndex_maxx; ++x) {
        float* column = a[x];
        for (int32_t n = 1; n <= f; ++n) {
            column[m_modelIndex_minz - n] *= w[n - 1];
            column[m_modelIndex_maxz + n] *= w[n - 1];
        }
    }
    const int32_t rows = m_numNodesZ_alloc;
    for (int32_t n = 1; n <= f; ++n) {
        // The weight depends on the column alone, so a corner node is damped by its sideways
        // distance and not a second time for its height.
        const float weight = w[n - 1];
        float* left = a[m_modelIndex_minx - n];
        float* right = a[m_modelIndex_maxx + n];
        for (int32_t z = 0; z < rows; ++z) {
            left[z] *= weight;
            right[z] *= weight;
        }
    }
    array->m_rangeStale = true;
}

// Zeroes each column above its surface row: top = 21 clears rows 0 to 20 and keeps row 21. The
// spare allocated columns are not touched, and a surface index of 0 or less clears nothing.
void FWI_Profile::setAir(const std::shared_ptr<Array_Float_2D>& array)
{
    auto surface = array_i1d_get(FWI::ElevationIndex);
    const int32_t columns = std::min(m_numNodesX_withbuffer, array->m_length1);
    bool outside = false;
    for (int32_t x = 0; x < columns; ++x) {
        const int32_t top = surface->m_data[x];
        outside = outside || top > array->m_length2;
        if (top > 0)
            std::fill_n(array->m_data[x], std::min(top, array->m_length2), 0.0f);
    }
    // Once per call: a surface below the grid is one fault, not one per node.
    if (outside)
        Errors::handle("Bad index", __LINE__, Source);
    array->m_rangeStale = true;
}

// Smooths along depth within each column, with weights 1/4, 1/2, 1/4: a lone value of 4 becomes 1,
// 2, 1. The first and last rows keep their values, having one neighbour each.
void FWI_Profile::filter_time_threepoint(const std::shared_ptr<Array_Float_2D>& array)
{
    const int32_t Z = array->m_length2;
    const int32_t columns = std::min(m_numNodesX_withbuffer, array->m_length1);
    std::vector<float> c(static_cast<size_t>(Z));
    for (int32_t x = 0; x < columns; ++x) {
        float* row = array->m_data[x];
        // The copy keeps the unsmoothed values; without it each row would read the already
        // smoothed row above.
        std::copy_n(row, Z, c.data());
        for (int32_t z = 1; z < Z - 1; ++z)
            row[z] = 0.25f * c[size_t(z - 1)] + 0.5f * c[size_t(z)] + 0.25f * c[size_t(z + 1)];
    }
    array->m_rangeStale = true;
}

// ---- propagation ------------------------------------------------------------------------------------

void FWI_Profile::wave_reset()
{
    // The index starts negative so that the source can build up before time zero: a step of 0.003
    // gives -33, a time of about -0.099 s.
    m_currentSampleIndex = stepsBeforeZero(m_dt);
    m_currentTime = static_cast<float>(m_currentSampleIndex) * m_dt;
    if (m_numNodesX_alloc < 1)
        return;
    for (const std::string* name : {&FWI::Waveform_p_zero, &FWI::Waveform_p_plus, &FWI::Waveform_q_minus, &FWI::Waveform_q_plus})
        array_f2d_get(*name)->clear(0);
    if (m_seismic)
        m_seismic->clear(0);
}

// Gives a row that is in the grid for any column: a column outside the index array counts as row
// 0, and an index above or below the grid is moved to the nearest row.
int32_t FWI_Profile::surfaceIndex(const std::shared_ptr<Array_I32_1D>& index, int32_t x) const
{
    const int32_t z = x >= 0 && static_cast<uint64_t>(x) < index->length() ? index->m_data[x] : 0;
    return std::clamp(z, 0, m_numNodesZ_alloc - 1);
}

namespace {

// The arrays' own clip, written without branches so that it runs over several cells at once: the
// same values (NaN stays NaN, as neither comparison holds for it).
void clipCells(Array_Float_2D& array, float lo, float hi)
{
    for (int32_t i = 0; i < array.m_length1; ++i) {
        float* row = array.m_data[i];
        for (int32_t j = 0; j < array.m_length2; ++j) {
            float v = row[j];
            v = v < lo ? lo : v;
            v = v > hi ? hi : v;
            row[j] = v;
        }
    }
}

} // namespace

// Advances the wave by one time step, and does nothing until a build has succeeded. The p arrays
// hold the pressure and the q arrays its rate of change; pPlus and qPlus receive the new values,
// which are then copied to p and qMinus for the next step.
void FWI_Profile::wave_step()
{
    if (!m_valid)
        return;
    auto v = array_f2d_get(FWI::Velocity);
    auto p = array_f2d_get(FWI::Waveform_p_zero);
    auto pPlus = array_f2d_get(FWI::Waveform_p_plus);
    auto qMinus = array_f2d_get(FWI::Waveform_q_minus);
    auto qPlus = array_f2d_get(FWI::Waveform_q_plus);
    auto surface = array_i1d_get(FWI::ElevationIndex);

    // Bounds the fields before they are used, so that growing values cannot run off to infinity.
    // It comes before the source is placed, whose peak of 100 is within the limit for p.
    clipCells(*qPlus, -2000, 2000);
    clipCells(*qMinus, -2000, 2000);
    clipCells(*pPlus, -200, 200);
    clipCells(*p, -200, 200);

    const float dt = m_dt;
    const float t = static_cast<float>(m_currentSampleIndex) * dt;
    m_currentTime = t;
    const float w = 6.28318f * m_frequency;
    // With a = (w t)^2 the source is a Ricker wavelet: 100 at time zero, zero where a = 2,
    // negative beyond that and fading out on both sides.
    const float a = w * w * t * t;
    // The source replaces the pressure at its node, the surface row of the model's left column,
    // rather than adding to it.
    p->put(m_modelIndex_minx, surfaceIndex(surface, m_modelIndex_minx), std::exp(-0.25f * a) * 100.0f * (1.0f - 0.5f * a));

    const int32_t X = m_numNodesX_withbuffer;
    const int32_t Z = m_numNodesZ_withbuffer;
    const float h2 = m_size * m_size;
    // Fourth-order weights of the second derivative, 4/3 and -1/12, with -5/2 at the centre for
    // each direction, hence -5 below. They cancel on a constant field: 4 * 4/3 - 4 * 1/12 - 5 = 0.
    const float c1 = 1.3333334f;
    const float c2 = -0.083333336f;
    float** P = p->m_data;
    // The stencil reaches two nodes each way, so the outer two columns and rows are not computed.
    for (int32_t x = 2; x <= X - 3; ++x) {
        // Five arrays, no two rows shared: said to the compiler, so that it works on several
        // nodes at once (each node's operations stay as written, so the values do not change).
        const float* __restrict pm2 = P[x - 2];
        const float* __restrict pm1 = P[x - 1];
        const float* __restrict p0 = P[x];
        const float* __restrict pp1 = P[x + 1];
        const float* __restrict pp2 = P[x + 2];
        const float* __restrict vel = v->m_data[x];
        const float* __restrict qm = qMinus->m_data[x];
        float* __restrict qp = qPlus->m_data[x];
        float* __restrict pn = pPlus->m_data[x];
        for (int32_t z = 2; z <= Z - 3; ++z) {
            const float L = c1 * (pm1[z] + pp1[z] + p0[z - 1] + p0[z + 1]) + c2 * (pm2[z] + pp2[z] + p0[z - 2] + p0[z + 2])
                - 5.0f * p0[z];
            // The rate is updated first and the pressure then uses the new rate, not the old one;
            // exchanging the two would change the time scheme and its stability.
            qp[z] = qm[z] + (L / h2) * vel[z] * vel[z] * dt;
            pn[z] = p0[z] + qp[z] * dt;
        }
    }
    pPlus->m_rangeStale = true;
    qPlus->m_rangeStale = true;

    p->copy_from(pPlus);
    qMinus->copy_from(qPlus);
    // The two arrays that the next step reads are the ones damped.
    applyTaper(p);
    applyTaper(qMinus);
    for (const auto& array : {qPlus, qMinus, pPlus, p})
        setAir(array);
    // Smoothing follows the clearing of the air, so the row just above the surface ends with a
    // quarter of the surface row's value until the next clearing.
    for (const auto& array : {qPlus, qMinus, pPlus, p})
        filter_time_threepoint(array);
    // Comes after damping and smoothing, so the recording holds the finished pressure, and before
    // the increment, so the sample gets the index of the time used for the source.
    updateSeismic();
    ++m_currentSampleIndex;
}

// Stores the surface pressure of each column at the current index. Steps before time zero are not
// recorded, and neither are those past the capacity, though the wave itself goes on.
void FWI_Profile::updateSeismic()
{
    if (!m_seismic || m_currentSampleIndex < 0 || m_currentSampleIndex >= m_sampleCapacity)
        return;
    auto p = array_f2d_get(FWI::Waveform_p_zero);
    auto surface = array_i1d_get(FWI::ElevationIndex);
    const int32_t columns = std::min(m_numNodesX_withbuffer, m_seismic->m_length1);
    for (int32_t x = 0; x < columns; ++x)
        m_seismic->m_data[x][m_currentSampleIndex] = p->m_data[x][surfaceIndex(surface, x)];
    m_seismic->m_rangeStale = true;
}

// Runs whole steps from wherever the wave stands; a duration of 1 with a step of 0.003 makes 333.
// After a reset the first 0.1 s is spent before time zero, so the recording is that much shorter
// than the duration.
void FWI_Profile::wave_propagate(float duration)
{
    if (!(m_dt > 0)) {
        Errors::handle("Time step not positive", __LINE__, Source);
        return;
    }
    ElapsedTimer& timer = ElapsedTimer::singleton();
    timer.m_start = ElapsedTimer::now();
    const auto steps = static_cast<int64_t>(duration / m_dt);
    for (int64_t i = 0; i < steps; ++i)
        wave_step();
    timer.milli("FWI_Profile::wave_propagate");
}

// Picks every skipX-th model column and every skipT-th sample of the recording as traces. The
// gather comes back without traces when there is no recording or at most five samples would
// remain.
std::shared_ptr<Gather> FWI_Profile::gather(double /*first*/, double spacing, float intervalMs)
{
    auto g = Gather::instance();
    if (m_currentSampleIndex <= 20 || !m_seismic || !(m_dt > 0) || !(m_size > 0))
        return g;
    const int32_t offsetSlot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    // Rounds to whole steps, at least one: 2.2 ms with a step of 0.0005 s gives 4. The interval
    // stored in the traces is then recomputed from that count as 2 ms, so it matches the samples
    // and not the request.
    const int32_t skipT = std::max(1, static_cast<int32_t>(intervalMs * 0.001f / m_dt + 0.5f));
    // Whole division keeps the last index read, (n - 1) * skipT, inside the recorded samples.
    const int32_t n = std::min(m_currentSampleIndex, m_sampleCapacity) / skipT;
    if (n <= 5)
        return g;
    const int32_t skipX = std::max(1, static_cast<int32_t>(0.5 + spacing / m_size));
    const float digi = static_cast<float>(skipT) * 1000.0f * m_dt;
    float minimum = 0;
    float maximum = 0;
    std::vector<float> samples(static_cast<size_t>(n));
    // Buffer columns are left out, and offsets count from the model's left column, where the
    // source sits.
    for (int32_t x = 0; x < m_numNodesX_model && x + m_buffer < m_seismic->m_length1; x += skipX) {
        const float* recording = m_seismic->m_data[x + m_buffer];
        for (int32_t k = 0; k < n; ++k) {
            samples[size_t(k)] = recording[k * skipT];
            minimum = std::min(minimum, samples[size_t(k)]);
            maximum = std::max(maximum, samples[size_t(k)]);
        }
        auto trace = g->appendTrace();
        trace->putHeader_Double(offsetSlot, static_cast<double>(x) * m_size);
        trace->insertArray(samples.size(), samples.data(), true);
        trace->m_initialTime0 = 0;
        trace->m_sampleInterval = digi;
    }
    std::cout << "FWI_Profile::gather " << " CurrentSampleIndex " << m_currentSampleIndex << " skip_x " << skipX
              << " skip_t " << skipT << " digi " << digi << " sampleCount " << n << " minv " << minimum << " maxv "
              << maximum << std::endl;
    return g;
}

} // namespace Velmora
