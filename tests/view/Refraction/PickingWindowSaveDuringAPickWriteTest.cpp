// The first-break picking window saving its user's picks while a pick import writes the merge's
// trace table (a child holding the table folder's lock, as the import's write phase does): the
// interface thread never waits for it, nothing is written meanwhile, the window says so, and the
// picks reach the table once the write has ended, or the user is told they were not saved.

#include "RefractionTestSupport.h"

#include "PickWriteHolder.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ColorLabel.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Every file of the table's folder but its lock file, byte for byte.
std::map<std::string, std::string> tableFiles(const std::string& table)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(table)) {
        if (!e.is_regular_file() || e.path().filename() == FolderLock::FileName)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[e.path().filename().string()] = bytes.str();
    }
    return files;
}

// The user's picks of a shot as the datasets hold them, read through a merge opened afresh:
// trace index -> pick, for the picked traces.
std::map<int64_t, double> storedPicks(const RefractionFixture& f, long shot)
{
    auto merge = Program_Merge::instance("LineA", f.root);
    auto g = Gather::instance();
    std::map<int64_t, double> picks;
    if (!merge)
        return picks;
    merge->gather(g, shot, true, "Shot");
    for (int i = 0; i < g->traceCount(); ++i)
        if (pickOf(g, i) > 0)
            picks[headerOf(g, i, "Station", "StationID")] = pickOf(g, i);
    return picks;
}

// The picking window with shot 1001 shown, and a child that holds the merge's trace table as an
// import's write does, from hold() until release().
struct SaveDuringAWrite {
    RefractionFixture f;
    std::unique_ptr<TabbedWindow> w;
    RefractionSeismicWidget* p = nullptr;
    std::string table;
    std::unique_ptr<SteppedChild> writer;

    bool open()
    {
        if (!f.ok())
            return false;
        w = std::make_unique<TabbedWindow>(f.options(), false);
        w->resize(1300, 900);
        w->show();
        p = openPicker(*w);
        table = traceTableBelow(f.root);
        if (!p || table.empty())
            return false;
        loadID(*p, "1001");
        // Drawn, so that the keys land where the user sees the traces.
        showAndGrab(w.get(), "Shot1001");
        return p->m_gather && p->m_gather->traceCount() == 24;
    }
    bool hold()
    {
        writer = std::make_unique<SteppedChild>(pickWriteHolding(table));
        return writer->next() == 'L';
    }
    // The child's end: 0, or 3 where the window waited for the lock on its own thread (it has
    // ended then, and the word to it meets no reader: no signal ends the test for that).
    int release()
    {
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        writer->tell();
        std::signal(SIGPIPE, previous);
        return writer->wait();
    }
    // "A" at the first break of the tenth trace as drawn: it and every trace to its right, with
    // the station IDs and the times the user picked there; the time the key press took.
    std::chrono::steady_clock::duration pickRight(std::map<int64_t, double>& picked)
    {
        const std::vector<int> order = drawnOrder(p->m_gather);
        const auto stationOf = [&](size_t k) { return headerOf(p->m_gather, order[k], "Station", "StationID"); };
        const auto start = std::chrono::steady_clock::now();
        capture([&] {
            pressAt(*p, Qt::Key_A, justLeftOf(p->m_gather, order, 9),
                    RefractionFixture::arrival(static_cast<int>(stationOf(9) - 1000)));
        });
        const auto took = std::chrono::steady_clock::now() - start;
        for (size_t k = 9; k < order.size(); ++k)
            picked[stationOf(k)] = pickOf(p->m_gather, order[k]);
        return took;
    }
};

} // namespace

