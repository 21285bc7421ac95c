#pragma once

// Exercises the storage under each of the user's data roots: prints the file-system figures,
// writes a test file, lets ten workers append it thirty times to files of their own and fill
// SQLite tables of their own, and removes everything again. Every folder and file it writes is
// made by it with an exclusive create, under a fresh name when the usual one is taken, and only
// those are removed; the sizes shrink to a tenth of a root's free space and a twentieth of the
// memory. A failed write stops its worker with one report and ends the job "Failed".

#include "Job/Job_Base.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velmora {

class CheckFileSystem : public Job_Base {
public:
    explicit CheckFileSystem(bool flag = true);
    ~CheckFileSystem() override;

    void run() override;
    std::string processDescription() override;

    // The sizes of one root's check after the limits: test file bytes and rows per table.
    static void limitSizes(int64_t& fileBytes, int64_t& rows, bool haveFigures, uint64_t availableBytes,
                           uint64_t memoryBytes);

    // ---- test seams ----------------------------------------------------------------------------
    // Replaces statvfs (the same return and result).
    std::function<int(const std::string&, struct statvfs&)> m_statvfs;
    // Called after the workers of a root are joined, before anything is removed: the root, the
    // worker folders and the test file.
    std::function<void(const std::string&, const std::vector<std::string>&, const std::string&)> m_beforeRemoval;
    // Called once the worker folders are made, before the workers start.
    std::function<void(const std::vector<std::string>&)> m_afterFolders;
};

// One worker: appends the source file to its own file and fills its own SQLite table.
class CheckFileSystem_Thread {
public:
    CheckFileSystem_Thread() = default;
    CheckFileSystem_Thread(std::string folder, std::string source, int64_t rows);

    void run();

    std::string m_folder;
    std::string m_source;
    int64_t m_rows = 50000;
    // Why the worker stopped; empty when it finished.
    std::string m_failure;
};

} // namespace Velmora
