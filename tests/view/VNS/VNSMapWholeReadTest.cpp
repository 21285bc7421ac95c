// The VNS map window's object is wholly one save of its model: its opening and its "Reload all
// data" read the model once, under the folder's lock, while another process commits a save in
// two halves (the description first, the rest later, under the lock); a save already being put
// in place when the window starts is waited for; and a read whose files changed meanwhile is read
// again, a bounded number of times, and then said rather than taken.

#include "VnsWorkbench.h"

#include "HalvedSave.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "VNS/VNS_ModelRead.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The top level's velocity in the second save: 3000 − 15·i.
double secondTop(int i) { return 3000.0 - 15.0 * i; }

// What a window's object shows of a save: the description's marker, a top velocity and the
// history's last line, each written by every save.
struct Seen {
    std::string marker;
    double top = 0;
    std::string history;
};

Seen seen(TomoVNS& model)
{
    Seen s;
    s.marker = model.m_options->value_get("Marker", "");
    const auto found = model.m_threeD.find("Slowness");
    if (found != model.m_threeD.end() && found->second && found->second->get(10, 3, 0) > 0)
        s.top = 1000.0 / found->second->get(10, 3, 0);
    s.history = model.m_history.empty() ? "" : model.m_history.back();
    return s;
}

// Which save the object is wholly: "first", "second", or "mixed (...)".
std::string wholly(TomoVNS& model)
{
    const Seen s = seen(model);
    const auto is = [&](const std::string& marker, double top) {
        return s.marker == marker && std::abs(s.top - top) < 1e-3 && s.history.find(marker + " save") != std::string::npos;
    };
    if (is("first", topVelocity(10)))
        return "first";
    if (is("second", secondTop(10)))
        return "second";
    return "mixed (marker " + s.marker + ", top velocity " + std::to_string(s.top) + ", history " + s.history + ")";
}

// The model saved twice, each save kept in a folder of its own: the first (the workbench's model
// with marker "first") is in place, the second has other top velocities, marker and history.
struct TwoSaves {
    VnsWorkbench w;
    TempDir dir;
    std::string first = (dir / "first").string();
    std::string second = (dir / "second").string();

    TwoSaves()
    {
        if (!w.ok())
            return;
        w.f.built.out += capture([&] {
            saveTwice<TomoVNS>(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station(), first, second,
                               [](TomoVNS& other) {
                                   auto slowness = other.threeD_Get("Slowness");
                                   for (int i = 0; i < 65; ++i)
                                       for (int j = 0; j < 5; ++j)
                                           slowness->put(i, j, 0, float(1000.0 / secondTop(i)));
                               });
        }).out;
    }
    bool ok() const { return w.ok() && std::filesystem::exists(second + "/Description.file"); }
    // The first save in place again, as at the start of a run.
    bool restoreFirst() { return halvedSavePutAll(w.modelPath(), first); }
};

// A map window in a host tab, shown, not waited for (the caller captures what it prints).
VNSMapWidget* startWindow(VnsHost& host, const std::shared_ptr<Program_Merge>& merge)
{
    auto* window = new VNSMapWidget(merge, "Line1");
    host.tabs.addTab(window, "VNS - Line1");
    host.tabs.resize(1300, 800);
    host.tabs.show();
    return window;
}

QPushButton* reloadButton(QWidget* window)
{
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == "Reload all data")
            return button;
    return nullptr;
}

// A read of the window (opening or reload) during which the second save is put in place in two
// halves: the first half right after the window's locked read let the lock go, the second once
// the window has its object or waits for the lock. Which save the window's object then is.
std::string readDuringHalvedSave(TwoSaves& s, bool reload)
{
    if (!s.restoreFirst())
        return "not restored";
    HalvedSave save(s.w.modelPath(), s.second);
    VnsHost host(s.w.f.merge);
    VNSMapWidget* window = nullptr;
    if (reload) {
        bool opened = false;
        capture([&] {
            window = startWindow(host, s.w.f.merge);
            opened = QTest::qWaitFor([&] { return !window->opening(); }, 60000);
        });
        if (!opened || !window->model())
            return "not opened";
    }
    std::atomic<int> firstHalf{0};
    VNS_ModelRead::s_readWhole = [&](const std::string&) {
        if (firstHalf.load() == 0)
            firstHalf.store(save.begin() ? 1 : -1);
    };
    const auto reading = [&] { return reload ? window->reading() : window->opening(); };
    std::string result;
    capture([&] {
        if (reload)
            reloadButton(window)->click();
        else
            window = startWindow(host, s.w.f.merge);
        if (!QTest::qWaitFor([&] { return firstHalf.load() != 0; }, 60000) || firstHalf.load() != 1) {
            result = "the first half was not put in place";
            return;
        }
        // The window's read is done with what it read, or it waits for the lock the save holds.
        if (!QTest::qWaitFor([&] { return !reading() || save.lockAwaited(); }, 60000)) {
            result = "the read neither ended nor waited";
            return;
        }
        if (!save.finish()) {
            result = "the second half was not put in place";
            return;
        }
        if (!QTest::qWaitFor([&] { return !reading(); }, 60000))
            result = "the read never ended";
    });
    VNS_ModelRead::s_readWhole = nullptr;
    if (!result.empty())
        return result;
    if (!window->model())
        return "no model";
    return wholly(*window->model());
}

} // namespace

