#include "Elastic/Elastic2D_Thread.h"

#include <algorithm>
#include <bit>

namespace Velmora {

// Phases, in the order their waits separate them.
namespace {
constexpr int32_t Sweep = 0;
constexpr int32_t Ends = 1;
constexpr int32_t Taper = 2;
}

// What each pass of column i needs decides its phase. Within the block the sweep keeps each
// column far enough behind the one whose velocities it updates; across the block's ends:
// - pass 3 of the first column reads vz of the left neighbour after its pass 2, and pass 4 of
//   the last column vx of the right neighbour after its pass 2 and before its pass 5, which
//   the right neighbour therefore makes on its first column only in step3;
// - the stresses of the first and last columns are read by the neighbours' pass 2, and read
//   the neighbours' velocities after theirs;
// - the taper of vx on the first column and of vz on the last comes after the neighbours'
//   passes have read them.

int32_t Elastic2D_Thread::phaseSurfaceTemp(int32_t i) const
{
    return i == m_first ? Ends : Sweep;
}

int32_t Elastic2D_Thread::phaseSurfaceVz(int32_t i) const
{
    return i == m_end - 1 ? Ends : Sweep;
}

int32_t Elastic2D_Thread::phaseSurfaceVx(int32_t i) const
{
    if (i == m_first)
        return Taper;
    return i == m_end - 1 ? Ends : Sweep;
}

int32_t Elastic2D_Thread::phaseStresses(int32_t i) const
{
    return i == m_first || i == m_end - 1 ? Ends : Sweep;
}

int32_t Elastic2D_Thread::phaseTaperVx(int32_t i) const
{
    return i == m_first ? Taper : std::max(phaseStresses(i - 1), phaseStresses(i));
}

int32_t Elastic2D_Thread::phaseTaperVz(int32_t i) const
{
    return i == m_end - 1 ? Taper : std::max(phaseStresses(i), phaseStresses(i + 1));
}

void Elastic2D_Thread::step1()
{
    const int32_t a = m_first;
    for (int32_t k = a; k < m_end; ++k) {
        velocities(k);
        if (phaseSurfaceTemp(k) == Sweep)
            surfaceTemp(k);
        if (k - 1 >= a) {
            const int32_t i = k - 1;
            if (phaseSurfaceVz(i) == Sweep)
                surfaceVz(i);
            if (phaseSurfaceVx(i) == Sweep)
                surfaceVx(i);
            if (phaseStresses(i) == Sweep)
                stresses(i);
            if (phaseTaperVx(i) == Sweep)
                taperVx(i);
        }
        if (k - 2 >= a && phaseTaperVz(k - 2) == Sweep)
            taperVz(k - 2);
    }
}

void Elastic2D_Thread::step2()
{
    m_record_bad = false;
    if (m_record_sample >= 0) {
        record(m_record_begin, m_record_end, false);
        for (const auto& [from, to] : m_record_spare)
            for (int32_t k = from; k < to; ++k) {
                const Elastic2D_RecordEntry& e = m_record[k];
                if (e.column != 0 && e.column != m_nx - 1)
                    m_record_bad = !e.write(uint64_t(m_record_sample)) || m_record_bad;
            }
    }
    edgePhase(Ends);
}

void Elastic2D_Thread::step3()
{
    edgePhase(Taper);
    if (m_left_edge)
        taperEdge(0);
    if (m_right_edge && m_nx > 1)
        taperEdge(m_nx - 1);
    look();
    if (m_record_sample < 0)
        return;
    // Every pass of this step on these columns is done: this worker made the last of them.
    record(m_record_begin, m_record_end, true);
    if (m_left_edge)
        recordColumn(0);
    if (m_right_edge && m_nx > 1)
        recordColumn(m_nx - 1);
}

void Elastic2D_Thread::recordColumn(int32_t column)
{
    const auto byColumn = [](const Elastic2D_RecordEntry& e, int32_t c) { return e.column < c; };
    const Elastic2D_RecordEntry* end = m_record + m_record_count;
    for (const Elastic2D_RecordEntry* e = std::lower_bound(m_record, end, column, byColumn); e < end && e->column == column; ++e)
        m_record_bad = !e->write(uint64_t(m_record_sample)) || m_record_bad;
}

bool Elastic2D_Thread::changesAfterSweep(int32_t i) const
{
    // The phases of the passes name only these columns for step2 and step3.
    return i == m_first || i == m_first + 1 || i == m_end - 2 || i == m_end - 1;
}

void Elastic2D_Thread::record(int32_t from, int32_t to, bool afterSweep)
{
    for (int32_t k = from; k < to; ++k) {
        const Elastic2D_RecordEntry& e = m_record[k];
        const bool late = changesAfterSweep(e.column);
        if (late == afterSweep)
            m_record_bad = !e.write(uint64_t(m_record_sample)) || m_record_bad;
    }
}

bool Elastic2D_Thread::resting(int32_t i) const
{
    const uint64_t negativeZero = std::bit_cast<uint64_t>(-0.0);
    for (double** field : {m_vx, m_vz, m_txx, m_txz})
        for (int32_t j = 0; j < m_nz; ++j)
            if (std::bit_cast<uint64_t>(field[i][j]) != 0)
                return false;
    for (int32_t j = 0; j < m_nz; ++j)
        if (std::bit_cast<uint64_t>(m_tzz[i][j]) != (j == m_surface ? negativeZero : 0))
            return false;
    return true;
}

void Elastic2D_Thread::look()
{
    m_reached_first = m_nx;
    m_reached_last = 0;
    if (!m_stable)
        return;
    const auto lookAt = [this](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i)
            if (!m_stable[i] || !resting(i)) {
                m_reached_first = std::min(m_reached_first, i);
                m_reached_last = std::max(m_reached_last, i);
            }
    };
    lookAt(m_first, std::min(m_end, m_look_before));
    lookAt(std::max(m_first, m_look_after), m_end);
}

