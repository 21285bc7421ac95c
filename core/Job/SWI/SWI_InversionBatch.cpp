/*
 * Inverts the surface-wave picks of a project for layered models and saves them as one results
 * file. run() checks the names and paths, reads the options and creates one helper object of the
 * same class per worker. Each helper's run_subset() takes its share of the pick lists, inverts
 * them one at a time and enters records in the shared results collection. The model and the
 * collection are shared and guarded by their own mutexes, while the settings are copied into each
 * helper. run() writes the file once the helpers are done.
 */
#include "Job/SWI/SWI_InversionBatch.h"

#include "ProgramLogic/Program_Merge.h"
#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <vector>

namespace Velmora {

SWI_InversionBatch::SWI_InversionBatch(bool flag)
    : Job_Base(flag)
{
}

SWI_InversionBatch::~SWI_InversionBatch() = default;

std::string SWI_InversionBatch::processDescription()
{
    return "SWI inversion";
}

// At least one worker, so that a thread count of zero or less still leaves someone to do the
// locations.
int32_t SWI_InversionBatch::workerCount(int hardwareThreads)
{
    return std::max(1, hardwareThreads);
}

// The lower bound matters because run_subset() divides the total thickness by this count. An
// option of 0 gives 1, and 25 gives 10.
int32_t SWI_InversionBatch::layerCount(int32_t option)
{
    return std::clamp(option, 1, 10);
}

// Only records the failure; it does not stop the run, so a caller with steps left must return
// after it.
void SWI_InversionBatch::fail(const std::string& reason)
{
    std::cout << "SWI_InversionBatch::run " << reason << std::endl;
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

void SWI_InversionBatch::run()
{
    // 1.–3. Status, data root, merge and project.
    status_SetJob("SWI inversion");
    status_SetMap("JobName", "SWI inversion");
    status_SendIPC();
    // The callback passes the reason to fail(), so a null merge needs only the return here.
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { fail(reason); });
    if (!m_merge)
        return;
    const std::string projectName = m_options->value_get("ModelName_SWI", "");
    // Checked before the name is used to look up the project's path.
    if (!QuandorFileSystem::name_valid(projectName)) {
        fail("Not a valid surface-wave project name: \"" + projectName + "\"");
        return;
    }
    // This name becomes the file name inside the inversions folder, hence the same check as for
    // the project.
    const std::string analysisName = m_options->value_get("analysis_name", "Inversion");
    if (!QuandorFileSystem::name_valid(analysisName)) {
        fail("Not a valid analysis name: \"" + analysisName + "\"");
        return;
    }
    const std::string projectPath = m_merge->swi_path(projectName);
    if (projectPath.empty() || !QuandorFileSystem::singleton().path_exists(projectPath)) {
        fail("The merge has no surface-wave project \"" + projectName + "\"");
        return;
    }
    m_model = std::make_shared<SWI_Model>(projectName, projectPath);

    // 4. Locations: every pick list, in ascending id.
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->Mutex);
        // Emptied first, so that each pick list appears once whatever the list held before.
        m_model->Locations.clear();
        for (const auto& [id, list] : m_model->PickLists)
            m_model->Locations.push_back(list);
    }

    // 5.–6. Options, printed and written back.
    m_layerCount = layerCount(m_options->value_getInt32("m_combo_layer_count", 2));
    m_maxMode = m_options->value_getInt32("m_combo_max_mode", 0);
    m_minFrequency = m_options->value_getDouble_Range("m_le_minfreq", 6, 0, 100);
    m_maxFrequency = m_options->value_getDouble_Range("m_le_maxfreq", 20, 0, 1000);
    m_poisson = m_options->value_getDouble_Range("m_le_poisson", 0.3, 0.00001, 10000000);
    m_density = m_options->value_getDouble_Range("m_le_density", 2, 0.5, 12);
    m_velocityStep = m_options->value_getDouble_Range("m_le_velstep", 6, 1, 12);
    m_edgeRange = m_options->value_getDouble_Range("m_le_edgedist", 1, 0.1, 20);
    m_edgeWeight = m_options->value_getDouble_Range("m_le_edgeweight", 1, 0, 1000);
    m_totalThickness = m_options->value_getDouble_Range("m_le_total_thickness", 100, 10, 2000);
    m_allowThicknessUpdate = m_options->value_getBool("m_chk_allow_thickness_update", true);
    // A fixed value rather than an option; it is still written back below as AnalysisDF.
    m_analysisFrequencyStep = 0.25;
    // Pick velocities and the layer thickness are divided by this factor before the inversion.
    const double conversion = m_model->Conversion;
    const char* const p = "SWI_InversionBatch::run() ";
    std::cout << p << "N " << m_layerCount << "\n"
              << p << "MinFreq " << m_minFrequency << "\n"
              << p << "MaxFreq " << m_maxFrequency << "\n"
              << p << "Poisson " << m_poisson << "\n"
              << p << "Rho " << m_density << "\n"
              << p << "VelocityStep " << m_velocityStep << "\n"
              << p << "EdgeRange " << m_edgeRange << "\n"
              << p << "EdgeWeight " << m_edgeWeight << "\n"
              << p << "TotalThickness " << m_totalThickness << "\n"
              << p << "AllowThicknessUpdate " << m_allowThicknessUpdate << "\n"
              << p << "Model->Conversion " << conversion << "\n"
              << p << "MaxMode " << m_maxMode << std::endl;
    // The values in use go back into the options because the options are serialized into the
    // results file, which thereby records the settings behind its models.
    m_options->value_putInt32("MaxMode", m_maxMode);
    m_options->value_put("Units", m_model->m_units);
    m_options->value_putInt32("N", m_layerCount);
    m_options->value_putDouble("Poisson", m_poisson);
    m_options->value_putDouble("Rho", m_density);
    m_options->value_putDouble("VelocityStep", m_velocityStep);
    m_options->value_putDouble("Conversion", conversion);
    m_options->value_putDouble("MinFreq", m_minFrequency);
    m_options->value_putDouble("MaxFreq", m_maxFrequency);
    m_options->value_putDouble("EdgeRange", m_edgeRange);
    m_options->value_putDouble("EdgeWeight", m_edgeWeight);
    m_options->value_putDouble("AnalysisDF", m_analysisFrequencyStep);
    m_options->value_putDouble("TotalThickness", m_totalThickness);
    m_options->value_putBool("AllowThicknessUpdate", m_allowThicknessUpdate);

    // 8.–10. Workers: thread helpers of this job, each on its own thread.
    const int32_t workers = workerCount(Tools_System::maxThreads());
    // Made for the final layer count, since each record takes its layout from this collection.
    m_results = std::make_shared<SWI_Inversion_Results_Collection>(m_layerCount);
    std::vector<std::unique_ptr<SWI_InversionBatch>> subsets;
    // A helper sees only what is copied here. A setting added to the job must be added to this
    // list too, or the workers will run with its default.
    for (int32_t w = 0; w < workers; ++w) {
        auto s = std::make_unique<SWI_InversionBatch>(false);
        s->prep_thread(m_options);
        s->m_threadIndex = w;
        s->m_threadCount = workers;
        s->m_merge = m_merge;
        s->m_model = m_model;
        s->m_results = m_results;
        s->m_layerCount = m_layerCount;
        s->m_maxMode = m_maxMode;
        s->m_totalThickness = m_totalThickness;
        s->m_allowThicknessUpdate = m_allowThicknessUpdate;
        s->m_density = m_density;
        s->m_poisson = m_poisson;
        s->m_velocityStep = m_velocityStep;
        s->m_minFrequency = m_minFrequency;
        s->m_maxFrequency = m_maxFrequency;
        s->m_edgeWeight = m_edgeWeight;
        s->m_edgeRange = m_edgeRange;
        s->m_analysisFrequencyStep = m_analysisFrequencyStep;
        s->m_invert = m_invert;
        // Lets the helper report progress on the job that was started instead of on itself.
        s->m_parent = this;
        subsets.push_back(std::move(s));
    }
    // One task per helper, so no two threads share a helper. The code below reads the results
    // without a lock and relies on the workers having finished.
    BoundedRunner::run(workers, workers, [&](int32_t k) { subsets[static_cast<size_t>(k)]->run_subset(); });
    std::cout << "SWI_InversionBatch::run() Done " << std::endl;

    // 11. The results file, records in ascending id.
    auto buffer = Buffer::instance(10000);
    // The order is the file format: magic, version, options, record count, records. A reader has
    // to take them in the same order.
    buffer->putInt32(SWI_Inversion_Results_Collection::Magic);
    buffer->putInt32(SWI_Inversion_Results_Collection::Version);
    m_options->serialize(buffer);
    // Locations that were skipped have no record, so this can be less than the number of pick
    // lists, and it may be 0.
    buffer->putInt32(static_cast<int32_t>(m_results->ShotMap.size()));
    for (const auto& [id, record] : m_results->ShotMap)
        record->serialize(buffer);
    const std::string folder = projectPath + "/inversions";
    auto& files = QuandorFileSystem::singleton();
    if (!files.path_create(folder)) {
        fail("The folder cannot be made: " + folder);
        return;
    }
    if (!files.buffer_save_replace(folder + "/" + analysisName, buffer, true))
        fail("The inversion results cannot be written: " + folder + "/" + analysisName);
}

