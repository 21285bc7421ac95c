/*
 * Walks the sub-folders of a parent folder and runs a BinaryImportJob to completion for each one
 * that holds usable files, one after the other. The children get a copy of this job's options with
 * their own name, path and line shifts written over it, and their dataset names are collected
 * here. With "is_mega_merge" the children build no merges, and the collected names are passed to a
 * ProjectMergeJob_Datasets at the end.
 */
#include "Job/Import/BinaryImportJob_Multiple.h"

#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/ProjectMergeJob_Datasets.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <iostream>
#include <memory>

namespace Velmora {

BinaryImportJob_Multiple::BinaryImportJob_Multiple(bool flag)
    : Job_Base(flag)
{
}

BinaryImportJob_Multiple::~BinaryImportJob_Multiple()
{
    std::cout << "BinaryImportJob_Multiple::~BinaryImportJob_Multiple()" << std::endl;
}

std::string BinaryImportJob_Multiple::processDescription()
{
    return "Import multiple binary datasets";
}

void BinaryImportJob_Multiple::run()
{
    const bool isMerge = m_options->value_getBool("is_merge", false);
    const bool mega = m_options->value_getBool("is_mega_merge", false);
    const int32_t datasetCount = m_options->value_getInt32_Range("leDatasetCount", 5, 1, 100);
    const std::string root = m_options->value_get("QuandorPath", "");
    const std::string parent = m_options->value_get("ParentPath", "");
    std::string prefix = m_options->value_get("Prefix", "");
    const int32_t shotInc = m_options->value_getInt32_Range("leShotLineInc", 0, 0, 10000000);
    const int32_t stationInc = m_options->value_getInt32_Range("leStationLineInc", 0, 0, 10000000);
    std::string megaName;
    bool childMerge = isMerge;
    // The combined name becomes the prefix of the dataset names: with "All" and a sub-folder
    // "east", the child's name is "_Alleast". The children's own merges are switched off, whatever
    // "is_merge" said.
    if (mega) {
        megaName = m_options->value_get("le_merge_name", "");
        prefix = "_" + megaName;
        m_options->value_put("Prefix", prefix);
        m_options->value_putBool("is_merge", false);
        childMerge = false;
    }
    status_SetJob("Multi binary import");

    auto& fs = QuandorFileSystem::singleton();
    int32_t shotShift = 0;
    int32_t stationShift = 0;
    for (const std::string& sub : fs.subdirs(parent)) {
        const std::string path = parent + "/" + sub;
        const std::string files[] = {path + "/pick.dat", path + "/shot.dat", path + "/rec.dat"};
        // The && chain stops at the first missing file, so file_length is not asked about a file
        // that is not there. Each file must be longer than 100 bytes; a folder with a file of
        // exactly 100 is passed over.
        bool present = true;
        bool large = true;
        for (const std::string& file : files) {
            present = present && fs.file_exists(file);
            large = large && present && fs.file_length(file) > 100;
        }
        if (!present) {
            std::cout << "BinaryImportJob_Multiple::run() NO FILES" << " binaryPath " << path << std::endl;
        } else if (large) {
            auto child = std::make_unique<BinaryImportJob>(true);
            child->m_options = m_options->clone();
            status_Current("Importing " + sub);
            // Written after the clone so that these values win over the parent's. "BinaryPath" is
            // also the key that puts BinaryImportJob into child mode.
            child->m_options->value_put("DatasetName", prefix + sub);
            child->m_options->value_put("BinaryPath", path);
            child->m_options->value_putInt32("leDatasetCount", datasetCount);
            child->m_options->value_put("QuandorPath", root);
            child->m_options->value_putBool("is_merge", childMerge);
            child->m_options->value_putBool("send_event", false);
            child->m_options->value_putInt32("LineShiftShot", shotShift);
            child->m_options->value_putInt32("LineShiftStation", stationShift);
            child->run();
            // A failed child marks this job as failed but does not stop the loop. Its dataset is
            // still listed below if it was written before the failure.
            if (child->status_IsFailed())
                status_Fail("import of " + sub + " failed");
            m_datasetNames.insert(m_datasetNames.end(), child->m_datasetNames.begin(), child->m_datasetNames.end());
        }
        // The shifts grow for skipped folders too, so they depend on a folder's place in the
        // listing. With an increment of 1000 the third folder is shifted by 2000 even if the
        // second had no files.
        shotShift += shotInc;
        stationShift += stationInc;
    }

    if (!mega)
        return;
    status_Current("Merging " + megaName);
    auto merge = std::make_unique<ProjectMergeJob_Datasets>(true);
    merge->m_options = m_options->clone();
    merge->m_options->value_put("QuandorPath", root);
    merge->m_options->value_put("Merge_Name", megaName);
    merge->m_options->value_putBool("send_event", true);
    merge->m_options->value_putInt32("LineShiftShot", shotShift);
    merge->m_options->value_putInt32("LineShiftStation", stationShift);
    std::vector<std::string> datasets;
    // Each entry pairs a dataset name with its data root, separated by a comma.
    for (const std::string& name : m_datasetNames)
        datasets.push_back(name + "," + root);
    merge->m_options->list_put("Datasets", datasets);
    merge->run();
    // The merge from datasets is not built yet: say so rather than report a merge that is not there.
    status_Fail("no combined merge " + megaName + " is built from the imported datasets");
}

} // namespace Velmora