void Elastic2D_Thread::edgePhase(int32_t phase)
{
    const int32_t a = m_first;
    const int32_t b = m_end;
    // Only these columns have passes after the sweep; each once, left to right.
    int32_t columns[4];
    int32_t n = 0;
    for (int32_t i : {a, a + 1, b - 2, b - 1})
        if (i >= a && i < b && (n == 0 || i > columns[n - 1]))
            columns[n++] = i;
    const auto run = [&](int32_t (Elastic2D_Thread::*phaseOf)(int32_t) const, void (Elastic2D_Thread::*pass)(int32_t)) {
        for (int32_t k = 0; k < n; ++k)
            if ((this->*phaseOf)(columns[k]) == phase)
                (this->*pass)(columns[k]);
    };
    // Pass 5 after pass 4 of its column, the taper after the passes that read the column.
    run(&Elastic2D_Thread::phaseSurfaceTemp, &Elastic2D_Thread::surfaceTemp);
    run(&Elastic2D_Thread::phaseSurfaceVz, &Elastic2D_Thread::surfaceVz);
    run(&Elastic2D_Thread::phaseSurfaceVx, &Elastic2D_Thread::surfaceVx);
    run(&Elastic2D_Thread::phaseStresses, &Elastic2D_Thread::stresses);
    run(&Elastic2D_Thread::phaseTaperVx, &Elastic2D_Thread::taperVx);
    run(&Elastic2D_Thread::phaseTaperVz, &Elastic2D_Thread::taperVz);
}

void Elastic2D_Thread::velocities(int32_t i)
{
    const int32_t s = m_surface;
    double* vx = m_vx[i];
    double* vz = m_vz[i];
    const double* b = m_invrho[i];
    const double* txx = m_txx[i];
    const double* txxLeft = m_txx[i - 1];
    const double* tzz = m_tzz[i];
    const double* txz = m_txz[i];
    const double* txzRight = m_txz[i + 1];
    for (int32_t j = s + 1; j < m_nz - 1; ++j)
        vx[j] += b[j] * (txx[j] - txxLeft[j]) + b[j] * (txz[j] - txz[j - 1]);
    for (int32_t j = s; j < m_nz - 1; ++j)
        vz[j] += b[j] * (tzz[j + 1] - tzz[j]) + b[j] * (txzRight[j] - txz[j]);
}

