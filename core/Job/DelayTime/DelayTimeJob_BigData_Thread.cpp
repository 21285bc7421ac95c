#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"

#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace Velmora {

// One pick row with the values of its shot and station for its branch.
struct DelayTimeJob_BigData_Thread::PickRow {
    int32_t s = 0, r = 0, b = 0;
    float x = 0, az = 0, t = 0;
    bool killed = false;
    float ds = 0, dr = 0, vs = 0, vr = 0;
    float time = 0;  // corrected pick time T
    float meanV = 0; // 0.5 (V_s + V_r)
};

DelayTimeJob_BigData_Thread::DelayTimeJob_BigData_Thread() = default;

DelayTimeJob_BigData_Thread::~DelayTimeJob_BigData_Thread()
{
    m_window.reset();
    m_picks.reset();
    if (!m_scratchPath.empty())
        QuandorFileSystem::singleton().path_removeAll(m_scratchPath);
}

void DelayTimeJob_BigData_Thread::prepColumns()
{
    if (!m_picks)
        return;
    m_shotRowColumn = m_picks->column_index("ShotRow");
    m_stationRowColumn = m_picks->column_index("StationRow");
    m_branchColumn = m_picks->column_index("Branch");
    m_offsetColumn = m_picks->column_index("Offset");
    m_azimuthColumn = m_picks->column_index("Azimuth");
    m_pickColumn = m_picks->column_index("Pick");
    m_rowCount = m_picks->m_totalRows;
}

void DelayTimeJob_BigData_Thread::clearAll()
{
    if (m_shotData)
        m_shotData->clearSums();
    if (m_stationData)
        m_stationData->clearSums();
    m_noVelocity = 0;
}

// Reads the pick and its ends; false for a pick no solver pass uses (bad rows or branch,
// killed ends), with p.killed telling the killed case.
bool DelayTimeJob_BigData_Thread::readPick(int64_t row, PickRow& p)
{
    DiskTable::ReadWindow& picks = *m_window;
    p.s = picks.getInt32(row, m_shotRowColumn);
    p.r = picks.getInt32(row, m_stationRowColumn);
    p.b = picks.getInt32(row, m_branchColumn);
    p.x = picks.getFloat(row, m_offsetColumn);
    p.az = picks.getFloat(row, m_azimuthColumn);
    p.t = picks.getFloat(row, m_pickColumn);
    const DT_TableWrapper_Dataset& sh = *m_shotData;
    const DT_TableWrapper_Dataset& st = *m_stationData;
    if (p.s < 0 || p.s >= sh.m_rowCount || p.r < 0 || p.r >= st.m_rowCount || p.b > m_branchCount)
        return false;
    p.killed = sh.m_killed[p.s] != 0 || st.m_killed[p.r] != 0;
    if (p.killed || p.b <= 0)
        return false;
    p.ds = sh.value(DT_Key::DelayTime, p.b, p.s);
    p.dr = st.value(DT_Key::DelayTime, p.b, p.r);
    p.vs = sh.value(DT_Key::Velocity, p.b, p.s);
    p.vr = st.value(DT_Key::Velocity, p.b, p.r);
    const float uphole = sh.m_upholeCorr[p.s] + st.m_upholeCorr[p.r];
    const float water = sh.m_waterBottomCorr[p.s] + st.m_waterBottomCorr[p.r];
    p.time = static_cast<float>(static_cast<double>(p.t) + static_cast<double>(uphole) + static_cast<double>(water));
    p.meanV = 0.5f * (p.vs + p.vr);
    return true;
}

bool DelayTimeJob_BigData_Thread::startPass(double pickCount)
{
    clearAll();
    m_sumError = 0;
    m_sumWeight = 0;
    m_pickCount = pickCount;
    if (!m_picks || !m_shotData || !m_stationData)
        return false;
    delayTimeJob_freshWindow(m_window, *m_picks);
    return true;
}

