#pragma once

// What the two profile generation jobs share: the merge and collection they write into, the
// time axis of their profiles, the numbering of new profile folders, and the one pass over the
// merge's gathers in its primary sort that offers every gather to every profile.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Gather;
class Job_Base;
class ModelGrid;
class Profile;
class Program_Merge;

class ProfileGeneration {
public:
    // Opens the options' merge and prepares its collection folder (made one level deep when
    // missing); false, with the job failed and nothing written, on any refusal.
    bool open(Job_Base& job);

    // max(50, trunc((end - t0) / dt)) in single precision.
    static int samplesPerTrace(double time0, double endTime, double interval);

    // The profiles' time axis from the options' time zero (0..2000), end time (0..20000) and
    // sample interval (1..8) keys.
    struct TimeAxis {
        float time0 = 0;
        float interval = 4;
        int samples = 50;
    };
    static TimeAxis timeAxis(DataStore& options, const std::string& time0Key, const std::string& endKey,
                             const std::string& intervalKey);

    // A new profile in the next free "Profile_<n>" folder from 1001 (folders that exist are
    // skipped and left alone); null when the folder cannot be made.
    std::shared_ptr<Profile> newProfile(const TimeAxis& axis);

    // Every live row of the primary sort's table read once and handed to add; then the data range
    // line, and each profile's bins and options written.
    void gatherPass(Job_Base& job, const std::string& className,
                    const std::function<void(const std::shared_ptr<Gather>&)>& add);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<ModelGrid> m_grid;
    std::string m_collectionPath;
    std::vector<std::shared_ptr<Profile>> m_profiles;
    int m_nextNumber = 1001;
};

} // namespace Velmora