// Locations are dealt out in turn: with 10 locations and 4 workers, worker 1 takes 1, 5 and 9.
// This needs no queue or lock, and neighbouring locations go to different workers.
void SWI_InversionBatch::run_subset()
{
    SWI_InversionBatch& job = m_parent ? *m_parent : *this;
    const int32_t w = m_threadIndex;
    // The loop below advances by this count, so a value of 0 would never end it.
    const int32_t count = std::max(1, m_threadCount);
    // One inversion object serves all locations of this worker, so its picks and settings are set
    // again for each one.
    SWI_Inversion inversion;
    inversion.Verbose = false;
    if (w == 0)
        job.status_Percent(0);

    std::vector<std::shared_ptr<SWI_PickList>> locations;
    {
        // The list is copied under the lock, so that the loop can go through it without holding
        // the lock.
        std::lock_guard<std::recursive_mutex> lock(m_model->Mutex);
        locations = m_model->Locations;
    }
    const auto L = static_cast<int32_t>(locations.size());
    // With more workers than locations the surplus ones stop here, which also keeps the
    // subtraction below from going negative.
    if (w >= L)
        return;
    // This worker's number of locations plus one. For 10 locations, 4 workers and worker 1 it is 1
    // + 8 / 4 + 1 = 4, so the three locations report 0, 25 and 50 percent.
    const int32_t K = 1 + (L - 1 - w) / count + 1;
    const double conversion = m_model->Conversion;
    int32_t c = 0;
    int64_t withoutGather = 0;
    for (int32_t i = w; i < L; i += count) {
        const double percent = c * 100.0 / K;
        // Only worker 0 reports, as a sample of the whole; the others would make the percentage
        // jump about.
        if (w == 0)
            job.status_Percent(percent);
        std::cout << "SWI_InversionBatch::run_subset() " << " ThreadIndex " << w << " percent " << percent
                  << std::endl;
        // Counted before the checks, so that skipped locations advance the progress too.
        ++c;

        // 2.–4. The picks in range, with at least three of mode 0.
        const auto& location = locations[static_cast<size_t>(i)];
        // A new list each time, so that picks of the previous location do not carry over.
        inversion.PickList = std::make_shared<SWI_PickList>();
        int32_t fundamental = 0;
        for (const auto& pick : location->m_picks) {
            const double v = pick->m_velocity / conversion;
            const double f = pick->m_frequency;
            // The limit of 100 applies after the conversion. With a factor of 2, a stored velocity
            // of 300 becomes 150 and stays, while 180 becomes 90 and is dropped.
            if (v > 100 && f >= m_minFrequency && f <= m_maxFrequency) {
                inversion.PickList->add(pick->m_mode, f, v);
                if (pick->m_mode == 0)
                    ++fundamental;
            }
        }
        if (fundamental < 3)
            continue;
        const int64_t id = location->m_shotId;
        // A location without a gather is skipped quietly and counted once at the end.
        std::shared_ptr<SWI_Shot_Gather> gather;
        {
            // The lock covers the lookup only; the shared pointer keeps the gather alive
            // afterwards.
            std::lock_guard<std::recursive_mutex> lock(m_model->Mutex);
            const auto found = m_model->Gathers.find(id);
            if (found != m_model->Gathers.end())
                gather = found->second;
        }
        if (id <= 0 || !gather) {
            // An ID of zero or below is skipped as well, but counts here only if its gather is
            // missing.
            withoutGather += gather ? 0 : 1;
            continue;
        }
        {
            // Saves inverting an ID that already has a record. The lock is released during the
            // inversion, so the check is repeated on entry.
            std::lock_guard<std::recursive_mutex> lock(m_results->Mutex);
            if (m_results->ShotMap.count(id))
                continue;
        }

        // 5. The inversion.
        inversion.EdgeRange = m_edgeRange;
        inversion.VelocityStep = m_velocityStep;
        inversion.EdgeWeight = m_edgeWeight;
        inversion.Poisson = m_poisson;
        inversion.prep(m_layerCount, m_poisson, m_analysisFrequencyStep);
        inversion.AllowThicknessUpdate = m_allowThicknessUpdate;
        // The starting model has equal layers. A total of 100 with 2 layers and a factor of 1
        // gives 50 each, and the limits let a layer range from 25 to 75.
        const double t = m_totalThickness / m_layerCount / conversion;
        inversion.MaxThickness = 1.5 * t;
        inversion.MinThickness = 0.5 * t;
        for (int32_t k = 0; k < m_layerCount; ++k)
            inversion.H->put(k, t);
        // Density has one value more than there are layers, hence the <=. An option of 2 is stored
        // as 2000.
        for (int32_t k = 0; k <= m_layerCount; ++k)
            inversion.Rho->put(k, 1000 * m_density);
        // A function set in m_invert takes the place of the built-in run. It must leave its
        // results in the inversion object, because they are read from there below.
        if (m_invert)
            m_invert(inversion);
        else
            inversion.run();

        // 6.–7. The location and a record of the collection's layout for N layers.
        std::cout << "SWI_InversionBatch::run_subset() " << " ThreadIndex " << w << " try to get gather " << i
                  << std::endl;
        const double x = gather->m_midpointEasting;
        const double y = gather->m_midpointNorthing;
        std::shared_ptr<SWI_Inversion_Results_Shot> record;
        {
            // BinShot belongs to the shared collection, so interpolating and copying it have to
            // happen under one lock; otherwise another worker could overwrite it in between.
            std::lock_guard<std::recursive_mutex> lock(m_results->Mutex);
            m_results->interpolate_bin(x, y);
            auto copy = Buffer::instance(100);
            // Going through a buffer gives the record its own values with the right layout,
            // independent of BinShot.
            m_results->BinShot->serialize(copy);
            // Back to the start, so that the record reads what was just written.
            copy->m_position = 0;
            record = std::make_shared<SWI_Inversion_Results_Shot>(copy);
        }

        // 8. Every meaningful value from the inversion.
        record->ShotID = id;
        record->X = x;
        record->Y = y;
        record->AverageError = inversion.AverageError;
        record->MaximumError = inversion.MaximumError;
        // Replaces the interpolated values. Vp, Vs and Rho have one entry more than H, so the two
        // loops end differently.
        for (int32_t k = 0; k <= m_layerCount; ++k) {
            record->Vp->put(k, inversion.Vp->get(k));
            record->Vs->put(k, inversion.Vs->get(k));
            record->Rho->put(k, inversion.Rho->get(k));
        }
        for (int32_t k = 0; k < m_layerCount; ++k)
            record->H->put(k, inversion.H->get(k));

        // 9. Entered once per id.
        std::lock_guard<std::recursive_mutex> lock(m_results->Mutex);
        // If two workers inverted the same ID, the first to enter wins and the other result is
        // dropped. The map and the list change together under the lock, so they hold the same
        // records.
        if (!m_results->ShotMap.count(id)) {
            m_results->ShotMap[id] = record;
            m_results->Shots.push_back(record);
        }
    }
    // Each worker prints its own count, so the total is the sum over the threads.
    if (withoutGather > 0)
        std::cout << "SWI_InversionBatch::run_subset() " << " ThreadIndex " << w << " locations without a gather "
                  << withoutGather << std::endl;
}

} // namespace Velmora
