#pragma once

// One worker of the VNS tomography job: a share of the picks on disk, private shot and station
// statistic tables and one of the job's model copies, which up to six workers share. run_VNS
// traces every pick of the share through the copy on a private profile and back-projects its
// residual into the sums of a copy: fill and sums each take the first copy found free
// (TomoVNSJob_PickCopies), whose own lock serialises them.

#include "Job/TomoVNS/TomoVNSJob_PickCopies.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DiskTable;
class Table;
class TomoVNS;
class TomoVNSJob_CPU_Table;
class VNS_Profile_Base;

class TomoVNSJob_CPU_Model {
public:
    TomoVNSJob_CPU_Model();
    ~TomoVNSJob_CPU_Model();

    // One pass over the worker's picks; m_finished tells that it went through all of them.
    void run_VNS();
    // The per-worker step of the anisotropy pass: every pick of the share traced through the
    // copy, its time ratio filed by azimuth into the anisotropy layers of a copy (the first
    // found free). Slowness sums, error statistics and the tables are left alone.
    void run_HTI();
    void addTempSums(int, int, int, int, float, float, float, float, float, float, float);

    // One pick through a model: populate under the model's lock, shoot and trace outside it on
    // the caller's profile, then the sums (and the slope sums when asked) and the error under
    // the lock. False (nothing added) when the profile cannot be filled or the shot not timed;
    // else the predicted time and the pick's weight. An elevation below −99999 stands for the
    // surface; the job shoots accurately exactly when it sums in high resolution. With a wait counter, the nanoseconds spent waiting for the lock are added to it.
    static bool tracePick(TomoVNS& model, const std::shared_ptr<VNS_Profile_Base>& profile, double shotX,
                          double shotY, float shotZ, double stationX, double stationY, float stationZ, double pick,
                          bool anisotropy, bool accurateShot, bool highRes, bool weightDepth, bool weightDepthSq,
                          bool experiment,
                          double tolerance, double offsetScale, double& predicted, double& weight,
                          int64_t* waitNs = nullptr);
    // The same on a set of copies: the fill, and then the sums, each on the first copy found free.
    static bool tracePick(const TomoVNSJob_PickCopies<TomoVNS>& copies, const std::shared_ptr<VNS_Profile_Base>& profile,
                          double shotX, double shotY, float shotZ, double stationX, double stationY, float stationZ,
                          double pick, bool anisotropy, bool accurateShot, bool highRes, bool weightDepth,
                          bool weightDepthSq, bool experiment, double tolerance, double offsetScale, double& predicted,
                          double& weight, int64_t* waitNs = nullptr);

    int32_t m_index = 0;
    std::string m_pickName = "Pick_User";
    std::shared_ptr<TomoVNS> m_model;
    // Every copy of the job (m_model among them); empty stands for m_model alone.
    std::vector<std::shared_ptr<TomoVNS>> m_copies;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    double m_residualTolerance = 50.0;
    double m_offsetScale = 2000.0;
    double m_minOffset = 0;
    double m_maxOffset = 20000;
    int32_t m_decimation = 1;
    double m_excludeMinOffset = 0;
    double m_excludeMaxOffset = 20000;
    bool m_excludeOffset = false;
    bool m_experiment = false;
    bool m_highRes = false;
    std::string m_tempPath;
    std::shared_ptr<DiskTable> m_diskTable;
    bool m_finished = false;
    bool m_weightDepth = false;
    bool m_weightDepthSq = true;
    bool m_useAnisotropy = false;
    // With m_timeLockWaits, each pass sums into m_lockWaitNs the time spent waiting for the
    // copy's lock (for the benchmarks; off in the job).
    bool m_timeLockWaits = false;
    int64_t m_lockWaitNs = 0;

private:
    // The worker's picks past the offset tests, traced on the copies: into the slowness sums and
    // the accumulators, or (anisotropySums) into the anisotropy layers only.
    void walkPicks(bool anisotropySums, TomoVNSJob_CPU_Table* shots, TomoVNSJob_CPU_Table* stations);
};

} // namespace Velmora
