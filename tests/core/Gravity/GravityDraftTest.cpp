// The gravity model's long work on a draft: an import or a forward computation on a draft leaves
// the model's own grids and volumes as they were until the model takes the draft; the draft's
// saves take effect as one set, so that a process killed at any point of them leaves the folder
// as it was or as the whole set makes it; the import gives the same values on one thread and on
// many.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravitySaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Numerics/Interpolator3D.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityFixture.h"
#include "SaveKillPoints.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <signal.h>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using GravityTest::allCells;
using GravityTest::cells;
using GravityTest::field;
using GravityTest::maskForImport;
using QuandorTest::capture;

namespace {

namespace fsys = std::filesystem;

std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fsys::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".GravitySave", 0) == 0)
            names.push_back(name);
    }
    return names;
}

// The import of a window, made on a draft and saved as one set: the history lines, the volume
// and the history file. Whether the commit went through, with the reason.
bool importAsOneSet(GravityModel& model, const std::shared_ptr<GravityModel>& draft,
                    const std::shared_ptr<Interpolator3D>& points, std::string& reason)
{
    draft->save_setBegin();
    draft->history_add("Import ASCII file", true, true);
    draft->history_add("Attribute name: Density", false, false);
    draft->import(points, "Density");
    draft->volume_save("Density");
    draft->history_save();
    const bool saved = draft->save_setCommit(reason);
    if (saved)
        model.install(*draft);
    return saved;
}

} // namespace

TEST(GravityDraft, TheImportGivesTheSameValuesOnOneThreadAndOnMany)
{
    ModelSetup s;
    s.numX = 40;
    s.numY = 30;
    s.numZ = 12;
    ModelFixture f(s);
    auto& m = *f.model;
    maskForImport(m);
    const auto points = field(m, 9);
    const ThreadOverride machine(15);
    std::vector<std::vector<float>> results;
    for (int cap : {1, 2, 15}) {
        CapOverride threads(cap);
        const std::string name = "Cap" + std::to_string(cap);
        int64_t last = -1, total = -1;
        capture([&] {
            m.import(points, name, [&](int64_t done, int64_t all) {
                // Told from the workers; the highest count seen is the end's.
                static std::mutex mutex;
                std::lock_guard<std::mutex> lock(mutex);
                last = std::max(last, done);
                total = all;
            });
        });
        EXPECT_EQ(total, s.numZ) << cap;
        EXPECT_EQ(last, s.numZ) << cap;
        results.push_back(cells(*m.volume_get(name)));
    }
    // The layers differ from each other and from the zero volume the import started from.
    const auto& one = results[0];
    EXPECT_NE(one[0], one[1]);
    EXPECT_NE(one[5 * 30 * 12 + 7 * 12], 0.0f);
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_EQ(std::memcmp(results[k].data(), one.data(), one.size() * sizeof(float)), 0) << "cap #" << k;
}