// A pick made while the write goes on: the key press returns at once, the user's picks stay in
// the gather, marked as not saved, the window's line says who writes the table and that the picks
// are saved once it has ended; nothing reaches the table meanwhile; once the child lets go the
// picks are saved (a merge opened afresh reads them) and the line goes.
TEST(PickingWindowSave, APickMadeDuringAPickWriteIsSavedOnceItHasEndedWithoutAWait)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    const auto before = tableFiles(s.table);
    ASSERT_TRUE(storedPicks(s.f, 1001).empty());
    ASSERT_TRUE(s.hold());

    std::map<int64_t, double> picked;
    const auto took = s.pickRight(picked);
    std::cout << "the key press during the write took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms" << std::endl;
    EXPECT_LT(took, std::chrono::milliseconds(200));
    ASSERT_EQ(picked.size(), 15u);
    for (const auto& [station, pick] : picked)
        EXPECT_NEAR(pick, RefractionFixture::arrival(static_cast<int>(station - 1000)), RefractionFixture::Interval)
            << station;
    const QString line = s.p->m_pickNotice->notice();
    EXPECT_TRUE(line.startsWith("The picks of " + Utf8::toQt(s.table) + " are being written by "))
        << Utf8::toStd(line);
    EXPECT_TRUE(line.contains("your picks are not saved yet; they are saved once it has ended")) << Utf8::toStd(line);
    EXPECT_TRUE(s.p->m_pickTimeLabel->text().contains("Picks not saved yet")) << Utf8::toStd(s.p->m_pickTimeLabel->text());
    EXPECT_EQ(s.p->m_unsaved.size(), 15u);

    // The window as the user sees it: the line drawn under the buttons, above the gather.
    const QImage picture = showAndGrab(s.w.get(), "PickSaveWaitsForAPickWrite");
    const QRect lineArea(s.p->m_pickNotice->mapTo(s.w.get(), QPoint(0, 0)), s.p->m_pickNotice->size());
    EXPECT_GT(countDark(picture, lineArea), 100) << "the line shows no text";
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";

    EXPECT_EQ(s.release(), 0) << "the window waited for the write on its own thread";
    bool saved = false;
    capture([&] { saved = QTest::qWaitFor([&] { return s.p->m_unsaved.empty(); }, 60000); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(s.p->m_pickNotice->notice().isEmpty()) << Utf8::toStd(s.p->m_pickNotice->notice());
    EXPECT_TRUE(s.p->m_pickTimeLabel->text().contains("Picks saved"));
    const auto stored = storedPicks(s.f, 1001);
    ASSERT_EQ(stored.size(), picked.size());
    for (const auto& [station, pick] : picked)
        EXPECT_NEAR(stored.at(station), pick, 1e-3) << station;
}

// Moving to another shot while the picks wait: the window cannot save them then, and says so,
// in red, with how many were not saved; nothing looks saved and nothing was written. The next
// shot reads once the write has ended, and the picks of the first are not in the table.
TEST(PickingWindowSave, MovingOnDuringAPickWriteSaysThePicksWereNotSaved)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    const auto before = tableFiles(s.table);
    ASSERT_TRUE(s.hold());
    std::map<int64_t, double> picked;
    s.pickRight(picked);
    ASSERT_EQ(s.p->m_unsaved.size(), 15u);

    const auto start = std::chrono::steady_clock::now();
    capture([&] { loadID(*s.p, "1002"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    const QString said = s.p->m_keyNoticeLabel->text();
    EXPECT_TRUE(said.contains("15 of your picks of gather 1001 were not saved: the picks of " + Utf8::toQt(s.table) +
                              " were being written by another run"))
        << Utf8::toStd(said);
    EXPECT_TRUE(said.contains("red")) << Utf8::toStd(said);
    EXPECT_FALSE(s.p->m_pickTimeLabel->text().contains("Pick save time")) << Utf8::toStd(s.p->m_pickTimeLabel->text());
    EXPECT_TRUE(s.p->m_unsaved.empty());
    EXPECT_TRUE(s.p->m_pickNotice->notice().isEmpty()) << Utf8::toStd(s.p->m_pickNotice->notice());
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";

    EXPECT_EQ(s.release(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    capture([&] { read = QTest::qWaitFor([&] { return s.p->m_gather && s.p->m_gather->traceCount() == 24; }, 60000); });
    EXPECT_TRUE(read);
    EXPECT_EQ(s.p->m_map->m_currentID, 1002);
    EXPECT_TRUE(storedPicks(s.f, 1001).empty());
}
