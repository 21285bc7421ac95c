// The AANS window reads its model under the folder's lock: a save that another process is putting
// in place in two halves (the description first, under the lock) when the window opens or
// reloads is waited for, the window greyed meanwhile, and the window's object is then wholly
// that save; read without the lock it would hold the new description beside the old arrays.

#include "AansWorkbench.h"

#include "HalvedSave.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"

#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The model saved twice, each save kept in a folder of its own: the first (marker "first") is in
// place; the second has its slowness 0.25 everywhere, marker "second" and its own history line.
struct TwoAansSaves {
    AansWorkbench w;
    TempDir dir;
    std::string first = (dir / "first").string();
    std::string second = (dir / "second").string();

    TwoAansSaves()
    {
        if (!w.ok())
            return;
        w.made.out += capture([&] {
            saveTwice<AANS_Model>(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station(), first,
                                  second, [](AANS_Model& other) { other.threeD_Get("Slowness")->clear(0.25f); });
        }).out;
    }
    bool ok() const { return w.ok() && std::filesystem::exists(second + "/Description.file"); }
};

// Which save the object is wholly: "first", "second", or "mixed (...)". The first save's
// slowness is the new model's own (never 0.25 in a covered column).
std::string wholly(AANS_Model& model)
{
    const std::string marker = model.m_options->value_get("Marker", "");
    const std::string history = model.m_history.empty() ? "" : model.m_history.back();
    int covered = 0, quarter = 0;
    const auto found = model.m_threeD.find("Slowness");
    if (found != model.m_threeD.end() && found->second) {
        const Partial3D_Float& s = *found->second;
        for (int i = 0; i < s.m_length1; ++i)
            for (int j = 0; j < s.m_length2; ++j)
                if (s.m_pData[i][j]) {
                    ++covered;
                    quarter += s.m_pData[i][j][0] == 0.25f;
                }
    }
    if (covered > 0 && marker == "first" && quarter == 0 && history.find("first save") != std::string::npos)
        return "first";
    if (covered > 0 && marker == "second" && quarter == covered && history.find("second save") != std::string::npos)
        return "second";
    return "mixed (marker " + marker + ", " + std::to_string(quarter) + " of " + std::to_string(covered) +
        " columns of the second save, history " + history + ")";
}

} // namespace

TEST(AansWholeRead, ASaveBeingPutInPlaceIsWaitedForAndTheWindowHoldsItWhole)
{
    TwoAansSaves s;
    ASSERT_TRUE(s.ok()) << s.w.made.out;
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "opening");
        ASSERT_TRUE(halvedSavePutAll(s.w.modelPath(), s.first));
        HalvedSave save(s.w.modelPath(), s.second);
        AansHost host(s.w.f.merge);
        host.tabs.resize(1400, 900);
        host.tabs.show();
        AANS_ModelWidget* window = nullptr;
        if (reload) {
            capture([&] { window = host.add_aans("Area1"); });
            ASSERT_TRUE(window && window->model());
            EXPECT_EQ(wholly(*window->model()), "first");
        }
        ASSERT_TRUE(save.begin());
        const auto reading = [&] { return reload ? window->reading() : window->opening(); };
        capture([&] {
            if (reload) {
                for (auto* b : window->findChildren<QPushButton*>())
                    if (b->text() == "Reload all data")
                        b->click();
            } else {
                window = host.open_aans("Area1");
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !reading() || save.lockAwaited(); }, 60000));
        });
        // The read waits for the save's lock, the window greyed.
        EXPECT_TRUE(reading()) << "read without waiting for the save";
        if (reload) {
            EXPECT_FALSE(window->isEnabled());
        }
        ASSERT_TRUE(save.finish());
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !reading(); }, 60000)); });
        ASSERT_TRUE(window->model());
        EXPECT_EQ(wholly(*window->model()), "second");
        EXPECT_TRUE(window->isEnabled());
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([] { return WorkerRun::running() == 0; }, 60000)); });
    }
}
