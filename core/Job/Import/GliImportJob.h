#pragma once

// The job registered as "GliImportJob": GLI3D pick files become pick datasets
// "PickDatasets/gli3d_import_<merge>" (else the next "_v<k>_" folder) with a merge on each,
// either all files in one (method 1, numbers of file k moved up by k increments) or one per
// file in child jobs on their own threads. It sends no merge event. A file that does not open
// removes the unfinished dataset folder and ends the job "Failed".

#include "Job/Job_Base.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

class GliImportJob : public Job_Base {
public:
    explicit GliImportJob(bool flag = true);
    void run() override;
    std::string processDescription() override;

    // Imports every file of m_files into one dataset and one merge.
    void execute();
    using Job_Base::execute;

    std::string m_mergeName;
    std::string m_dataRoot;
    int64_t m_increment = 0;
    double m_binSize = 200.0;
    std::vector<std::string> m_files;
    bool m_reportStatus = false;

    // The pause between the starts of two child jobs.
    static inline int s_startPauseMs = 2000;
};

} // namespace Velmora
