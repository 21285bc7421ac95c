#pragma once

// One pick pass of a VNS tomography iteration on a bounded set of threads: each thread owns a
// profile and takes blocks of picks from a shared counter; threads are spread over clone(true)
// copies of the master (population and sums take the copy's lock, the column scheme runs
// outside it on the thread's own profile); the copies' sums are then merged into the master.

#include "Shared/Tools_System.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Profile_Base.h"

#include <algorithm>
#include <atomic>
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
};

inline void vnsPickPass(const std::shared_ptr<Velmora::TomoVNS>& master, const std::vector<VnsPick>& picks,
                        const VnsPickPassOptions& options)
{
    const int threads = std::max(1, std::min(options.threads, std::max(1, Velmora::Tools_System::maxThreads())));
    const int copiesWanted = std::max(1, std::min(options.copies, threads));
    std::vector<std::shared_ptr<Velmora::TomoVNS>> copies;
    for (int c = 0; c < copiesWanted; ++c) {
        auto copy = master->clone(true);
        copy->analysis_ClearSums(false);
        copies.push_back(copy);
    }
    master->threeD_serialize_list_clear();
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        auto model = copies[static_cast<size_t>(t % copiesWanted)];
        workers.emplace_back([&, model] {
            if (options.alive)
                options.alive(1);
            std::shared_ptr<Velmora::VNS_Profile_Base> profile = model->profile_VNS_Create(2);
            for (;;) {
                const size_t first = next.fetch_add(static_cast<size_t>(options.block));
                if (first >= picks.size())
                    break;
                const size_t last = std::min(picks.size(), first + static_cast<size_t>(options.block));
                for (size_t i = first; i < last; ++i) {
                    const auto& pick = picks[i];
                    profile->Valid = false;
                    if (!model->profile_VNS_Populate(profile, pick.sx, pick.sy, pick.rx, pick.ry, false, false))
                        continue;
                    profile->fireShot(-999999, false, options.accurate);
                    if (!profile->TimesValid)
                        continue;
                    profile->setReceiver_Z(-999999);
                    if (!profile->TimesValid)
                        continue;
                    std::lock_guard<std::recursive_mutex> lock(model->m_mutex);
                    const float w = model->profile_VNS_AddSums(profile, pick.observed, 50, 2000, 300, false, true, false);
                    model->analysis_AddError(profile->ReceiverTime - pick.observed, w);
                }
            }
            if (options.alive)
                options.alive(-1);
        });
    }
    for (auto& w : workers)
        w.join();
    master->analysis_ClearSums(false);
    for (const auto& copy : copies)
        master->analysis_AddSums(copy, false, true);
}

} // namespace QuandorTest
