#pragma once

// The job registered as "BinaryImportJob": a binary geometry folder ("shot.dat", "rec.dat",
// "pick.dat") becomes a pick dataset "PickDatasets/binary_picks_import_<merge>" (else the next
// "_v<k>_" folder) with a merge of that name, announced by "Event_MergeCreated". Run as a child
// of the multiple import it reads "BinaryPath", names dataset and merge after "DatasetName",
// shifts its line numbers, builds its merge only with "is_merge" and announces it only with
// "send_event". Picks naming an unknown shot or station are skipped and counted.

#include "Job/Job_Base.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

class BinaryImportJob : public Job_Base {
public:
    explicit BinaryImportJob(bool flag = true);
    ~BinaryImportJob() override;
    void run() override;
    std::string processDescription() override;

    // Added to both coordinates of both tables, after swapping the axes, by "chkObfuscate".
    static constexpr double DisguiseOffset = 1000000.0;
    // Pick records read at once.
    static inline uint64_t s_chunkRecords = 250000;

    // The unit name a bin size gives: "Meters" below 66, else "Feet".
    static std::string unitsOfBinSize(double binSize);

    // The dataset folder names this run wrote (the last part of the path).
    std::vector<std::string> m_datasetNames;
};

} // namespace Velmora
