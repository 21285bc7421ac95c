/*
 * Traces a worker's share of picks through an AANS model and gathers what the update needs.
 * run_AANS resets the counts and the two statistic tables, sets up one profile and one fill, then
 * hands each pick to tracePick. That shoots the pick on the private profile without a lock, and
 * takes a lock just to add its sums and error to one model copy. The residual and weight then go
 * into the worker's own shot and station rows. addTempSums is a separate path, which spreads
 * per-node terms into decimated sum volumes.
 */
#include "Job/TomoAANS/AANS_Job_Model.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_Profile.h"
#include "Job/TomoAANS/TomoAANSJob_CPU_Table.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <cmath>
#include <iostream>

namespace Velmora {

AANS_Job_Model::AANS_Job_Model(bool fast)
    : m_fast(fast)
{
}

AANS_Job_Model::~AANS_Job_Model() = default;

void AANS_Job_Model::addTempSums(int32_t i, int32_t j, int32_t k1, int32_t k2, float a, float /*x*/, float b,
                                 float c, float d, float e, float f)
{
    // The terms are divided by a below, so a zero a adds nothing to either volume.
    if (!m_terms || !m_sumChange || !m_sumWeight || a == 0.0f)
        return;
    // Columns are decimated but layers are not: with a decimation of 5, i = 10 to 14 all land in
    // ci = 2, while k1 and k2 stay as they are. The max keeps a decimation of 0 from dividing by
    // zero.
    const int32_t dec = std::max(1, m_sumDecimation);
    const int32_t ci = i / dec;
    const int32_t cj = j / dec;
    const float w = d * c * b;
    const float w1 = e * w;
    const float w2 = f * w;
    // The change gets term / a times the same weight that goes into the weight volume, so change
    // over weight is a weighted mean. A term of 6 with a = 2 and w1 = 0.5 adds 1.5 and 0.5, whose
    // ratio is 3. Terms are read at the full-resolution i, j.
    m_sumChange->add_alloc(ci, cj, k1, m_terms[i][j][k1] / a * w1);
    m_sumWeight->add_alloc(ci, cj, k1, w1);
    m_sumChange->add_alloc(ci, cj, k2, m_terms[i][j][k2] / a * w2);
    m_sumWeight->add_alloc(ci, cj, k2, w2);
}

AANS_Job_Model::PickOutcome AANS_Job_Model::tracePick(const AANS_Model::PickFill& fill, const PickCopies& copies,
                                                      const std::shared_ptr<AANS_Profile>& profile, double shotX,
                                                      double shotY, float shotZ, double stationX, double stationY,
                                                      float stationZ, double pick, double tolerance,
                                                      double offsetScale, bool weightDepth, bool weightDepthSq,
                                                      bool weightVelSq, double& predicted, double& weight,
                                                      int64_t* waitNs)
{
    // The fill reads only what the pass leaves alone, so it needs no lock.
    AANS_Profile& p = *profile;
    copies.models[0]->profile_populate(fill, p, shotX, shotY, stationX, stationY);
    if (!p.Valid)
        return PickOutcome::NotFilled;
    if (p.NumColumnsUsed <= 3)
        return PickOutcome::TooFewColumns;
    p.setShot_fast(shotZ);
    if (!p.setReceiver_Z(stationZ))
        return PickOutcome::NotTimed;
    // Set before the sums are added; weight is written only when the outcome is Summed, so the
    // caller must test the outcome before using either.
    predicted = p.ReceiverTime;

    // The sums: a lock held for them alone, by threads on other processors, so a copy found
    // taken is watched a while before the thread sleeps, and any free copy will do.
    size_t taken = copies.home;
    // Starts looking at the home copy and leaves in taken the index of the copy it locked. The
    // lock lasts until the return, so the pick's sums and its error enter the same copy in one
    // hold.
    const auto lock = copies.lockFree(taken, waitNs);
    AANS_Model& sums = *copies.models[taken];
    weight = sums.profile_addSums(profile, pick, tolerance, offsetScale, weightDepth, weightDepthSq, weightVelSq);
    sums.analysis_AddError(predicted - pick, weight);
    return PickOutcome::Summed;
}

void AANS_Job_Model::run_AANS()
{
    // Cleared first, so a return for a missing model or table leaves the pass marked as not
    // finished.
    m_finished = false;
    m_totalCount = 1e-10;
    m_invalidCount = 0;
    m_smallCount = 0;
    m_bigCount = 0;
    if (!m_model || !m_shotTable || !m_stationTable)
        return;

    // 2.–3. Fresh statistics in the private tables; the 1e-10 start keeps later divisions finite.
    for (const auto& table : {m_shotTable, m_stationTable}) {
        table->column_cleardouble("AANS_Weight", 1e-10);
        table->column_cleardouble("AANS_Count", 1e-10);
        table->column_cleardouble("AANS_DirectVelocity_Sum", 1e-10);
        table->column_cleardouble("AANS_DirectVelocity_Count", 1e-10);
        table->column_cleardouble("AANS_Residual", 0);
        table->column_cleardouble("AANS_Error", 0);
    }
    TomoAANSJob_CPU_Table shots(m_shotTable);
    TomoAANSJob_CPU_Table stations(m_stationTable);

    // 4. One profile for the pass, and the worker's own fill. Every worker fills from the first
    // copy: the copies hold the same slowness, and one copy's columns stay in the shared cache
    // where one per worker would not.
    const auto profile = m_model->profile_create(m_fast);
    m_model->checkAllData();
    PickCopies copies;
    for (const auto& c : m_copies)
        copies.add(c.get(), c == m_model);
    // With no copies listed, or m_model not among them, the worker's own model is added as home;
    // the empty test must come first because home indexes the list.
    if (copies.models.empty() || copies.models[copies.home] != m_model.get())
        copies.add(m_model.get(), true);
    copies.homeAlone = m_homeAlone;
    AANS_Model::PickFill fill;
    // Prepared from models[0], the same copy that tracePick populates from.
    copies.models[0]->pickFill_prepare(fill);

    // 5. Every pick of the share.
    if (m_diskTable && profile) {
        Iterator_DiskTable it(m_shotTable, m_stationTable, m_diskTable, "Pick");
        while (it.next()) {
            const double offset = it.m_offset;
            // Both ends are excluded: a range of 500 to 800 drops picks at exactly 500 and 800.
            if (m_excludeOffset && offset >= m_excludeMinOffset && offset <= m_excludeMaxOffset)
                continue;
            double predicted = 0;
            double weight = 0;
            const PickOutcome outcome =
                tracePick(fill, copies, profile, it.m_shotX, it.m_shotY,
                          static_cast<float>(it.m_shotElevation - it.m_shotDepth), it.m_stationX, it.m_stationY,
                          static_cast<float>(it.m_stationElevation - it.m_stationDepth), it.m_pick,
                          m_residualTolerance, m_offsetScale, m_weightDepth, m_weightDepthSq, m_weightVelSq,
                          predicted, weight);
            if (outcome == PickOutcome::NotFilled)
                ++m_invalidCount;
            // Picks with too few columns or no time are left out of every count and statistic.
            if (outcome != PickOutcome::Summed)
                continue;
            const double residual = predicted - it.m_pick;
            m_totalCount += 1;
            // A residual from 10 to 50 in size counts as neither small nor big.
            if (std::fabs(residual) < 10)
                ++m_smallCount;
            if (std::fabs(residual) > 50)
                ++m_bigCount;
            shots.add(it.m_shotRow, residual, weight);
            stations.add(it.m_stationRow, residual, weight);
            if (offset < m_directMaxOffset) {
                // The factor 1000 turns a pick in milliseconds into a velocity per second: offset
                // 1500 and pick 500 give 3000.
                const double velocity = offset * 1000 / it.m_pick;
                shots.add_direct(it.m_shotRow, velocity);
                stations.add_direct(it.m_stationRow, velocity);
            }
        }
    }

    // 6.–7.
    std::cout << "AANS_Job_Model::run() done" << " ModelID = " << m_index << " totalCount = " << m_totalCount
              << " numInvalid = " << m_invalidCount << " numSmallErr = " << m_smallCount
              << " numBigErr = " << m_bigCount << std::endl;
    m_finished = true;
}

} // namespace Velmora
