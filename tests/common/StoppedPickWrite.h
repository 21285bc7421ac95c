#pragma once

// What a pick write into trace tables leaves where it was stopped once one table's cells were
// written: that table holds the new picks, and its journal beside it names every table of the
// write and the run that wrote. For the tests of whoever meets such a table next.

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/PickJournal.h"

#include "Capture.h"
#include "SteppedChild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace QuandorTest {

// The column's values as the table folder holds them, row by row.
inline std::vector<float> storedPicks(const std::string& folder, const std::string& column = "Pick_User")
{
    std::vector<float> picks;
    capture([&] {
        Velmora::DiskTable t(folder, false);
        const int32_t c = t.column_index(column);
        for (int64_t r = 0; r < t.m_totalRows; ++r)
            picks.push_back(t.getFloat(r, c));
    });
    return picks;
}

// How the journal lies: whole; cut in half; or with its head (the run that wrote it) whole and
// its cells cut short, so that an opening leaves it to a writer that still runs, and only a
// reading that holds the table finds it damaged.
enum class StoppedJournal { Whole, Halved, CellsCut };

// The write of now(row) over `old` (one per row) into the "Pick_User" of the table at folder, as
// its journal describes it.
inline Velmora::PickJournal::Table pickWriteOf(const std::string& folder, const std::vector<float>& old,
                                               const std::function<float(int64_t)>& now)
{
    Velmora::PickJournal::Table t;
    capture([&] {
        Velmora::DiskTable table(folder, false);
        const auto column = table.column_get(table.column_index("Pick_User"));
        t.folder = folder;
        t.column = "Pick_User";
        t.rows = table.m_totalRows;
        t.bytesPerRow = table.m_bytesPerRow;
        t.pickOffset = column->Offset;
    });
    EXPECT_EQ(size_t(t.rows), old.size());
    struct stat st {};
    ::stat((folder + "/data").c_str(), &st);
    t.inode = int64_t(st.st_ino);
    t.length = int64_t(st.st_size);
    for (int64_t r = 0; r < t.rows && size_t(r) < old.size(); ++r)
        t.changes.push_back({r, old[size_t(r)], now(r)});
    return t;
}

// That write stopped once its cells were in the table: the journal of the write of `folders` by
// the run `token` beside it. Opens nothing (a test seam may call it while a capture runs).
inline void leaveStoppedPickWrite(const Velmora::PickJournal::Table& t, const std::vector<std::string>& folders,
                                  const std::string& token, StoppedJournal journal = StoppedJournal::Whole)
{
    using Velmora::PickJournal;
    PickJournal::Progress p;
    ASSERT_TRUE(PickJournal::writeCells(t, false, t.changes.size(), p, nullptr));
    ASSERT_EQ(p.done, int64_t(t.changes.size()));
    const std::string path = t.folder + "/" + PickJournal::FileName;
    ASSERT_TRUE(PickJournal::save(path, PickJournal::Entry{token, "stopped-write", folders, t}));
    namespace fs = std::filesystem;
    if (journal == StoppedJournal::Halved)
        fs::resize_file(path, fs::file_size(path) / 2);
    else if (journal == StoppedJournal::CellsCut)
        fs::resize_file(path, fs::file_size(path) - 4);
}

inline void leaveStoppedPickWrite(const std::string& folder, const std::vector<std::string>& folders,
                                  const std::string& token, const std::vector<float>& old,
                                  const std::function<float(int64_t)>& now,
                                  StoppedJournal journal = StoppedJournal::Whole)
{
    leaveStoppedPickWrite(pickWriteOf(folder, old, now), folders, token, journal);
}

// The token of a run that has ended: a child's, once it is reaped.
inline std::string endedRunToken()
{
    SteppedChild child([](const SteppedChild::Side& side) {
        side.sayLine(Velmora::QuandorFileSystem::run_token());
        return 0;
    });
    const std::string token = child.nextLine();
    EXPECT_EQ(child.wait(), 0);
    return token;
}

// A stopped write into the table alone, of a run that has ended, whose journal is cut in half:
// the table cannot be read until the journal is removed.
inline void leaveDamagedPickWrite(const std::string& folder)
{
    leaveStoppedPickWrite(folder, {folder}, endedRunToken(), storedPicks(folder),
                          [](int64_t r) { return 1000.0f + float(r); }, StoppedJournal::Halved);
}

// Why a reading that holds the table at folder, whose journal is damaged, reads nothing.
inline std::string damagedJournalReason(const std::string& folder)
{
    return "The pick journal " + folder + "/" + Velmora::PickJournal::FileName +
           " is damaged: the picks a stopped import wrote into the table cannot be put back; the table stays "
           "closed until the file is removed";
}

} // namespace QuandorTest
