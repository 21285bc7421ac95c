/*
 * Carries the state the profile jobs share from setup to saving. open has to succeed first, since
 * it sets the merge, the grid and the collection path that the other steps use. newProfile then
 * creates folders and collects the profiles, and gatherPass fills and saves everything collected
 * so far. The time axis helpers are static and need no open merge.
 */
#include "Job/Stack/ProfileGeneration.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/Iterator_GeometryTable.h"
#include "Shared/Tables/Table.h"
#include "Stack/Profile.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

bool ProfileGeneration::open(Job_Base& job)
{
    auto& options = *job.m_options;
    const std::string collection = options.value_get("ProfileCollectionName", "");
    job.status_SetJob("Generate profiles");
    job.status_SetMap("ProfileCollectionName", collection);
    job.status_SetMap("Merge_Name", options.value_get("Merge_Name", ""));
    job.status_Current("Scanning input");
    // The name becomes a folder name below, so it is checked before any path is built from it.
    if (!QuandorFileSystem::name_valid(collection)) {
        job.status_Fail("bad profile collection name: " + collection);
        return false;
    }
    // The callback turns the reason for a refused merge into the job's failure status, so the null
    // check only has to return.
    m_merge = Job_Base::merge_fromOptions(job.m_options, [&job](const std::string& reason) { job.status_Fail(reason); });
    if (!m_merge)
        return false;
    m_grid = m_merge->grid_get();
    m_collectionPath = m_merge->path_ProfileCollections() + "/" + collection;
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(m_collectionPath) && !fs.path_create(m_collectionPath)) {
        job.status_Fail("cannot make the profile collection " + m_collectionPath);
        return false;
    }
    return true;
}

int ProfileGeneration::samplesPerTrace(double time0, double endTime, double interval)
{
    // The cast truncates: 0 to 4000 at 4 gives 1000 samples, and 0 to 4003 gives 1000 as well. An
    // end time before time zero makes the quotient negative, which the lower limit of 50 catches.
    const float n = (static_cast<float>(endTime) - static_cast<float>(time0)) / static_cast<float>(interval);
    return std::max(50, static_cast<int>(n));
}

ProfileGeneration::TimeAxis ProfileGeneration::timeAxis(DataStore& options, const std::string& time0Key,
                                                        const std::string& endKey, const std::string& intervalKey)
{
    const double time0 = options.value_getDouble_Range(time0Key, 0.0, 0.0, 2000.0);
    const double end = options.value_getDouble_Range(endKey, 4000.0, 0.0, 20000.0);
    const double interval = options.value_getDouble_Range(intervalKey, 4.0, 1.0, 8.0);
    return {static_cast<float>(time0), static_cast<float>(interval), samplesPerTrace(time0, end, interval)};
}

std::shared_ptr<Profile> ProfileGeneration::newProfile(const TimeAxis& axis)
{
    auto& fs = QuandorFileSystem::singleton();
    // Every number is tested: a profile never lands in a folder that holds another one.
    while (fs.path_exists(m_collectionPath + "/Profile_" + std::to_string(m_nextNumber)))
        ++m_nextNumber;
    // The number is used up even if the folder cannot be made, so the next call tries a higher one
    // instead of failing on the same name.
    const std::string name = "Profile_" + std::to_string(m_nextNumber++);
    const std::string path = m_collectionPath + "/" + name;
    if (!fs.path_create(path))
        return nullptr;
    auto profile = std::make_shared<Profile>(name, path, axis.samples, axis.interval, axis.time0);
    // Only a profile whose folder exists gets here, so gatherPass never saves into a folder that
    // could not be created.
    m_profiles.push_back(profile);
    return profile;
}

void ProfileGeneration::gatherPass(Job_Base& job, const std::string& className,
                                   const std::function<void(const std::shared_ptr<Gather>&)>& add)
{
    // Each profile's temporary map is prepared before the first gather arrives, as add starts
    // appending at once.
    for (const auto& profile : m_profiles)
        profile->prepTempMap();
    // Table and order string come from the same test and must agree, because the row IDs of the
    // table are passed to gather together with that order. Any primary order other than "Station"
    // is treated as shot order.
    const bool byStation = m_merge->m_orderPrimary == "Station";
    auto table = byStation ? m_merge->geometry_Station() : m_merge->geometry_Shot();
    const std::string order = byStation ? "Station" : "Shot";
    Iterator_GeometryTable it(table, m_grid);
    auto gather = Gather::instance();
    auto range = Bounds::instance();
    const auto rows = static_cast<double>(table->row_count());
    while (it.next()) {
        // One Gather object serves the whole pass and is emptied for each row, so add must take
        // what it needs during the call and not keep the pointer for later.
        gather->clearTraces();
        m_merge->gather(gather, it.m_id, true, order);
        gather->computeDataRange(range);
        Tools_Gather::computeOffsetAndAzimuth(gather, false);
        add(gather);
        if (it.m_row % 50 == 0) {
            // The extra 1 keeps the divisor above zero and the figure below 100: row 50 of 99
            // reports 50 percent.
            job.status_Percent(it.m_row * 100.0 / (rows + 1.0));
            std::cout << className << "::run() iter->Row " << it.m_row << std::endl;
        }
    }
    std::cout << className << "::run() " << range->m_min << "  " << range->m_max << std::endl;
    auto& fs = QuandorFileSystem::singleton();
    for (const auto& profile : m_profiles) {
        profile->bin_save();
        fs.dataStore_save(profile->m_optionsPath, profile->m_options);
        profile->print();
    }
}

} // namespace Velmora