TEST(GravityDraft, AnImportReachesTheModelOnlyOnceSavedAndTaken)
{
    ModelFixture f;
    auto& m = *f.model;
    maskForImport(m);
    capture([&] { m.grid_save(); });
    const auto before = m.volume_get("Density");
    const size_t historyBefore = m.m_history.size();

    auto draft = m.draft();
    draft->save_setBegin();
    draft->history_add("Import ASCII file", true, true);
    capture([&] {
        draft->import(field(m, 6), "Density");
        draft->volume_save("Density");
        draft->volume_get("Fresh");
        draft->history_save();
    });
    // Meanwhile the model and its folder are as they were, and the set is nowhere to be read;
    // an opening meanwhile leaves the set of a live run alone: it reads under a reader's hold and
    // takes no writer's lock.
    static int exclusive = 0, shared = 0;
    exclusive = shared = 0;
    FolderLock::s_lockCall = [](const std::string&, bool write) {
        ++(write ? exclusive : shared);
        return -2;
    };
    const auto meanwhile = f.reopen();
    FolderLock::s_lockCall = nullptr;
    EXPECT_EQ(exclusive, 0);
    EXPECT_GT(shared, 0);
    EXPECT_EQ(leftovers(f.path).size(), 1u);
    EXPECT_EQ(m.volume_get("Density"), before);
    EXPECT_TRUE(allCells(*before, 2.0f));
    EXPECT_EQ(m.m_history.size(), historyBefore);
    EXPECT_FALSE(m.volume_exists("Fresh"));
    EXPECT_TRUE(allCells(*f.reopen()->volume_get("Density"), 2.0f));
    EXPECT_EQ(f.reopen()->m_history.size(), historyBefore);

    std::string reason;
    bool switched = false;
    ASSERT_TRUE(draft->save_setCommit(reason, &switched)) << reason;
    EXPECT_TRUE(switched);
    EXPECT_TRUE(leftovers(f.path).empty());
    // The folder holds the whole set; the model holds it once it takes the draft.
    auto reopened = f.reopen();
    const auto imported = cells(*draft->volume_get("Density"));
    EXPECT_EQ(cells(*reopened->volume_get("Density")), imported);
    EXPECT_EQ(reopened->m_history.size(), historyBefore + 3);
    EXPECT_TRUE(reopened->volume_exists("Fresh"));
    EXPECT_EQ(m.volume_get("Density"), before);
    m.install(*draft);
    EXPECT_EQ(cells(*m.volume_get("Density")), imported);
    EXPECT_TRUE(allCells(*before, 2.0f)) << "the shared volume was written";
    EXPECT_EQ(m.m_history, draft->m_history);
    EXPECT_TRUE(m.volume_exists("Fresh"));
    // Entries the draft left as it found them stay the model's own.
    EXPECT_EQ(m.volume_get("PrismCenterZ"), draft->volume_get("PrismCenterZ"));
}

TEST(GravityDraft, AForwardComputationOnADraftEqualsOneOnTheModel)
{
    ModelSetup s;
    s.numBuffer = 6;
    ModelFixture f(s);
    auto& m = *f.model;
    m.grid_get("AcquisitionElevation")->m_values->clear(1100.0);
    m.grid_get("Txx")->m_valid->clear(true);
    auto density = m.volume_get("Density");
    density->put(5, 6, 2, 3.5f);
    density->put(8, 3, 6, 1.0f);
    const std::vector<std::string> components = {"Tz", "Tx", "Ty", "Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"};
    capture([&] { m.computeForward_Integration("same", 5, "Density"); });
    std::vector<std::shared_ptr<GravityModel_Grid>> kept;
    std::vector<std::shared_ptr<Array_Double_2D>> keptValues;
    for (const std::string& c : components) {
        kept.push_back(m.grid_get(c + "_same"));
        keptValues.push_back(kept.back()->m_values->clone());
    }

    auto draft = m.draft();
    int64_t last = -1, total = -1;
    draft->save_setBegin();
    capture([&] {
        draft->computeForward_Integration("same", 5, "Density", true, [&](int64_t done, int64_t all) {
            static std::mutex mutex;
            std::lock_guard<std::mutex> lock(mutex);
            last = std::max(last, done);
            total = all;
        });
    });
    EXPECT_GT(total, 0);
    EXPECT_EQ(last, total);
    std::string reason;
    ASSERT_TRUE(draft->save_setCommit(reason)) << reason;
    for (size_t c = 0; c < components.size(); ++c) {
        // The model's grid of that name is not written: the draft's is another object.
        EXPECT_NE(draft->grid_get(components[c] + "_same"), kept[c]);
        EXPECT_EQ(m.grid_get(components[c] + "_same"), kept[c]);
        EXPECT_EQ(kept[c]->m_values->m_data[5][6], keptValues[c]->m_data[5][6]);
    }
    m.install(*draft);
    // The draft computed what the model computed on its own, and the folder holds it.
    auto reopened = f.reopen();
    for (size_t c = 0; c < components.size(); ++c) {
        const auto now = m.grid_get(components[c] + "_same")->m_values;
        const auto stored = reopened->grid_get(components[c] + "_same")->m_values;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                EXPECT_EQ(now->m_data[i][j], keptValues[c]->m_data[i][j]) << components[c] << " " << i << " " << j;
                EXPECT_EQ(stored->m_data[i][j], now->m_data[i][j]) << components[c];
            }
    }
    EXPECT_NE(keptValues[2]->m_data[5][6], 0.0);
    EXPECT_EQ(reopened->m_history, m.m_history);
}