void DelayTimeJob_BigData_Thread::addPickSums(const PickRow& p, int32_t slot, double w, double shotEstimate,
                                              double stationEstimate, double e)
{
    DT_TableWrapper_Dataset& sh = *m_shotData;
    DT_TableWrapper_Dataset& st = *m_stationData;
    sh.sum(DT_Sum::Count, p.b, p.s) += 1.0f;
    sh.sum(DT_Sum::SumW, p.b, p.s) += static_cast<float>(w);
    sh.sum(slot, p.b, p.s) += static_cast<float>(w * shotEstimate);
    sh.sum(DT_Sum::SumErr, p.b, p.s) += static_cast<float>(e);
    st.sum(DT_Sum::Count, p.b, p.r) += 1.0f;
    st.sum(DT_Sum::SumW, p.b, p.r) += static_cast<float>(w);
    st.sum(slot, p.b, p.r) += static_cast<float>(w * stationEstimate);
    st.sum(DT_Sum::SumErr, p.b, p.r) += static_cast<float>(e);
}

bool DelayTimeJob_BigData_Thread::velocityResidue(const PickRow& p, double minimum, double& residue)
{
    residue = static_cast<double>(p.time) - p.ds - p.dr;
    if (!(residue > minimum))
        return false;
    if (!(p.meanV > 0)) {
        ++m_noVelocity;
        return false;
    }
    return true;
}

void DelayTimeJob_BigData_Thread::computeDT()
{
    if (!startPass(0))
        return;
    const double scale = m_weightScale;
    PickRow p;
    for (int64_t i = 0; i < m_rowCount; ++i) {
        if (!readPick(i, p))
            continue;
        // Without a velocity the refractor time means nothing: the pick is left out.
        if (!(p.meanV > 0)) {
            ++m_noVelocity;
            continue;
        }
        const double f = 1000.0 * p.x / p.meanV;
        const double e = std::fabs(static_cast<double>(p.ds) + p.dr + f - p.time);
        const double w = std::pow(scale / (scale + e), 2);
        const double gs = std::clamp(p.time - p.dr - f, 1.0, 2000.0);
        const double gr = std::clamp(p.time - p.ds - f, 1.0, 2000.0);
        addPickSums(p, 2, w, gs, gr, e);
        m_sumError += e;
        m_sumWeight += w;
        m_pickCount += 1;
        if (m_lastIteration) {
            DT_TableWrapper_Dataset& sh = *m_shotData;
            DT_TableWrapper_Dataset& st = *m_stationData;
            const float sn = std::sin(p.az), cs = std::cos(p.az);
            const double residue = static_cast<double>(p.time) - p.ds - p.dr;
            const double d = 0.001 * p.meanV * residue - p.x;
            st.sum(DT_Sum::GeomX, 1, p.r) += static_cast<float>(cs * d);
            st.sum(DT_Sum::GeomY, 1, p.r) += static_cast<float>(sn * d);
            st.sum(DT_Sum::GeomN, 1, p.r) += 1.0f;
            sh.sum(DT_Sum::GeomX, 1, p.s) -= static_cast<float>(cs * d);
            sh.sum(DT_Sum::GeomY, 1, p.s) -= static_cast<float>(sn * d);
            sh.sum(DT_Sum::GeomN, 1, p.s) += 1.0f;
        }
    }
}

void DelayTimeJob_BigData_Thread::computeV_UseShtStation()
{
    if (!startPass(1e-10))
        return;
    const double scale = m_weightScale;
    PickRow p;
    for (int64_t i = 0; i < m_rowCount; ++i) {
        if (!readPick(i, p))
            continue;
        double residue = 0;
        if (!velocityResidue(p, 5, residue))
            continue;
        const double f = 1000.0 * p.x / p.meanV;
        const double e = std::fabs(f + (static_cast<double>(p.ds) + p.dr) - p.time);
        const double w = std::pow(scale / (scale + e), 2);
        // Twice the velocity that explains the residue: the pair's mean then explains it.
        const double paired = 2000.0 * p.x / residue;
        addPickSums(p, 3, w, std::clamp(paired - p.vr, 700.0, 26000.0), std::clamp(paired - p.vs, 700.0, 26000.0), e);
        m_pickCount += w;
        m_sumError += e * w;
    }
}

