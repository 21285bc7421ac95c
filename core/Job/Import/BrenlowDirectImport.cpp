/*
 * Copies the gathers of a Brenlow project into a new dataset and builds a merge on it. The two
 * derived classes differ in the Kind they pass up, which sets the log and job names, the parent
 * folder and whether samples are kept; run() is shared. It checks names and merge folder, opens
 * the project, then reads gather by gather, optionally cuts each to a polygon and passes it to the
 * builder. The builder must finish before the merge is built.
 */
#include "Job/Import/BrenlowDirectImport.h"

#include "Gather/Gather.h"
#include "Job/Import/ImportFolders.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/Brenlow_Project.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Polygon.h"

#include <iostream>

namespace Velmora {

// Kind is copied, but its texts are bare pointers that the destructor still prints. They must
// therefore live as long as the job, as the string literals of the derived classes do.
BrenlowDirectImport::BrenlowDirectImport(bool flag, const Kind& kind)
    : Job_Base(flag)
    , m_kind(kind)
{
}

BrenlowDirectImport::~BrenlowDirectImport()
{
    std::cout << m_kind.className << "::~" << m_kind.className << "()" << std::endl;
}

BrenlowDirectImport_Seismic::BrenlowDirectImport_Seismic(bool flag)
    : BrenlowDirectImport(flag, {"BrenlowDirectImport_Seismic", "Brenlow >> Seismic", "SeismicDatasets", true})
{
}

BrenlowDirectImport_Picks::BrenlowDirectImport_Picks(bool flag)
    : BrenlowDirectImport(flag, {"BrenlowDirectImport_Picks", "Brenlow >> Picks", "PickDatasets", false})
{
}

void BrenlowDirectImport::run()
{
    const std::string tag = std::string(m_kind.className) + "::run()";
    std::cout << "================== " << tag << " ==========================" << std::endl;
    const std::string home = m_options->value_get("m_lumbra_home", "");
    const std::string root = m_options->value_get("m_cmbQuandorData", "");
    std::cout << tag << " home " << home << " projects " << home + "/RefractionProjects" << " QuandorPath " << root
              << std::endl;
    status_SetJob(m_kind.jobName);
    const std::string units = m_options->value_get("units", "Meters");
    const std::string project = m_options->value_get("brenlow_project", "");
    const std::string version = m_options->value_get("version", "");
    const int32_t poly = m_options->value_getInt32("poly", 0);
    const std::string mergeName = m_options->value_get("quandor_project", "");

    // Both names are checked because both become folder names: the project names the dataset,
    // mergeName the merge.
    for (const std::string& problem :
         {ImportFolders::targetProblem(root, mergeName), ImportFolders::targetProblem(root, project)})
        if (!problem.empty()) {
            status_Fail(problem);
            return;
        }
    auto& fs = QuandorFileSystem::singleton();
    // The builder refuses a merge folder in use: checked before the dataset is written.
    if (fs.path_exists(root + "/Merges/" + mergeName)) {
        status_Fail("merge " + mergeName + " exists: nothing imported");
        return;
    }
    Brenlow_Project brenlow(home, project, version);
    if (!brenlow.m_valid) {
        status_Fail("Brenlow project " + project + " (" + version + ") did not open" + withReason(brenlow.m_refusal));
        return;
    }
    // The project's own sort decides which start and count lists are used and which order the
    // builder is told. These must agree, since each gather read below is one receiver or one shot
    // accordingly.
    const bool byStation = brenlow.m_receiver_sorted;
    const auto& starts = byStation ? brenlow.m_receiver_starts : brenlow.m_shot_starts;
    const auto& counts = byStation ? brenlow.m_receiver_counts : brenlow.m_shot_counts;
    details_add_message(byStation ? "Station sort" : "Shot sort", false, false, false);
    const std::string order = byStation ? "Station" : "Shot";

    const std::string folder = ImportFolders::datasetFolder(root, m_kind.datasetParent, "brenlow_import_", project);
    if (folder.empty()) {
        status_Fail("cannot make the dataset folder under " + root);
        return;
    }
    SeismicDatasetBuilder builder(folder, order, units, m_kind.withSamples);
    if (!builder.ready()) {
        status_Fail("cannot write the dataset folder " + folder);
        return;
    }
    // A polygon of fewer than three vertices encloses nothing: no selection then.
    const bool polygon = brenlow.m_polygon && brenlow.m_polygon->size() >= 3;
    // poly selects what the polygon limits: 1 shots, 2 stations, 3 both. Other values, including
    // the default 0, keep all traces.
    const bool shotsInside = polygon && (poly == 1 || poly == 3);
    const bool stationsInside = polygon && (poly == 2 || poly == 3);
    // Gather i needs both a start and a count, so the shorter list sets the limit.
    const size_t n = std::min(starts.size(), counts.size());
    details_add_message("Project OK", false, false, false);
    details_add_int64("num_gathers", static_cast<int64_t>(n), false);

    int64_t read = 0;
    int64_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        // Progress is set on every 20th gather: with 200 gathers, i = 20 shows 10 percent.
        if (i % 20 == 0)
            status_Percent(static_cast<double>(i) * 100.0 / static_cast<double>(n));
        auto gather = brenlow.gather(static_cast<long>(starts[i]), static_cast<long>(counts[i]), m_kind.withSamples);
        // Counted before the polygon cut, while kept is counted after it, so the log shows how
        // many traces the selection removed.
        read += gather->traceCount();
        if (m_kind.withSamples && i == 0)
            gather->printAllHeaderRange(tag);
        // The cut gather replaces the one read, so the builder sees only the selection.
        if (shotsInside || stationsInside)
            gather = gather->clone_polygon(brenlow.m_polygon, shotsInside, stationsInside, false);
        kept += gather->traceCount();
        builder.add_gather(gather);
        if (i % 100 == 0)
            std::cout << tag << " gather " << i << " " << project << " traces read " << read << " kept " << kept
                      << std::endl;
    }
    builder.finish();

    MergeBuilder_SeismicDataset merge;
    merge.datasets = {folder};
    if (!merge.build(mergeName, root)) {
        status_Fail("merge " + mergeName + " could not be built on " + folder);
        return;
    }
    // Warnings become status comments and do not fail the import.
    for (const std::string& lacks : merge.warnings)
        status_AddComment(lacks);
    // Reached only when the merge was built, so no event names a merge that failed.
    QtUDP_Sender::singleton().send_mergeCreated(mergeName, root);
}

} // namespace Velmora
