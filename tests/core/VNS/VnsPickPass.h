#pragma once

// One pick pass of a VNS tomography iteration on a bounded set of threads: each thread owns a
// profile and takes blocks of picks from a shared counter; threads are spread over clone(true)
// copies of the master (population takes the thread's own copy's lock, the sums that of the
// first copy found free, the column scheme runs outside them on the thread's own profile); the
// copies' sums are then merged into the master.

#include "../../common/ThreadTiming.h"

#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"
#include "Shared/Base/Tools_System.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Profile_Base.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace QuandorTest {

struct VnsPick {
    double sx, sy, rx, ry, observed;
};

struct VnsPickPassOptions {
    int threads = 1;
    int copies = 1;
    int block = 64;
    bool accurate = true;
    // Called by each worker when it starts and ends (+1, −1): a test hook for the live count.
    std::function<void(int)> alive;
    // Time the waits for the copies' locks (two steady-clock reads per lock taken).
    bool timeLockWaits = false;
};

// Seconds of one pass: from the release of the workers to the last join, the merge into the
// master, the time the workers spent waiting for a copy's lock and the processor time they used
// on their picks (both summed over the workers).
struct VnsPickPassTimes {
    double pass = 0;
    double merge = 0;
    double lockWait = 0;
    double cpu = 0;
};

// One pick on one model: the VNS job's own per-pick step (population and sums under the
// model's lock, the column scheme and the ray path outside it on the thread's own profile).
inline void vnsPick(Velmora::TomoVNS& model, const std::shared_ptr<Velmora::VNS_Profile_Base>& profile,
                    const VnsPick& pick, bool accurate, int64_t* waitNs = nullptr)
{
    double predicted = 0;
    double weight = 0;
    Velmora::TomoVNSJob_CPU_Model::tracePick(model, profile, pick.sx, pick.sy, -999999.0f, pick.rx, pick.ry, -999999.0f,
                                             pick.observed, false, accurate, false, false, true, false, 50, 2000, predicted,
                                             weight, waitNs);
}

// One pick of the pass, the sums into the first free copy of the thread's set.
inline void vnsPick(const Velmora::TomoVNSJob_PickCopies<Velmora::TomoVNS>& copies,
                    const std::shared_ptr<Velmora::VNS_Profile_Base>& profile, const VnsPick& pick, bool accurate,
                    int64_t* waitNs = nullptr)
{
    double predicted = 0;
    double weight = 0;
    Velmora::TomoVNSJob_CPU_Model::tracePick(copies, profile, pick.sx, pick.sy, -999999.0f, pick.rx, pick.ry,
                                             -999999.0f, pick.observed, false, accurate, false, false, true, false, 50,
                                             2000, predicted, weight, waitNs);
}

inline VnsPickPassTimes vnsPickPass(const std::shared_ptr<Velmora::TomoVNS>& master, const std::vector<VnsPick>& picks,
                                    const VnsPickPassOptions& options)
{
    using Clock = std::chrono::steady_clock;
    const int threads = std::max(1, std::min(options.threads, std::max(1, Velmora::Tools_System::maxThreads())));
    const int copiesWanted = std::max(1, std::min(options.copies, threads));
    std::vector<std::shared_ptr<Velmora::TomoVNS>> copies;
    for (int c = 0; c < copiesWanted; ++c) {
        auto copy = master->clone(true);
        copy->analysis_ClearSums(false);
        copies.push_back(copy);
    }
    master->threeD_serialize_list_clear();

    // Workers make their profiles, then wait for one release, so that the timed part holds
    // the picks only.
    std::atomic<size_t> next{0};
    std::vector<int64_t> waits(static_cast<size_t>(threads), 0);
    std::vector<double> cpu(static_cast<size_t>(threads), 0);
    std::vector<std::shared_ptr<Velmora::VNS_Profile_Base>> profiles(static_cast<size_t>(threads));
    std::vector<Velmora::TomoVNSJob_PickCopies<Velmora::TomoVNS>> sets(static_cast<size_t>(threads));
    VnsPickPassTimes times;
    times.pass = gatedRun(
        threads,
        [&](int t) {
            if (options.alive)
                options.alive(1);
            profiles[static_cast<size_t>(t)] = copies[static_cast<size_t>(t % copiesWanted)]->profile_VNS_Create(2);
            for (int c = 0; c < copiesWanted; ++c)
                sets[static_cast<size_t>(t)].add(copies[static_cast<size_t>(c)].get(), c == t % copiesWanted);
        },
        [&](int t) {
            const auto& set = sets[static_cast<size_t>(t)];
            const auto profile = profiles[static_cast<size_t>(t)];
            int64_t* waitNs = options.timeLockWaits ? &waits[static_cast<size_t>(t)] : nullptr;
            const double cpuStart = threadCpuSeconds();
            for (;;) {
                const size_t first = next.fetch_add(static_cast<size_t>(options.block));
                if (first >= picks.size())
                    break;
                const size_t last = std::min(picks.size(), first + static_cast<size_t>(options.block));
                for (size_t i = first; i < last; ++i)
                    vnsPick(set, profile, picks[i], options.accurate, waitNs);
            }
            cpu[static_cast<size_t>(t)] = threadCpuSeconds() - cpuStart;
            if (options.alive)
                options.alive(-1);
            profiles[static_cast<size_t>(t)].reset(); // the profile ends with its worker
        });
    for (const int64_t w : waits)
        times.lockWait += 1e-9 * static_cast<double>(w);
    for (const double c : cpu)
        times.cpu += c;

    const auto mergeStart = Clock::now();
    master->analysis_ClearSums(false);
    for (const auto& copy : copies)
        master->analysis_AddSums(copy, false, true);
    times.merge = std::chrono::duration<double>(Clock::now() - mergeStart).count();
    return times;
}

} // namespace QuandorTest
