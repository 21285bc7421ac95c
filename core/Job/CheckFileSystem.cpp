/*
 * For each data root in turn, run() fits the sizes to the root, makes a test file and one folder
 * per worker, starts a thread per worker, joins them all and removes what it made. The workers all
 * read the same test file but write only into their own folders. Each leaves the reason for a stop
 * in m_failure, which run() reads after the join. A root that cannot be used fails the job, yet
 * the loop goes on to the next one.
 */
#include "Job/CheckFileSystem.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <memory>
#include <thread>

namespace Velmora {

namespace {

// limitSizes() budgets with this count and the folder names contain it, so a change reaches both.
constexpr int kWorkers = 10;
// In each pass a worker appends the test file once and its table rows once.
constexpr int kPasses = 30;
// What one row costs in a worker's database, for the space budget.
constexpr int64_t kRowBytes = 40;

// A folder made here and now, under the usual name or the first free "<name>_<k>"; empty when
// none could be made.
std::string makeOwnFolder(const std::string& base)
{
    // mkdir fails when the name exists, so success proves that this call made the folder and that
    // it may be removed later. The names tried are base, base_2 and so on up to base_999.
    for (int k = 1; k < 1000; ++k) {
        const std::string path = k == 1 ? base : base + "_" + std::to_string(k);
        if (::mkdir(path.c_str(), 0755) == 0)
            return path;
        // Another error, such as a missing parent or no permission, would meet the next names too,
        // so the search ends.
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// A file made here and now: "<stem>.buff" or the first free "<stem>_<k>.buff".
std::string makeOwnFile(const std::string& stem)
{
    for (int k = 1; k < 1000; ++k) {
        const std::string path = k == 1 ? stem + ".buff" : stem + "_" + std::to_string(k) + ".buff";
        // O_EXCL together with O_CREAT makes open fail on an existing file, so nobody's data is
        // opened or truncated.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// Physical memory as pages times page size: 4194304 pages of 4096 bytes give 16 GiB. sysconf
// returns -1 for a figure it cannot tell, and 1 GiB is assumed then.
uint64_t memoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : uint64_t(1) << 30;
}

// Made-up rows with distinct IDs on a diagonal: row 0 has ID 1000 at (2000, 2000), row 1 has ID
// 1001 at (4000, 4000). The name "Shot" is also the one the row counts in the database are asked
// for.
std::shared_ptr<Table> shotTable(int64_t rows)
{
    auto table = Table::instance("Shot", size_t(rows));
    const size_t id = size_t(table->column_index("ID", DataType::Int64));
    const size_t x = size_t(table->column_index("Easting", DataType::Float64));
    const size_t y = size_t(table->column_index("Northing", DataType::Float64));
    for (int64_t r = 0; r < rows; ++r) {
        table->putInt64(size_t(r), id, 1000 + r);
        table->putDouble(size_t(r), x, 2000.0 * double(r + 1));
        table->putDouble(size_t(r), y, 2000.0 * double(r + 1));
    }
    return table;
}

} // namespace

// ---- CheckFileSystem_Thread ------------------------------------------------------------------------

CheckFileSystem_Thread::CheckFileSystem_Thread(std::string folder, std::string source, int64_t rows)
    : m_folder(std::move(folder)), m_source(std::move(source)), m_rows(rows)
{
}

// Every step is judged by its effect, a file length or a row count, and the first mismatch fills
// m_failure and ends the worker.
void CheckFileSystem_Thread::run()
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // makeOwnFolder() returns an empty name when it could make nothing, and such a worker ends
    // here.
    if (m_folder.empty() || !fs.path_exists(m_folder)) {
        std::cout << "CheckFileSystem_Thread::run() " << " bad path " << m_folder << std::endl;
        m_failure = "no folder of its own (" + m_folder + ")";
        return;
    }
    const std::string appendFile = m_folder + "/temp.buff";
    const std::string database = m_folder + "/temp.db";
    auto table = shotTable(m_rows);
    SqliteShared& sql = SqliteShared::singleton();
    sql.createTable(database, table, true);
    // Creating the table must also have stored its rows: this first set is the one the later
    // counts start from.
    if (sql.rowCount(database, "Shot") != m_rows) {
        m_failure = "the table \"Shot\" of " + database + " could not be made";
        return;
    }
    uint64_t expected = 0;
    for (int i = 0; i < kPasses; ++i) {
        // Read anew in every pass, so that reading is exercised as often as writing.
        auto source = fs.buffer_read_file(m_source);
        // A null buffer counts as zero bytes, which fails the pass below.
        const uint64_t bytes = source ? source->length() : 0;
        if (bytes > 0) {
            // A first append creates the file from the bytes before the cursor.
            source->m_position = bytes;
            fs.buffer_append(appendFile, source, bytes);
        }
        expected += bytes;
        // The file starts out missing in a fresh folder, so its length must equal the running
        // total: with a source of 1000 bytes, 1000 after pass 0 and 3000 after pass 2.
        if (bytes == 0 || fs.file_length(appendFile) != expected) {
            m_failure = "appending to " + appendFile + " failed in pass " + std::to_string(i);
            return;
        }
        // Whole lines: ten workers print side by side.
        Errors::printLine("CheckFileSystem_Thread::run()  append " + std::to_string(i) + " file " + appendFile);
        sql.appendTable(database, table, true);
        // The first set plus i + 1 appended ones: with 50000 rows, 100000 after pass 0 and 1550000
        // after pass 29.
        if (sql.rowCount(database, "Shot") != m_rows * (i + 2)) {
            m_failure = "inserting into " + database + " failed in pass " + std::to_string(i);
            return;
        }
        Errors::printLine("CheckFileSystem_Thread::run()  SS append " + std::to_string(i) + " filedb " + database);
    }
}

// ---- CheckFileSystem -------------------------------------------------------------------------------

CheckFileSystem::CheckFileSystem(bool flag)
    : Job_Base(flag)
{
}

CheckFileSystem::~CheckFileSystem() = default;

std::string CheckFileSystem::processDescription()
{
    return "test file system";
}

// Cuts both sizes in place: first the file by memory, then the rows by disk space, then the file
// by what the rows leave. With 100 GB free the budget is 10 GB; 50000 rows take 620 MB of it, and
// the remaining 9.38 GB allow a file of 31162790 bytes.
void CheckFileSystem::limitSizes(int64_t& fileBytes, int64_t& rows, bool haveFigures, uint64_t availableBytes,
                                 uint64_t memoryBytes)
{
    // Ten workers hold the test file at once.
    fileBytes = std::min<int64_t>(fileBytes, int64_t(memoryBytes / 20 / kWorkers));
    if (haveFigures) {
        const int64_t budget = int64_t(availableBytes / 10);
        // Each worker stores a row 31 times, once at creation and once per pass, so one row costs
        // 10 * 31 * 40 = 12400 bytes.
        const int64_t rowWrites = int64_t(kWorkers) * (kPasses + 1) * kRowBytes;
        // Rows may use at most half of the budget, which leaves the other half or more to the
        // files.
        rows = std::min<int64_t>(rows, budget / 2 / rowWrites);
        const int64_t left = budget - rows * rowWrites;
        // The test file exists once itself and is copied 10 * 30 times, hence 301.
        fileBytes = std::min<int64_t>(fileBytes, left / (1 + int64_t(kWorkers) * kPasses));
    }
    // The floors come last because the divisions can yield 0 on a nearly full disk, and a worker
    // takes an empty source for a failure.
    fileBytes = std::max<int64_t>(fileBytes, 1);
    rows = std::max<int64_t>(rows, 1);
}

void CheckFileSystem::run()
{
    status_SetJob("File system check");
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const int64_t askedBytes = m_options->value_getInt64("TestFileBytes", 500000000);
    const int64_t askedRows = m_options->value_getInt64("TestRows", 50000);
    if (askedBytes < 1 || askedRows < 1) {
        status_Fail("\"TestFileBytes\" and \"TestRows\" must be at least 1");
        return;
    }
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get()) {
        status_Current(root);
        std::cout << "CheckFileSystem::run() " << " begin checking " << root << std::endl;
        // Zeroed, so that the figures passed on below are defined even when the query fails.
        struct statvfs stat {};
        const int queried = m_statvfs ? m_statvfs(root, stat) : ::statvfs(root.c_str(), &stat);
        // A failed query is only printed. The check goes on with the memory limit alone, since
        // haveFigures is then false.
        if (queried != 0) {
            std::cout << "CheckFileSystem::run() " << " ERROR call to statvfs failed for " << root << std::endl;
        } else {
            std::cout << "stat.f_bsize = " << stat.f_bsize << "\n"
                      << "stat.f_frsize = " << stat.f_frsize << "\n"
                      << "stat.f_blocks = " << stat.f_blocks << "\n"
                      << "stat.f_bfree = " << stat.f_bfree << "\n"
                      << "stat.f_bavail = " << stat.f_bavail << "\n"
                      << "stat.f_files = " << stat.f_files << "\n"
                      << "stat.f_ffree = " << stat.f_ffree << "\n"
                      << "stat.f_favail = " << stat.f_favail << "\n"
                      << "stat.f_fsid = " << stat.f_fsid << "\n"
                      << "stat.f_flag = " << stat.f_flag << "\n"
                      << "stat.f_namemax = " << stat.f_namemax << std::endl;
        }
        // Fresh copies for every root, because limitSizes() changes them and a small root must not
        // shrink the next one's test.
        int64_t fileBytes = askedBytes, rows = askedRows;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize rather than
        // f_bsize.
        limitSizes(fileBytes, rows, queried == 0, uint64_t(stat.f_bavail) * uint64_t(stat.f_frsize), memoryBytes());

        if (!fs.path_exists(root)) {
            status_Fail("The data root " + root + " does not exist: not checked");
            continue;
        }
        const std::string testFile = makeOwnFile(root + "/temp");
        std::cout << "CheckFileSystem::run() " << " create empty test file " << testFile << std::endl;
        if (testFile.empty()) {
            status_Fail("No test file could be made in " + root);
            continue;
        }
        {
            // The inner scope gives up this buffer before the workers load their own copies of the
            // file.
            auto zeros = Buffer::instance(uint64_t(fileBytes));
            fs.buffer_save(testFile, zeros, false);
        }
        if (fs.file_length(testFile) != uint64_t(fileBytes)) {
            status_Fail("The test file " + testFile + " could not be written");
            fs.file_delete(testFile);
            continue;
        }
        std::cout << "CheckFileSystem::run() " << " empty test file ok " << std::endl;

        // The workers' folders go under "Datasets", whose dataset lists leave "check_disk" out.
        const std::string datasets = root + "/Datasets";
        // True only when the folder was missing and was made here; an existing "Datasets" gives
        // false and is left alone at the end.
        const bool madeDatasets = ::mkdir(datasets.c_str(), 0755) == 0;
        std::vector<std::unique_ptr<CheckFileSystem_Thread>> workers;
        std::vector<std::string> folders;
        for (int m = 1; m <= kWorkers; ++m) {
            // An empty result is still stored, so that folders[w] and workers[w] stay paired; the
            // worker reports it itself.
            const std::string folder = makeOwnFolder(datasets + "/check_disk_" + std::to_string(m) + "_" + std::to_string(kWorkers));
            workers.push_back(std::make_unique<CheckFileSystem_Thread>(folder, testFile, rows));
            folders.push_back(folder);
            std::cout << "CheckFileSystem::run() " << " launch check sub path " << folder << std::endl;
        }
        if (m_afterFolders)
            m_afterFolders(folders);
        std::vector<std::thread> threads;
        // The lambda refers to the vector's element, so workers must not be changed until the
        // threads are joined.
        for (auto& worker : workers)
            threads.emplace_back([&worker] { worker->run(); });
        // Everything below reads the workers' results or deletes their files, so all of them must
        // have ended.
        for (std::thread& t : threads)
            t.join();
        if (m_beforeRemoval)
            m_beforeRemoval(root, folders, testFile);
        for (size_t w = 0; w < workers.size(); ++w) {
            std::cout << "CheckFileSystem::run() " << " delete path " << folders[w] << std::endl;
            // An empty name stands for a folder that was never made and must not reach the
            // recursive removal.
            if (!folders[w].empty())
                fs.path_removeAll(folders[w]);
            if (!workers[w]->m_failure.empty())
                status_Fail("Worker " + std::to_string(w + 1) + " in " + root + ": " + workers[w]->m_failure);
        }
        std::cout << "CheckFileSystem::run() " << " finished checking " << root << std::endl;
        fs.file_delete(testFile);
        // rmdir removes only an empty folder, so anything placed there by others in the meantime
        // survives.
        if (madeDatasets)
            ::rmdir(datasets.c_str());
    }
    status_Finished();
}

} // namespace Velmora
