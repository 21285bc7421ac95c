#pragma once

// One worker of the AANS tomography job: a share of the picks on disk, private shot and station
// statistic tables and one of the job's model copies, which up to four workers share. run_AANS
// traces every pick of the share through the copy on a private profile and back-projects its
// misfit into the sums of a copy; the copy's own lock serialises the additions of its workers.
// The copies are the same model, so a pick's sums go to the first copy found free; a worker alone
// on its copy sums into that one.

#include "AANS/AANS_Model.h"
#include "Job/TomoVNS/TomoVNSJob_PickCopies.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Profile;
class DiskTable;
class Partial3D_Float;
class Table;

class AANS_Job_Model {
public:
    explicit AANS_Job_Model(bool fast);
    ~AANS_Job_Model();

    // One pass over the worker's picks; m_finished tells that it went through all of them.
    void run_AANS();
    // Two layers of per-node terms at cell (i, j) / m_sumDecimation into the sum volumes.
    void addTempSums(int32_t i, int32_t j, int32_t k1, int32_t k2, float a, float x, float b, float c, float d,
                     float e, float f);

    // What became of one pick.
    enum class PickOutcome { NotFilled, TooFewColumns, NotTimed, Summed };
    // The copies a worker's picks may sum into, its own (home) the first looked at.
    using PickCopies = TomoVNSJob_PickCopies<AANS_Model>;
    // One pick of a pass: the fill from the worker's own fill (of any copy: they hold the same
    // slowness, grids and coverage) without a lock, shooting and tracing on the worker's profile,
    // then the sums and the error under the lock of the first copy found free. Summed gives the
    // predicted time and the pick's weight. With a wait counter, the nanoseconds spent waiting
    // for a lock are added.
    static PickOutcome tracePick(const AANS_Model::PickFill& fill, const PickCopies& copies,
                                 const std::shared_ptr<AANS_Profile>& profile, double shotX, double shotY, float shotZ,
                                 double stationX, double stationY, float stationZ, double pick, double tolerance,
                                 double offsetScale, bool weightDepth, bool weightDepthSq, bool weightVelSq,
                                 double& predicted, double& weight, int64_t* waitNs = nullptr);

    int32_t m_index = 0;
    int32_t m_pass = 0;
    bool m_fast = false;
    std::shared_ptr<AANS_Model> m_model;
    // Every copy of the job (m_model among them); empty stands for m_model alone.
    std::vector<std::shared_ptr<AANS_Model>> m_copies;
    // No other worker shares m_model: every pick's sums go to it, whatever locks it a moment.
    bool m_homeAlone = false;
    std::string m_pickName = "Pick_User";
    int32_t m_flags = 0;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    double m_residualTolerance = 50.0;
    double m_offsetScale = 2000.0;
    double m_directMaxOffset = 2000.0;
    double m_minOffset = 0;
    double m_maxOffset = 20000;
    int32_t m_decimation = 1;
    double m_excludeMinOffset = 0;
    double m_excludeMaxOffset = 20000;
    bool m_excludeOffset = false;
    bool m_experiment = false;
    bool m_finished = false;
    bool m_weightDepth = false;
    bool m_weightDepthSq = false;
    bool m_weightVelSq = false;
    std::string m_tempPath;
    std::shared_ptr<DiskTable> m_diskTable;
    float*** m_terms = nullptr;
    std::shared_ptr<Partial3D_Float> m_sumChange;
    std::shared_ptr<Partial3D_Float> m_sumWeight;
    int32_t m_sumDecimation = 5;
    int32_t m_sumLimit = 20;

    // Counts of the last pass.
    double m_totalCount = 1e-10;
    int64_t m_invalidCount = 0;
    int64_t m_smallCount = 0;
    int64_t m_bigCount = 0;
};

} // namespace Velmora