TEST(VNSMapWholeRead, OpeningAndReloadDuringASaveInTwoHalvesGiveWhollyOneSave)
{
    TwoSaves s;
    ASSERT_TRUE(s.ok()) << s.w.f.built.out;
    int mixed[2] = {0, 0};
    for (const bool reload : {false, true})
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(reload ? "reload " : "opening ") + std::to_string(run + 1));
            const std::string got = readDuringHalvedSave(s, reload);
            EXPECT_TRUE(got == "first" || got == "second") << got;
            mixed[reload] += got.rfind("mixed", 0) == 0;
        }
    std::cout << "objects of mixed saves: openings " << mixed[0] << " of 3, reloads " << mixed[1] << " of 3" << std::endl;
    EXPECT_EQ(mixed[0] + mixed[1], 0);
}

TEST(VNSMapWholeRead, ASaveAlreadyBeingPutInPlaceIsWaitedForAndReadWhole)
{
    // The other process holds the lock with the second save's description in place when the
    // window starts: the window waits (greyed) for the lock and then reads the second save whole.
    TwoSaves s;
    ASSERT_TRUE(s.ok()) << s.w.f.built.out;
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "opening");
        ASSERT_TRUE(s.restoreFirst());
        HalvedSave save(s.w.modelPath(), s.second);
        VnsHost host(s.w.f.merge);
        VNSMapWidget* window = nullptr;
        if (reload) {
            capture([&] {
                window = startWindow(host, s.w.f.merge);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !window->opening(); }, 60000));
            });
            ASSERT_TRUE(window && window->model());
            EXPECT_EQ(wholly(*window->model()), "first");
        }
        ASSERT_TRUE(save.begin());
        const auto reading = [&] { return reload ? window->reading() : window->opening(); };
        capture([&] {
            if (reload)
                reloadButton(window)->click();
            else
                window = startWindow(host, s.w.f.merge);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !reading() || save.lockAwaited(); }, 60000));
        });
        EXPECT_TRUE(reading()) << "read without waiting for the save";
        if (reload) {
            EXPECT_FALSE(window->isEnabled());
        }
        ASSERT_TRUE(save.finish());
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !reading(); }, 60000)); });
        ASSERT_TRUE(window->model());
        EXPECT_EQ(wholly(*window->model()), "second");
        // Read whole and unchanged since: what the merge hands the next window.
        EXPECT_EQ(s.w.f.merge->vns_current("Line1"), window->model());
    }
}

namespace {

// The folder's files changed before each lock the read asks for, as by a writer that takes
// none: the history replaced, up to `changesLeft` times.
std::string g_changedFolder;
std::string g_changedFrom;
int g_changesLeft = 0;
int g_changes = 0;

int changeBeforeLock(const std::string& folder, bool)
{
    if (folder == g_changedFolder && g_changesLeft > 0) {
        --g_changesLeft;
        ++g_changes;
        halvedSavePut(folder, g_changedFrom, "History.txt");
    }
    return -2;
}

} // namespace

TEST(VNSMapWholeRead, AReadWhoseFilesChangedIsReadAgainAndOneThatKeepsChangingIsSaid)
{
    // A change between the stamp before the read and the lock: read again, once, and taken with
    // the change; changes before every read: the window is not given a model, and says why.
    TwoSaves s;
    ASSERT_TRUE(s.ok()) << s.w.f.built.out;
    struct Case {
        int changes;
        bool opens;
    };
    for (const Case c : {Case{1, true}, Case{100, false}}) {
        SCOPED_TRACE(c.changes);
        ASSERT_TRUE(s.restoreFirst());
        g_changedFolder = s.w.modelPath();
        g_changedFrom = s.second;
        g_changesLeft = c.changes;
        g_changes = 0;
        FolderLock::s_lockCall = changeBeforeLock;
        VnsHost host(s.w.f.merge);
        VNSMapWidget* window = nullptr;
        const Captured out = capture([&] {
            window = startWindow(host, s.w.f.merge);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->opening(); }, 60000));
        });
        FolderLock::s_lockCall = nullptr;
        if (c.opens) {
            ASSERT_TRUE(window->model()) << out.out;
            EXPECT_EQ(g_changes, 1);
            // The first save's description and arrays with the history the change put there.
            const Seen got = seen(*window->model());
            EXPECT_EQ(got.marker, "first");
            EXPECT_NEAR(got.top, topVelocity(10), 1e-3);
            EXPECT_NE(got.history.find("second save"), std::string::npos) << got.history;
        } else {
            EXPECT_FALSE(window->model());
            EXPECT_EQ(g_changes, VNS_ModelRead::Attempts);
            EXPECT_NE(out.out.find("its files changed while it was read, 3 times in a row"), std::string::npos) << out.out;
            bool said = false;
            for (auto* label : window->findChildren<QLabel*>())
                said = said || label->text().contains("VNS model Line1 could not be opened");
            EXPECT_TRUE(said);
        }
    }
}
