// The first-break picking window saving its user's picks while another run holds the merge's
// trace table (a child holding the table folder's lock as a pick import's write phase does, or a
// shared hold as an analysis's or an export's reading of every pick does): the interface thread
// never waits for it, nothing is written meanwhile, the window says so, and the picks of every
// gather picked reach the table once the hold has ended, or, closing the window, the user is told
// they were not saved. On a disk that offers no locks the window says that its save was refused,
// and why.

#include "RefractionTestSupport.h"

#include "FailingLockCall.h"
#include "PickWriteHolder.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ColorLabel.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/WaitingPicks.h"
#include "Shared/Utf8.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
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
    bool hold(bool reading = false)
    {
        writer = std::make_unique<SteppedChild>(reading ? pickReadHolding(table) : pickWriteHolding(table));
        return writer->next() == 'L';
    }
    size_t waiting() const { return p->m_waitingPicks->pickCount(); }
    // The shot's picks in the table, as a merge opened afresh reads them, are these.
    void expectStored(int64_t shot, const std::map<int64_t, double>& picked) const
    {
        const auto stored = storedPicks(f, shot);
        ASSERT_EQ(stored.size(), picked.size()) << shot;
        for (const auto& [station, pick] : picked)
            EXPECT_NEAR(stored.at(station), pick, 1e-3) << shot << " " << station;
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
// the gather, marked as not saved, the window's line says that the table is held (a writer that
// left no words beside it is taken for a reading), that the picks are saved once the hold has
// ended and how many wait; nothing reaches the table meanwhile; once the child lets go the picks
// are saved (a merge opened afresh reads them) and the line goes.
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
    EXPECT_EQ(Utf8::toStd(line), Utf8::toStd("The picks of " + Utf8::toQt(s.table) +
                                             " are being written by another run: your picks are not saved yet; they are "
                                             "saved once it has ended. 15 picks of 1 gather wait."));
    EXPECT_TRUE(s.p->m_pickTimeLabel->text().contains("Picks not saved yet")) << Utf8::toStd(s.p->m_pickTimeLabel->text());
    EXPECT_EQ(s.waiting(), 15u);

    // The window as the user sees it: the line drawn under the buttons, above the gather.
    const QImage picture = showAndGrab(s.w.get(), "PickSaveWaitsForAPickWrite");
    const QRect lineArea(s.p->m_pickNotice->mapTo(s.w.get(), QPoint(0, 0)), s.p->m_pickNotice->size());
    EXPECT_GT(countDark(picture, lineArea), 100) << "the line shows no text";
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";

    EXPECT_EQ(s.release(), 0) << "the window waited for the write on its own thread";
    bool saved = false;
    capture([&] { saved = QTest::qWaitFor([&] { return s.waiting() == 0; }, 60000); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(s.p->m_pickNotice->notice().isEmpty()) << Utf8::toStd(s.p->m_pickNotice->notice());
    EXPECT_TRUE(s.p->m_pickTimeLabel->text().contains("Picks saved"));
    s.expectStored(1001, picked);
}

// Moving to another shot while the picks wait loses none of them: the window keeps them, saying
// so, nothing is written meanwhile and nothing looks saved. The next shot reads once the write
// has ended, and the picks of the shot left reach the table then too, as a merge opened afresh
// reads them.
TEST(PickingWindowSave, MovingOnDuringAPickWriteKeepsThePicksOfTheGatherLeftAndSavesThemOnceItHasEnded)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    const auto before = tableFiles(s.table);
    ASSERT_TRUE(s.hold());
    std::map<int64_t, double> picked;
    s.pickRight(picked);
    ASSERT_EQ(s.waiting(), 15u);

    const auto start = std::chrono::steady_clock::now();
    capture([&] { loadID(*s.p, "1002"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(s.waiting(), 15u) << "the picks of the shot left were dropped";
    EXPECT_FALSE(s.p->m_keyNoticeLabel->text().contains("not saved")) << Utf8::toStd(s.p->m_keyNoticeLabel->text());
    EXPECT_FALSE(s.p->m_pickTimeLabel->text().contains("Pick save time")) << Utf8::toStd(s.p->m_pickTimeLabel->text());
    EXPECT_TRUE(s.p->m_pickNotice->notice().contains("15 picks of 1 gather wait."))
        << Utf8::toStd(s.p->m_pickNotice->notice());
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";

    EXPECT_EQ(s.release(), 0) << "the window waited for the write on its own thread";
    bool done = false;
    capture([&] {
        done = QTest::qWaitFor([&] { return s.p->m_gather && s.p->m_gather->traceCount() == 24 && s.waiting() == 0; },
                               60000);
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(s.p->m_map->m_currentID, 1002);
    EXPECT_TRUE(s.p->m_pickNotice->notice().isEmpty()) << Utf8::toStd(s.p->m_pickNotice->notice());
    s.expectStored(1001, picked);
}

// While another run reads every pick (a shared hold: an analysis, an export) gathers still read,
// so the user picks on: the picks of each gather wait, in order, the line says that the table is
// being read and counts what waits, and once the reading ends the picks of both shots are in the
// table.
TEST(PickingWindowSave, PicksOfSeveralGathersMadeDuringAReadingAllWaitAndAreSavedOnceItHasEnded)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    const auto before = tableFiles(s.table);
    ASSERT_TRUE(s.hold(true));
    std::map<int64_t, double> first, second;
    EXPECT_LT(s.pickRight(first), std::chrono::milliseconds(200));
    ASSERT_EQ(s.waiting(), 15u);
    EXPECT_EQ(Utf8::toStd(s.p->m_pickNotice->notice()),
              Utf8::toStd("The picks of " + Utf8::toQt(s.table) + " are being read by another run: your picks are not "
                          "saved yet; they are saved once it has ended. 15 picks of 1 gather wait."));

    capture([&] { loadID(*s.p, "1002"); });
    ASSERT_TRUE(s.p->m_gather);
    ASSERT_EQ(s.p->m_gather->traceCount(), 24) << "a reading kept the next shot from being read";
    showAndGrab(s.w.get(), "Shot1002DuringAReading");
    EXPECT_LT(s.pickRight(second), std::chrono::milliseconds(200));
    // The key's time is shot 1001's arrival: a trace that finds no break there keeps no pick.
    for (auto it = second.begin(); it != second.end();)
        it = it->second > 0 ? std::next(it) : second.erase(it);
    ASSERT_GT(second.size(), 10u);
    const size_t all = first.size() + second.size();
    EXPECT_EQ(s.waiting(), all);
    EXPECT_TRUE(s.p->m_pickNotice->notice().endsWith(QString::number(all) + " picks of 2 gathers wait."))
        << Utf8::toStd(s.p->m_pickNotice->notice());
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";

    EXPECT_EQ(s.release(), 0) << "the window waited for the reading on its own thread";
    bool saved = false;
    capture([&] { saved = QTest::qWaitFor([&] { return s.waiting() == 0; }, 60000); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(s.p->m_pickTimeLabel->text().contains("Picks saved"));
    s.expectStored(1001, first);
    s.expectStored(1002, second);
}

// Closing the window while picks of gathers left wait: one last try, then the warning box names
// how many picks of which gathers were not saved and why; nothing is written.
TEST(PickingWindowSave, ClosingTheWindowWithPicksWaitingSaysWhichWereNotSaved)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    // The project window ends the process when it closes: here the close is heard and refused
    // after the window's own answer to it (a filter installed later is asked first).
    struct KeepOpen : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Close)
                return false;
            event->ignore();
            return true;
        }
    } keepOpen;
    s.w->installEventFilter(&keepOpen);
    const auto before = tableFiles(s.table);
    ASSERT_TRUE(s.hold(true));
    std::map<int64_t, double> first, second;
    s.pickRight(first);
    capture([&] { loadID(*s.p, "1002"); });
    ASSERT_TRUE(s.p->m_gather);
    ASSERT_EQ(s.p->m_gather->traceCount(), 24);
    showAndGrab(s.w.get(), "Shot1002BeforeTheClose");
    s.pickRight(second);
    const size_t all = s.waiting();
    ASSERT_GT(all, 25u);

    ModalDriver warned;
    QString said;
    warned.expect("Picks not saved", [&](QWidget* dialog) {
        for (auto* label : dialog->findChildren<QLabel*>())
            said += label->text();
        ModalDriver::clickButton(dialog, "OK");
    });
    capture([&] { s.w->close(); });
    warned.finish();
    EXPECT_TRUE(said.contains(QString::number(all) + " of your picks of gather 1001, gather 1002 were not saved: the picks of " +
                              Utf8::toQt(s.table) + " were being read by another run"))
        << Utf8::toStd(said);
    EXPECT_EQ(s.waiting(), 0u);
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written while the child held it";
    EXPECT_EQ(s.release(), 0);
}

// On a disk that offers no locks every save is refused, and no later try would save it: the
// user's picks stay in the gather, marked as not saved, the line under the buttons says how many
// of which gather were not saved and the lock's own reason, the save time says "Picks not saved",
// and nothing reaches the table. Once the table can be locked, the next pick in the gather saves
// the earlier ones with it and the line goes.
TEST(PickingWindowSave, OnADiskWithoutLocksTheLineSaysWhichPicksWereNotSavedAndWhy)
{
    SaveDuringAWrite s;
    ASSERT_TRUE(s.open()) << s.f.built.out;
    const auto before = tableFiles(s.table);
    std::map<int64_t, double> picked;
    const int64_t reports = Errors::singleton().count();
    {
        const FailingLockCall failing(ENOLCK);
        s.pickRight(picked);
    }
    ASSERT_EQ(picked.size(), 15u);
    EXPECT_EQ(Errors::singleton().count(), reports) << "a refused save counted as a serious error";
    EXPECT_EQ(Utf8::toStd(s.p->m_pickNotice->notice()),
              "15 picks of gather 1001 were not saved: could not lock the folder " + s.table
                  + ": its disk offers no locks (" + std::strerror(ENOLCK) + ")");
    EXPECT_EQ(Utf8::toStd(s.p->m_pickTimeLabel->text()), "<font color=red>Picks not saved</font>");
    EXPECT_EQ(s.waiting(), 0u) << "a refused save waits for nothing";
    size_t marked = 0;
    for (int i = 0; i < s.p->m_gather->traceCount(); ++i)
        marked += s.p->m_gather->getTrace(i, false)->flag_get("PickModified", false) ? 1 : 0;
    EXPECT_EQ(marked, 15u) << "the refused picks no longer show as unsaved";
    EXPECT_TRUE(tableFiles(s.table) == before) << "the table was written without its lock";

    const QImage picture = showAndGrab(s.w.get(), "PickSaveOnADiskWithoutLocks");
    const QRect lineArea(s.p->m_pickNotice->mapTo(s.w.get(), QPoint(0, 0)), s.p->m_pickNotice->size());
    EXPECT_GT(countDark(picture, lineArea), 100) << "the line shows no text";

    // With locks again the same key saves every pick of the gather.
    std::map<int64_t, double> again;
    s.pickRight(again);
    EXPECT_TRUE(s.p->m_pickNotice->notice().isEmpty()) << Utf8::toStd(s.p->m_pickNotice->notice());
    s.expectStored(1001, again);
}
