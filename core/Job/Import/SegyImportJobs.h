#pragma once

// The three older SEG-Y import job classes the runner knows by name. Each run does nothing in
// this system: a launch only starts and finishes. Their members are never filled; the dataset
// workers (SegyImportSorted_Dataset, SegyImportJob_Dataset) are components without a driver.

#include "Job/Job_Base.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class SegyImportSorted_TempGeom;

class SegyImportJob : public Job_Base {
public:
    explicit SegyImportJob(bool flag = true);
    ~SegyImportJob() override;
    void run() override {}
    std::string processDescription() override { return "Import SEG-Y files"; }
    void run_threads() {}
};

class SegyImportJob_Child : public Job_Base {
public:
    explicit SegyImportJob_Child(bool flag = true);
    ~SegyImportJob_Child() override;
    void run() override {}
    std::string processDescription() override { return "Import SEG-Y files"; }
    void createMerge() {}

    std::vector<std::string> m_files;
    std::vector<std::string> m_names;
};

class SegyImportSorted : public Job_Base {
public:
    explicit SegyImportSorted(bool flag = true);
    ~SegyImportSorted() override;
    void run() override {}
    std::string processDescription() override { return "Import SEG-Y files"; }
    void createMerge() {}

    std::vector<std::string> m_files;
    std::vector<std::string> m_names;
    std::shared_ptr<SegyImportSorted_TempGeom> m_tempGeom;
};

// A plain record of empty operations.
class SegyImportJob_Thread {
public:
    SegyImportJob_Thread() = default;
    void readNextGather() {}
    void updateGeometry() {}
    void storeSeismic() {}
    void computeGridData() {}
    void createTraceTable() {}
    void updateSqlAndDisk() {}
    void addSparse() {}

    int64_t m_first = 0;
    int64_t m_count = 0;
};

} // namespace Velmora