void DelayTimeJob_BigData_Thread::computeV_Gradient()
{
    if (!startPass(0))
        return;
    PickRow p;
    for (int64_t i = 0; i < m_rowCount; ++i) {
        if (!readPick(i, p))
            continue;
        double residue = 0;
        if (!velocityResidue(p, 20, residue))
            continue;
        const double f = 1000.0 * p.x / p.meanV;
        // The misfit in seconds, positive where the velocities predict more time than observed.
        const double g = (f - residue) * 0.001;
        const double a = 1000.0 * std::fabs(g);
        if (!(a < 50))
            continue;
        m_shotData->addGrad(p.s, p.b, g, a, 1, p.x);
        m_stationData->addGrad(p.r, p.b, g, a, 1, p.x);
        m_sumError += a;
        m_pickCount += 1;
    }
}

void DelayTimeJob_BigData_Thread::computeCrudeVelocities()
{
    for (auto& [b, grid] : m_crudeGrids)
        if (grid)
            grid->crude_clear();
    if (!m_picks || !m_shotData || !m_stationData)
        return;
    const DT_TableWrapper_Dataset& sh = *m_shotData;
    const DT_TableWrapper_Dataset& st = *m_stationData;
    DiskTable::ReadWindow& picks = delayTimeJob_freshWindow(m_window, *m_picks);
    for (int64_t i = 0; i < m_rowCount; ++i) {
        const int32_t s = picks.getInt32(i, m_shotRowColumn);
        const int32_t r = picks.getInt32(i, m_stationRowColumn);
        const int32_t b = picks.getInt32(i, m_branchColumn);
        const float x = picks.getFloat(i, m_offsetColumn);
        const float t = picks.getFloat(i, m_pickColumn);
        if (s < 0 || s >= sh.m_rowCount || r < 0 || r >= st.m_rowCount)
            continue;
        const double dx = st.m_easting[r] - sh.m_easting[s];
        const double dy = st.m_northing[r] - sh.m_northing[s];
        const double dist = std::sqrt(dx * dx + dy * dy);
        if (std::fabs(dist - x) > 100) {
            // A pick whose offset disagrees with its geometry: the run cannot go on. The job
            // ends it after the join, so the other workers finish their sweep first.
            std::ostringstream line;
            line << "computeCrudeVelocities ERROR " << " row " << i << " ThreadIndex " << m_threadIndex << " off "
                 << dist << " offset " << x;
            std::cout << line.str() << std::endl;
            m_failed = true;
            m_failure = line.str();
            return;
        }
        if (i < 3)
            std::cout << "computeCrudeVelocities " << " row " << i << " ThreadIndex " << m_threadIndex << " off "
                      << dist << " v " << 1000.0 * dist / t << std::endl;
        auto grid = m_crudeGrids.find(b);
        if (grid == m_crudeGrids.end() || !grid->second)
            continue;
        grid->second->crude_add(sh.m_easting[s], sh.m_northing[s], x, t);
        grid->second->crude_add(st.m_easting[r], st.m_northing[r], x, t);
    }
}

double DelayTimeJob_BigData_Thread::offset_with_error(int32_t shotRow, int32_t stationRow)
{
    if (!m_shotData || !m_stationData || shotRow < 0 || shotRow >= m_shotData->m_rowCount || stationRow < 0
        || stationRow >= m_stationData->m_rowCount)
        return 0;
    const DT_TableWrapper_Dataset& sh = *m_shotData;
    const DT_TableWrapper_Dataset& st = *m_stationData;
    const double dx = (st.m_easting[stationRow] + st.m_eastingCorr[stationRow])
        - (sh.m_easting[shotRow] + sh.m_eastingCorr[shotRow]);
    const double dy = (st.m_northing[stationRow] + st.m_northingCorr[stationRow])
        - (sh.m_northing[shotRow] + sh.m_northingCorr[shotRow]);
    m_distance = std::sqrt(dx * dx + dy * dy);
    m_azimuth = std::atan2(dy, dx);
    return m_azimuth;
}

} // namespace Velmora
