// Whoever reads a merge after a pick import was killed in its write phase, with no import in
// between, reads the old picks: the delay-time analysis solves the model it solved before, the
// picker's gather read (in a merge opened after the kill, and in one a window kept open since
// before it) shows the old picks, and the pick export writes the file it wrote before. Where the
// stopped import's journal cannot be used, each of them refuses with the reason instead of
// reading a column of old and new picks. The import is killed (kill -9) in a child process at its
// step seam, after every cell of the table is written and before its commit point.

#include "Gather/Gather.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/PickExport_XYP_Job.h"
#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "SolvedLine.h"
#include "StoppedPickImport.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

struct AnalysisJob : DelayTimeJob_BigData {
    AnalysisJob() : DelayTimeJob_BigData(true) {}
    using Job_Base::m_statusComments;
};

constexpr float kLater = 7.0f; // ms the imported picks lie after the old ones

// Every shot gather of the merge as the picker reads it, in the order of the shot table.
void forEachShotGather(Program_Merge& merge, const std::function<void(Gather&)>& use)
{
    auto shots = merge.geometry_Shot();
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        capture([&] { merge.gather(g, long(shots->getInt64(r, id)), true, "Shot"); });
        use(*g);
    }
}

// Every trace of the merge as the picker reads it: its shot and station IDs and its pick, one
// line each; "" when a gather gives no traces.
std::string pickerRead(Program_Merge& merge)
{
    std::string text;
    bool empty = false;
    forEachShotGather(merge, [&](Gather& g) {
        empty = empty || g.traceCount() == 0;
        char line[96];
        for (int t = 0; t < g.traceCount(); ++t) {
            std::snprintf(line, sizeof line, "%lld %lld %.4f\n", (long long)std::llround(g.headerDouble(t, "Shot", "ShotID")),
                          (long long)std::llround(g.headerDouble(t, "Station", "StationID")),
                          g.headerDouble(t, "Trace", "Pick_User"));
            text += line;
        }
    });
    return empty ? "" : text;
}

// A pick file that gives every picked trace of the merge a pick kLater ms after its own.
std::string laterPicks(Program_Merge& merge)
{
    std::string text;
    forEachShotGather(merge, [&](Gather& g) {
        char line[160];
        for (int t = 0; t < g.traceCount(); ++t) {
            const double pick = g.headerDouble(t, "Trace", "Pick_User");
            if (pick < 0)
                continue;
            std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f,%.3f,%.4f\n", g.headerDouble(t, "Shot", "Easting"),
                          g.headerDouble(t, "Shot", "Northing"), g.headerDouble(t, "Station", "Easting"),
                          g.headerDouble(t, "Station", "Northing"), pick + kLater);
            text += line;
        }
    });
    return text;
}

// The model's column files (its description and history carry the run's time).
std::string modelColumns(const std::string& folder)
{
    std::string all;
    for (const auto& [name, bytes] : folderFiles(folder))
        // The save stamp is a token of each save, as the description and history carry times.
        if (name.find("Description") == std::string::npos && name.find("History") == std::string::npos &&
            name != Velmora::ModelSaveSet::StampName)
            all += name + "\n" + bytes;
    return all;
}