TEST(GravityDraft, ARefusedWriteLeavesTheFolderAsItWas)
{
    ModelFixture f;
    auto& m = *f.model;
    maskForImport(m);
    capture([&] { m.grid_save(); });
    const auto history = QuandorTest::readBytes(f.path + "/History.txt");
    const auto grids = QuandorTest::readBytes(f.path + "/grids.data");
    auto& files = QuandorFileSystem::singleton();
    files.m_replaceFlush = [](QuandorFileSystem::ReplaceFlush, int32_t) {
        errno = ENOSPC;
        return -1;
    };
    std::string reason;
    bool saved = true;
    capture([&] { saved = importAsOneSet(m, m.draft(), field(m, 6), reason); });
    files.m_replaceFlush = nullptr;
    EXPECT_FALSE(saved);
    EXPECT_NE(reason.find("could not write Volumes/Density"), std::string::npos) << reason;
    EXPECT_TRUE(allCells(*m.volume_get("Density"), 2.0f));
    EXPECT_TRUE(allCells(*f.reopen()->volume_get("Density"), 2.0f));
    EXPECT_EQ(QuandorTest::readBytes(f.path + "/History.txt"), history);
    EXPECT_EQ(QuandorTest::readBytes(f.path + "/grids.data"), grids);
    EXPECT_TRUE(leftovers(f.path).empty());
}

TEST(GravityDraft, ASaveKilledAtAnyPointLeavesTheModelAsItWasOrWhole)
{
    ModelFixture f;
    maskForImport(*f.model);
    capture([&] { f.model->grid_save(); });
    // What the whole set makes, from a run in this process on a model of the same folder.
    std::vector<float> whole;
    {
        auto copy = f.reopen();
        capture([&] { copy->import(field(*copy, 6), "Probe"); });
        whole = cells(*copy->volume_get("Probe"));
    }
    const auto original = QuandorTest::readBytes(f.path + "/History.txt");
    const auto volume = QuandorTest::readBytes(f.path + "/Volumes/Density");
    // Every flush of a file written passes before the set's switch, every step of the set after it.
    enum class At { FileFlush, SetStep };
    int killedBefore = 0, killedAfter = 0;
    for (At at : {At::FileFlush, At::SetStep}) {
        for (long k = 1;; ++k) {
            ASSERT_LT(k, 200) << "the save never ended";
            QuandorTest::SteppedChild child([&](const QuandorTest::SteppedChild::Side&) {
                if (at == At::SetStep) {
                    auto steps = std::make_shared<long>(0);
                    GravitySaveSet::s_step = [steps, k](const std::string&) {
                        if (++*steps == k)
                            ::kill(::getpid(), SIGKILL);
                    };
                } else {
                    auto flushes = std::make_shared<long>(0);
                    QuandorFileSystem::singleton().m_replaceFlush = [flushes, k](auto, int32_t fd) {
                        const int result = ::fsync(fd);
                        if (++*flushes == k)
                            ::kill(::getpid(), SIGKILL);
                        return result;
                    };
                }
                auto model = std::make_shared<GravityModel>("M", f.path);
                std::string reason;
                return importAsOneSet(*model, model->draft(), field(*model, 6), reason) ? 0 : 1;
            });
            const int status = child.wait();
            const auto after = f.reopen();
            ASSERT_NE(after, nullptr);
            const bool imported = cells(*after->volume_get("Density")) == whole;
            const bool historyNew = std::find(after->m_history.begin(), after->m_history.end(),
                                              "Attribute name: Density") != after->m_history.end();
            // As it was, or the whole set: never the volume without its history or the other way.
            EXPECT_TRUE(imported || allCells(*after->volume_get("Density"), 2.0f)) << k;
            EXPECT_EQ(imported, historyNew) << "killed at point " << k;
            EXPECT_TRUE(leftovers(f.path).empty()) << "killed at point " << k;
            if (status != 128 + SIGKILL) {
                EXPECT_EQ(status, 0);
                EXPECT_TRUE(imported);
                break;
            }
            (imported ? killedAfter : killedBefore)++;
            // Back to the model as it was for the next point.
            QuandorTest::writeBytes(f.path + "/History.txt", original);
            QuandorTest::writeBytes(f.path + "/Volumes/Density", volume);
        }
    }
    // Both sides of the switch were met.
    EXPECT_GT(killedBefore, 0);
    EXPECT_GT(killedAfter, 0);
}
