#pragma once

// Writes one pick column of a merge with its geometry as a binary subset: the unkilled shot and
// station rows (inside the merge's polygon when asked) as "shot.csv"/"rec.csv" and 72-byte
// geometry records "shot.dat"/"rec.dat", and one 12-byte pick record per trace of every exported
// shot in "pick.dat", which is replaced. A merge or folder it cannot use ends it "Failed".

#include "Job/Job_Base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Table;

class BinaryPickFormatExport_Job : public Job_Base {
public:
    explicit BinaryPickFormatExport_Job(bool flag = true);
    ~BinaryPickFormatExport_Job() override;

    void run() override;
    std::string processDescription() override;
    // Does nothing.
    void exportTrace(const std::shared_ptr<Program_Merge>& merge, const std::string& a, const std::string& b);

    // Appends n pick records (shot ID, station ID, pick: 12 little-endian bytes each) to the file,
    // packed from the three arrays a block at a time; the file is made when missing.
    static void appendPickRecords(const std::string& path, const int32_t* shots, const int32_t* stations,
                                  const float* picks, size_t n);

    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
};

// A worker that nothing creates; its run does nothing.
class BinaryPickFormatExport_Job_Thread {
public:
    BinaryPickFormatExport_Job_Thread() = default;
    void run() {}
};

} // namespace Velmora