void putBack(const std::string& folder, const std::map<std::string, std::string>& files)
{
    fs::remove_all(folder);
    for (const auto& [name, bytes] : files) {
        const fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

// The picks the trace table's data file holds, read byte for byte (an opening would settle).
std::vector<float> storedPicks(const std::string& table, int64_t bytesPerRow, int64_t offset)
{
    return floatsAt(table + "/data", size_t(offset), size_t(bytesPerRow));
}

struct Reader {
    const char* name;
    // What the reader read, or why it refused ("refused: <reason>").
    std::function<std::string()> read;
    std::string before = {};
};

struct KilledImportLine {
    SyntheticMergeFixture f;
    std::string table = f.datasetPath + "/TraceTable";
    std::string file = f.root + "/later.txt";
    std::map<std::string, std::string> modelStart;
    int64_t bytesPerRow = 0, pickOffset = 0;
    std::vector<float> oldPicks;
    std::vector<Reader> readers;

    KilledImportLine()
    {
        if (!f.ok() || !f.model)
            return;
        saveStartingSolution(*f.model);
        f.model.reset();
        modelStart = folderFiles(f.modelPath());
        writeText(file, laterPicks(*f.merge));
        capture([&] {
            auto t = DiskTable::instance(table, false);
            bytesPerRow = t->m_bytesPerRow;
            pickOffset = t->column_get(t->column_index("Pick_User"))->Offset;
        });
        oldPicks = storedPicks(table, bytesPerRow, pickOffset);
        readers = {
            {"the delay-time analysis",
             [this] {
                 std::string result, last;
                 capture([&] {
                     AnalysisJob job;
                     job.execute(f.options());
                     result = job.status_Get("Result");
                     last = job.m_statusComments.empty() ? "" : job.m_statusComments.back();
                 });
                 const std::string read = result == "Success" ? modelColumns(f.modelPath()) : "refused: " + last;
                 putBack(f.modelPath(), modelStart);
                 return read;
             }},
            {"a gather read as the picker reads it, in a merge opened now",
             [this] {
                 std::string refusal;
                 std::shared_ptr<Program_Merge> merge;
                 capture([&] { merge = Program_Merge::instance(f.mergeName, f.root, refusal); });
                 return merge ? pickerRead(*merge) : "refused: " + refusal;
             }},
            {"a gather read as the picker reads it, in a merge kept open since before",
             [this] {
                 const std::string read = pickerRead(*f.merge);
                 return read.empty() ? "refused: no traces" : read;
             }},
            {"the pick export",
             [this] {
                 const std::string out = f.root + "/export.txt";
                 fs::remove(out);
                 auto o = DataStore::instance();
                 o->value_put("ClassName", "PickExport_XYP_Job");
                 o->value_put("Merge_Name", f.mergeName);
                 o->value_put("QuandorPath", f.root);
                 o->value_put("File", out);
                 o->value_put("Delimit", "Comma");
                 o->value_put("pickName", "Pick_User");
                 const JobRun run = runHere<PickExport_XYP_Job>(o);
                 if (run.result == "Failed")
                     return "refused: " + (run.comments.empty() ? std::string() : run.comments.back());
                 return readFile(out);
             }},
        };
        for (Reader& r : readers)
            r.before = r.read();
    }

    // Kills an import of the later picks after it wrote every cell; how many picks it left new.
    int64_t stopImport()
    {
        const pid_t pid = stopPickImportAt(pickImportOptions(f.mergeName, f.root, file), "written");
        EXPECT_GT(pid, 0);
        const auto now = storedPicks(table, bytesPerRow, pickOffset);
        int64_t newer = 0;
        for (size_t r = 0; r < now.size() && r < oldPicks.size(); ++r)
            newer += std::fabs(now[r] - (oldPicks[r] + kLater)) < 1e-3f ? 1 : 0;
        return newer;
    }
};

} // namespace

TEST(PickImportReaders, EachReaderAfterAKilledImportReadsTheOldPicks)
{
    EventReader events;
    KilledImportLine line;
    ASSERT_TRUE(line.f.ok()) << line.f.built.out;
    ASSERT_EQ(line.readers.size(), 4u);
    int64_t picked = 0;
    for (float p : line.oldPicks)
        picked += p >= 0 ? 1 : 0;
    ASSERT_GT(picked, 1000);
    for (const Reader& r : line.readers) {
        SCOPED_TRACE(r.name);
        ASSERT_GT(r.before.size(), 100u);
        ASSERT_EQ(r.before.rfind("refused", 0), std::string::npos) << r.before;
        // Every picked trace holds its new pick, the import's commit point not reached.
        EXPECT_EQ(line.stopImport(), picked);
        ASSERT_TRUE(fs::exists(line.table + "/" + PickImportReader::JournalName));
        EXPECT_TRUE(r.read() == r.before);
        EXPECT_TRUE(storedPicks(line.table, line.bytesPerRow, line.pickOffset) == line.oldPicks);
        EXPECT_FALSE(fs::exists(line.table + "/" + PickImportReader::JournalName));
    }
}

TEST(PickImportReaders, AKilledImportThatCannotBePutBackIsRefusedWithTheReason)
{
    EventReader events;
    KilledImportLine line;
    ASSERT_TRUE(line.f.ok()) << line.f.built.out;
    const std::string journal = line.table + "/" + PickImportReader::JournalName;
    const std::string reason = "The pick journal " + journal +
                               " is damaged: the picks a stopped import wrote into the table cannot be put back; the "
                               "table stays closed until the file is removed";
    line.stopImport();
    const std::string whole = readFile(journal);
    ASSERT_FALSE(whole.empty());
    fs::resize_file(journal, whole.size() - 9);
    for (const Reader& r : line.readers) {
        SCOPED_TRACE(r.name);
        const std::string read = r.read();
        EXPECT_EQ(read.rfind("refused: ", 0), 0u) << read.substr(0, 300);
        if (std::string(r.name).find("kept open") == std::string::npos) {
            EXPECT_NE(read.find(reason), std::string::npos) << read;
        }
        EXPECT_TRUE(fs::exists(journal));
    }
    // Whole again: the next reader puts the old picks back and reads them.
    std::ofstream(journal, std::ios::binary) << whole;
    for (const Reader& r : line.readers) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.read() == r.before);
    }
    EXPECT_FALSE(fs::exists(journal));
}