void Elastic2D_Thread::surfaceTemp(int32_t i)
{
    const int32_t s = m_surface;
    m_temp[i][s] = m_vx[i][s + 1] + m_vz[i][s] + m_vz[i - 1][s];
}

void Elastic2D_Thread::surfaceVz(int32_t i)
{
    const int32_t s = m_surface;
    const double lm = m_lm[i][s];
    const double r = lm / (2.0 * m_mu[i][s] + lm);
    m_vz[i][s - 1] = m_vz[i][s + 1] + r * ((m_vx[i + 1][s] - m_vx[i][s]) + (m_vx[i + 1][s + 1] - m_vx[i][s + 1]));
}

void Elastic2D_Thread::surfaceVx(int32_t i)
{
    const int32_t s = m_surface;
    m_vx[i][s] = m_temp[i][s];
}

void Elastic2D_Thread::stresses(int32_t i)
{
    const int32_t s = m_surface;
    const double c = m_c;
    const double* vx = m_vx[i];
    const double* vxRight = m_vx[i + 1];
    const double* vz = m_vz[i];
    const double* vzLeft = m_vz[i - 1];
    const double* lm = m_lm[i];
    const double* mu = m_mu[i];
    double* txx = m_txx[i];
    double* tzz = m_tzz[i];
    double* txz = m_txz[i];
    // The free surface below replaces txx and tzz of the surface row, so their update is not
    // made: the passes before read no velocities of the surface row here.
    for (int32_t j = s + 1; j < m_nz - 1; ++j) {
        const double p = lm[j] + 2.0 * mu[j];
        const double a = vxRight[j] - vx[j];
        const double e = vz[j] - vz[j - 1];
        txx[j] += c * p * a + c * lm[j] * e;
        tzz[j] += c * lm[j] * a + c * p * e;
    }
    for (int32_t j = s + 1; j < m_nz - 1; ++j)
        txz[j] += c * mu[j] * (vx[j + 1] - vx[j]) + c * mu[j] * (vz[j] - vzLeft[j]);
    txx[s] = 0;
    txz[s] = 0;
    tzz[s] = -tzz[s + 1];
    // Nothing reads this column's stresses again in this step.
    taperRows(txx, i);
    taperRows(tzz, i);
    taperRows(txz, i);
}

void Elastic2D_Thread::taperRows(double* field, int32_t i)
{
    const double* taper = m_taper[i];
    const auto [from, to] = m_taper_ones ? (*m_taper_ones)[size_t(i)] : std::pair<int32_t, int32_t>{0, 0};
    for (int32_t j = 0; j < from; ++j)
        field[j] *= taper[j];
    for (int32_t j = to; j < m_nz; ++j)
        field[j] *= taper[j];
}

void Elastic2D_Thread::taperVx(int32_t i)
{
    double* vx = m_vx[i];
    taperRows(vx, i);
    double* sum = m_sum_vx[i];
    for (int32_t j = 0; j < m_nz; ++j)
        sum[j] += vx[j];
}

void Elastic2D_Thread::taperVz(int32_t i)
{
    double* vz = m_vz[i];
    taperRows(vz, i);
    double* sum = m_sum_vz[i];
    for (int32_t j = 0; j < m_nz; ++j)
        sum[j] += vz[j];
}

void Elastic2D_Thread::taperEdge(int32_t i)
{
    taperRows(m_txx[i], i);
    taperRows(m_tzz[i], i);
    taperRows(m_txz[i], i);
    taperVx(i);
    taperVz(i);
}

} // namespace Velmora
