#pragma once

// The job registered as "SegyImportHDF5": turns SEG-Y field files into seismic dataset folders
// ("SeismicDatasets/segy_import_<merge>") under the data root and builds a merge on each new
// dataset, announced by "Event_MergeCreated" only when the merge was built. The merge is built in
// a hidden staging folder inside the merges folder (where a link leads, on the same disk) and put
// in place by one rename at the end, so that a killed import leaves no merge rather than a
// half-made one. Only shot-sorted files are imported. Every refusal ends the job with "Result" =
// "Failed" and a status comment; a refusal after the staging (a write that failed, with the
// system's reason and the file, a merge that could not be built or put in place) also removes the
// dataset the import made, so that nothing of it is left.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class SegyImportHDF5 : public Job_Base {
public:
    explicit SegyImportHDF5(bool flag = true);
    ~SegyImportHDF5() override;

    // One import, or per-file imports in child jobs (option "cmbDatasetMethod").
    void run() override;
    std::string processDescription() override;

    // The whole import of the options' "Files" into one dataset and one merge.
    void execute();
    using Job_Base::execute;

    // The dataset folder an import under this merge name would write: "segy_import_<name>",
    // else "segy_import_v<k>_<name>" for the first free k from 2. Makes "SeismicDatasets".
    static std::string datasetFolder(const std::string& root, const std::string& name);

    // When true the job sets its job name, current step and percentage.
    bool m_reportStatus = false;

    // The option a launching window sets to know its import's updates: the job's status carries
    // it back unchanged.
    static constexpr const char* LaunchKey = "LaunchID";

    // Unit conversion of "chk_convert_to_meters": one foot in meters, taken as 1/3.2808.
    static constexpr double FeetToMeters = 0.30480370641307;

private:
    // "Result" = "Failed" with the reason as a status comment and one log line.
    void refuse(const std::string& reason);
    // The data root must be an existing folder and the merge name a valid folder name.
    bool targetOk(const std::string& root, const std::string& name);
    // True (refused with a comment) when a merge of that name already holds files.
    bool mergeTaken(const std::string& root, const std::string& name);
    // Removes a staging folder of this import (only one inside the merges folder).
    static void removeStage(const std::string& merges, const std::string& stage);
    // A refusal after the staging: the dataset folder this import made (only one of the root's
    // dataset folders) and the staging folder go first.
    void abandon(const std::string& root, const std::string& merges, const std::string& stage,
                 const std::string& dataset, const std::string& reason);
    // The job's own details record, while its details go to the new dataset's history.
    std::string m_jobDetailsPath;
};

} // namespace Velmora