// An import stopped (SIGSTOP) after it wrote every cell of the table, before its commit point:
// the delay-time analysis started then waits, says after a second what it waits for (the table,
// and the import that writes it), and once the import is killed solves the model of the old
// picks, the table's picks put back as they were.
TEST(PickImportReaders, AnAnalysisMeetingAStoppedImportSaysItWaitsThenReadsTheOldPicksOnceItIsKilled)
{
    EventReader events;
    KilledImportLine line;
    ASSERT_TRUE(line.f.ok()) << line.f.built.out;
    ASSERT_FALSE(line.readers.empty());
    const std::string before = line.readers[0].before;
    SteppedChild writer([&](const SteppedChild::Side& side) {
        PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
            if (step == "written")
                side.sayAndStay('s');
        };
        PickImport_XYP_Job job(true);
        job.execute(pickImportOptions(line.f.mergeName, line.f.root, line.file));
        return 0;
    });
    ASSERT_EQ(writer.next(), 's');
    ASSERT_EQ(::kill(writer.pid(), SIGSTOP), 0);
    AnalysisJob job;
    std::atomic<bool> done{false};
    std::string result;
    std::thread analysis([&] {
        capture([&] {
            job.execute(line.f.options());
            result = job.status_Get("Result");
        });
        done = true;
    });
    std::string notice;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !done && notice.empty() && std::chrono::steady_clock::now() < end;) {
        for (const std::string& c : job.status_CommentsNoWait())
            if (c.rfind("Waiting to read ", 0) == 0)
                notice = c;
        if (notice.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool waitedFirst = !done;
    writer.kill();
    analysis.join();
    EXPECT_TRUE(waitedFirst) << "the analysis ended while the import stood stopped";
    EXPECT_EQ(notice.rfind("Waiting to read " + line.table + ": the pick import into \"Pick_User\" of run ", 0), 0u)
        << notice;
    EXPECT_NE(notice.find("(process " + std::to_string(writer.pid()) + ") is writing it"), std::string::npos) << notice;
    EXPECT_EQ(result, "Success");
    EXPECT_TRUE(modelColumns(line.f.modelPath()) == before) << "the model is not the one of the old picks";
    putBack(line.f.modelPath(), line.modelStart);
    EXPECT_TRUE(storedPicks(line.table, line.bytesPerRow, line.pickOffset) == line.oldPicks);
    EXPECT_FALSE(fs::exists(line.table + "/" + PickImportReader::JournalName));
}
