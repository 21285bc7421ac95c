/*
 * Collects dataset paths from the connection files of the listed merges and has one
 * MergeBuilder_SeismicDataset build a new merge on them. run checks the target first, gathers
 * paths over the entire list, builds once and sends the event last. Each failure is reported
 * through status_Fail and returns at once, so the event follows only a successful build.
 */
#include "Job/Import/ProjectMergeJob_Merges.h"

#include "Job/Import/ImportFolders.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <iostream>
#include <vector>

namespace Velmora {

ProjectMergeJob_Merges::ProjectMergeJob_Merges(bool flag)
    : Job_Base(flag)
{
}

std::string ProjectMergeJob_Merges::processDescription()
{
    return "Project merge";
}

void ProjectMergeJob_Merges::run()
{
    m_options->printContents("ProjectMergeJob_Merges::run()", true);
    const std::string name = m_options->value_get("Merge_Name", "");
    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string method = m_options->value_get("DatasetMethod", "");
    const std::vector<std::string> merges = m_options->list_get("Merges");
    m_options->value_getDouble_Range("leSize", 200.0, 10.0, 2000.0);
    m_options->value_get("Units", "Feet");
    status_SetJob("Merge");
    m_options->value_getBool("chk_auto_inc", true);

    const std::string problem = ImportFolders::targetProblem(root, name);
    if (!problem.empty()) {
        status_Fail(problem);
        return;
    }
    // Only the two connection kinds are read; any other method collects nothing.
    std::string connections;
    if (method == "DatasetMethod_Seismic")
        connections = "Seismic_DatasetConnections";
    else if (method == "DatasetMethod_PDS")
        connections = "PDS_DatasetConnections";

    auto& fs = QuandorFileSystem::singleton();
    MergeBuilder_SeismicDataset builder;
    for (const std::string& entry : merges) {
        std::vector<std::string> pieces;
        Tools_Strings::splitCSV(entry, pieces);
        // An entry without a second field has no root to look under and is skipped.
        if (pieces.size() < 2)
            continue;
        // The name becomes part of a path below. A bad one ends the whole job, while an absent
        // merge folder merely drops its entry.
        if (!QuandorFileSystem::name_valid(pieces[0])) {
            status_Fail("bad merge name in the list: " + pieces[0]);
            return;
        }
        const std::string mergeFolder = pieces[1] + "/Merges/" + pieces[0];
        if (connections.empty() || !fs.path_exists(mergeFolder))
            continue;
        // Entry "A,/data" with DatasetMethod_PDS leads to /data/Merges/A/PDS_DatasetConnections.
        const std::string folder = mergeFolder + "/" + connections;
        if (!fs.path_exists(folder))
            continue;
        // Paths add up over the entries in list order; a dataset connected to two listed merges is
        // pushed twice.
        for (const std::string& file : fs.files_qt(folder, "connection"))
            builder.datasets.push_back(fs.dataStore_read(folder + "/" + file)->value_get("Path", ""));
    }
    std::cout << "ProjectMergeJob_Merges::run() datasets " << builder.datasets.size() << std::endl;
    // An unknown method also ends here, since an empty connections name makes the loop skip every
    // entry.
    if (builder.datasets.empty()) {
        status_Fail("no dataset collected: merge " + name + " not built");
        return;
    }
    if (!builder.build(name, root)) {
        status_Fail("merge " + name + " could not be built");
        return;
    }
    // These come from a build that succeeded, so they are added as comments and the event still
    // follows.
    for (const std::string& lacks : builder.warnings)
        status_AddComment(lacks);
    QtUDP_Sender::singleton().send_mergeCreated(name, root);
}

} // namespace Velmora
