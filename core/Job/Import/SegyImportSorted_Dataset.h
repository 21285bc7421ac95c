#pragma once

// One dataset worker of the older sorted SEG-Y import: reads its files by shot ensembles, by
// station ensembles (workers of one import take every dataset-count-th ensemble) or in chunks,
// optionally moves the coordinates away from the true ones, records the keys in the shared
// collector and stores each gather (SegyImport_DatasetWorker), timing each step.

#include "Job/Import/SegyImport_DatasetWorker.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class SegyImportSorted_TempGeom;

class SegyImportSorted_Dataset : public SegyImport_DatasetWorker {
public:
    SegyImportSorted_Dataset();
    ~SegyImportSorted_Dataset() override;

    void scanSegy();
    void scan_shot();
    void scan_station();
    void handleGather(const std::shared_ptr<Gather>& gather) override;

    std::shared_ptr<SegyImportSorted_TempGeom> m_tempGeom;
    bool m_shotSorted = false;
    bool m_stationSorted = false;
    // The ensemble work list of the shot scan.
    std::vector<int32_t> m_ensembleFile;
    std::vector<int64_t> m_ensembleFirst;
    std::vector<int32_t> m_ensembleCount;
    std::map<std::string, int64_t> m_timing;
    int32_t m_datasetNumber = 0;
    int32_t m_datasetCount = 1;
    bool m_anonymise = false;
    double m_xShift = 0;
    double m_yShift = 0;
    double m_angle = 0;
};

} // namespace Velmora
