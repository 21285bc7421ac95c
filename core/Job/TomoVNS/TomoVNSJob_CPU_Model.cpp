#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"

#include "Job/TomoVNS/TomoVNSJob_CPU_Table.h"
#include "Shared/Base/CpuRelax.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Profile_Base.h"

#include <iostream>
#include <mutex>

namespace Velmora {

namespace {

// A copy's lock, held by threads sharing the copy for a short part of each pick (the fill and
// the sums), so one that finds it taken watches it a while before it sleeps (lockWatching); the
// job runs no more threads than there are processors. With a wait counter, the time spent
// waiting for it is added.
std::unique_lock<std::recursive_mutex> lockModel(TomoVNS& model, int64_t* waitNs)
{
    return timedWait(waitNs, [&] { return lockWatching(model.m_mutex); });
}

} // namespace

TomoVNSJob_CPU_Model::TomoVNSJob_CPU_Model() = default;

TomoVNSJob_CPU_Model::~TomoVNSJob_CPU_Model() = default;

void TomoVNSJob_CPU_Model::addTempSums(int, int, int, int, float, float, float, float, float, float, float) {}

namespace {

// One pick: the fill and then the sums each under the lock of the first copy found free (the
// home copy alone without a set of copies), shooting and tracing outside them on the caller's
// profile. The copies hold the same slowness, node depths, grids and coverage, so a fill gives the
// same profile from any of them.
// With anisotropySums the pick goes into the azimuth bins of the anisotropy layers instead of the
// slowness sums and the error statistics.
bool traceOnCopies(TomoVNS& home, const TomoVNSJob_PickCopies<TomoVNS>* copies,
                   const std::shared_ptr<VNS_Profile_Base>& profile, double shotX, double shotY, float shotZ,
                   double stationX, double stationY, float stationZ, double pick, bool anisotropy, bool accurateShot,
                   bool highRes, bool weightDepth, bool weightDepthSq, bool experiment, double tolerance,
                   double offsetScale, double& predicted, double& weight, int64_t* waitNs,
                   bool anisotropySums = false)
{
    profile->Valid = false;
    {
        size_t taken = 0;
        const auto lock = copies ? copies->lockFree(taken, waitNs) : lockModel(home, waitNs);
        TomoVNS& model = copies ? *copies->models[taken] : home;
        if (!model.profile_VNS_Populate(profile, shotX, shotY, stationX, stationY, false, anisotropy) ||
            !profile->Valid)
            return false;
    }
    // Shooting and tracing work on the caller's own profile, outside the lock.
    if (anisotropy)
        profile->anisotropy_convert_model_slowness();
    profile->fireShot(shotZ, false, accurateShot);
    if (!profile->TimesValid)
        return false;
    profile->setReceiver_Z(stationZ);
    // A ray path that breaks off gives no time (999999): such a pick would swamp the error sums.
    if (!profile->TimesValid)
        return false;
    predicted = profile->ReceiverTime;
    size_t taken = 0;
    const auto lock = copies ? copies->lockFree(taken, waitNs) : lockModel(home, waitNs);
    TomoVNS& model = copies ? *copies->models[taken] : home;
    if (anisotropySums) {
        weight = model.profile_VNS_AddSums_Anis(profile, pick, tolerance, offsetScale, 300, false, false);
        return true;
    }
    weight = highRes ? model.profile_VNS_AddSums_HR(profile, pick, tolerance, offsetScale, 300)
                     : model.profile_VNS_AddSums(profile, pick, tolerance, offsetScale, 300, weightDepth,
                                                 weightDepthSq, false);
    if (experiment)
        model.profile_VNS_AddSlope(profile, pick, tolerance, offsetScale);
    model.analysis_AddError(predicted - pick, weight);
    return true;
}

} // namespace

bool TomoVNSJob_CPU_Model::tracePick(TomoVNS& model, const std::shared_ptr<VNS_Profile_Base>& profile, double shotX,
                                     double shotY, float shotZ, double stationX, double stationY, float stationZ,
                                     double pick, bool anisotropy, bool accurateShot, bool highRes, bool weightDepth,
                                     bool weightDepthSq, bool experiment, double tolerance, double offsetScale, double& predicted,
                                     double& weight, int64_t* waitNs)
{
    return traceOnCopies(model, nullptr, profile, shotX, shotY, shotZ, stationX, stationY, stationZ, pick, anisotropy,
                         accurateShot, highRes, weightDepth, weightDepthSq, experiment, tolerance, offsetScale,
                         predicted, weight, waitNs);
}

bool TomoVNSJob_CPU_Model::tracePick(const TomoVNSJob_PickCopies<TomoVNS>& copies,
                                     const std::shared_ptr<VNS_Profile_Base>& profile, double shotX, double shotY,
                                     float shotZ, double stationX, double stationY, float stationZ, double pick,
                                     bool anisotropy, bool accurateShot, bool highRes, bool weightDepth,
                                     bool weightDepthSq, bool experiment, double tolerance, double offsetScale,
                                     double& predicted, double& weight, int64_t* waitNs)
{
    return traceOnCopies(*copies.models[copies.home], &copies, profile, shotX, shotY, shotZ, stationX, stationY,
                         stationZ, pick, anisotropy, accurateShot, highRes, weightDepth, weightDepthSq, experiment,
                         tolerance, offsetScale, predicted, weight, waitNs);
}

void TomoVNSJob_CPU_Model::walkPicks(bool anisotropySums, TomoVNSJob_CPU_Table* shots,
                                     TomoVNSJob_CPU_Table* stations)
{
    // One profile for the pass; picks nearer than 1.5 node spacings are not traced.
    const auto profile = m_model->profile_VNS_Create(2);
    const double spacing = m_model->m_modelGrid ? m_model->m_modelGrid->nodeSpacingH() : 0;
    const double nearest = 1.5 * spacing;
    TomoVNSJob_PickCopies<TomoVNS> copies;
    for (const auto& c : m_copies)
        copies.add(c.get(), c == m_model);
    if (copies.models.empty() || copies.models[copies.home] != m_model.get())
        copies.add(m_model.get(), true);
    if (!m_diskTable || !profile)
        return;

    Iterator_DiskTable it(m_shotTable, m_stationTable, m_diskTable, "Pick");
    while (it.next()) {
        if (m_index == 0 && it.m_row % 10000 == 0)
            std::cout << (anisotropySums ? "TomoVNSJob_CPU_Model::run_HTI() " : "TomoVNSJob_CPU_Model::run_VNS() ")
                      << " iter->TraceRow " << it.m_row << " iter->TraceRowCount " << it.m_rows << std::endl;
        const double offset = it.m_offset;
        if (offset < nearest)
            continue;
        if (m_excludeOffset && offset >= m_excludeMinOffset && offset <= m_excludeMaxOffset)
            continue;
        double predicted = 0;
        double weight = 0;
        if (!traceOnCopies(*copies.models[copies.home], &copies, profile, it.m_shotX, it.m_shotY,
                           static_cast<float>(it.m_shotElevation - it.m_shotDepth), it.m_stationX, it.m_stationY,
                           static_cast<float>(it.m_stationElevation - it.m_stationDepth), it.m_pick,
                           m_useAnisotropy, m_highRes, m_highRes, m_weightDepth, m_weightDepthSq, m_experiment,
                           m_residualTolerance, m_offsetScale, predicted, weight,
                           m_timeLockWaits ? &m_lockWaitNs : nullptr, anisotropySums))
            continue;
        if (shots && stations) {
            const double residual = predicted - it.m_pick;
            shots->add(it.m_shotRow, residual, weight);
            stations->add(it.m_stationRow, residual, weight);
        }
    }
}

void TomoVNSJob_CPU_Model::run_VNS()
{
    m_finished = false;
    m_lockWaitNs = 0;
    if (!m_model || !m_shotTable || !m_stationTable)
        return;

    // Fresh statistics in the private tables.
    for (const auto& table : {m_shotTable, m_stationTable}) {
        table->column_cleardouble("VNS_Weight", 1e-10);
        table->column_cleardouble("VNS_Count", 1e-10);
        table->column_cleardouble("VNS_Residual", 0);
        table->column_cleardouble("VNS_Error", 0);
    }
    TomoVNSJob_CPU_Table shots(m_shotTable);
    TomoVNSJob_CPU_Table stations(m_stationTable);
    walkPicks(false, &shots, &stations);
    m_finished = true;
}

void TomoVNSJob_CPU_Model::run_HTI()
{
    // The same picks as the slowness pass, each traced through the current (isotropic) model:
    // its predicted-to-picked ratio is filed by the profile's azimuth into the anisotropy layers
    // of a copy, at the depths the ray runs flat. The statistics and the slowness sums stay.
    m_lockWaitNs = 0;
    if (!m_model || !m_shotTable || !m_stationTable)
        return;
    walkPicks(true, nullptr, nullptr);
}

} // namespace Velmora
