// An AANS model's save, and the job's first save of the start model into a new output folder, killed
// at every point: the next opening reads the model wholly as it was or wholly as the save made it
// (arrays, grids, history, description and result columns together), and a new folder either
// does not open as a model or opens whole; a run after the killed one ends whole.

#include "AANS/AANS_Model.h"
#include "Job/TomoVNS/TomoJob_Settings.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FailingSave.h"
#include "SaveKillPoints.h"
#include "TestSupport.h"
#include "AansFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Everything an opening reads that one save changes, as text: the arrays, a grid, the history's
// last line, a description entry and a result column of both tables.
std::string readModel(const std::string& folder)
{
    std::shared_ptr<AANS_Model> m;
    capture([&] { m = std::make_shared<AANS_Model>(folder, flatTable("Shot", 400), flatTable("Station", 400)); });
    if (!m->m_hasFolder || !m->m_refusal.empty())
        return "not read: " + m->m_refusal;
    std::ostringstream s;
    s << "marker " << m->m_options->value_get("Marker", "") << "; levels " << m->m_nodeCountZ << "; arrays";
    for (const char* name : {"Slowness", "Weight"}) {
        const auto a = m->threeD_Get(name);
        for (int i = 0; i < a->m_length1; ++i)
            for (int j = 0; j < a->m_length2; ++j)
                if (a->m_pData[i][j])
                    for (int k = 0; k < a->m_length3; ++k)
                        s << ' ' << a->get(i, j, k);
    }
    s << "; grid";
    if (const auto g = m->grid_get("Thickness"))
        for (int i = 0; i < g->m_length1; ++i)
            for (int j = 0; j < g->m_length2; ++j)
                s << ' ' << g->m_data[i][j];
    s << "; history " << (m->m_history.empty() ? "" : m->m_history.back()) << "; columns";
    for (const auto& t : {m->m_shotTable, m->m_stationTable}) {
        if (!t->column_exists("AANS_Residual")) {
            s << " none";
            continue;
        }
        const auto c = static_cast<size_t>(t->column_index("AANS_Residual", t->column_datatype("AANS_Residual")));
        for (uint64_t r = 0; r < t->row_count(); ++r)
            s << ' ' << t->getDouble(r, c);
        s << " |";
    }
    return s.str();
}

// A model saved in a folder with its result columns, then changed in every part one save writes.
struct TwoSaves {
    TempDir dir;
    std::string kept = (dir / "kept").string();
    std::shared_ptr<AANS_Model> model;
    std::string before;

    TwoSaves()
    {
        model = newAans(dir, aansGrid(6, 5), 4, 500, 20, 400, "kept");
        residuals(0);
        model->m_options->value_put("Marker", "first");
        model->history_add("first save", false, false, false);
        capture([&] { model->saveToPath(kept, true); });
        before = readModel(kept);
        // The second save: new values in every file it writes.
        model->threeD_Get("Slowness")->clear(0.25f);
        model->threeD_Get("Weight")->clear(3.5f);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j)
                model->grid_get("Thickness")->m_data[i][j] = static_cast<float>(10 * i + j);
        residuals(50);
        model->m_options->value_put("Marker", "second");
        model->history_add("second save", false, false, false);
    }

    void residuals(double first)
    {
        for (const auto& t : {model->m_shotTable, model->m_stationTable}) {
            const auto c = static_cast<size_t>(t->column_index("AANS_Residual", DataType::Float64));
            for (uint64_t r = 0; r < t->row_count(); ++r)
                t->putDouble(r, c, first + static_cast<double>(r));
        }
    }
};

} // namespace

TEST(AansSaveKill, TheNextOpeningReadsTheModelWhollyBeforeOrAfterASaveKilledAtAnyPoint)
{
    TwoSaves saves;
    const std::string work = (saves.dir / "work").string();
    fs::copy(saves.kept, work, fs::copy_options::recursive);
    capture([&] { saves.model->saveToPath(work, false); });
    const std::string after = readModel(work);
    ASSERT_NE(saves.before, after);
    ASSERT_NE(after.find("marker second"), std::string::npos) << after;
    ASSERT_NE(after.find("history second save"), std::string::npos) << after;

    for (const SaveKillAt at : {SaveKillAt::SetStep, SaveKillAt::FileFlush}) {
        int killed = 0;
        int asBefore = 0;
        for (long k = 1;; ++k) {
            ASSERT_LT(k, 200) << "the save never ended";
            SCOPED_TRACE(std::string("killed ") + saveKillAtName(at) + " " + std::to_string(k));
            fs::remove_all(work);
            fs::copy(saves.kept, work, fs::copy_options::recursive);
            if (!saveKilledAt(at, k, [&] { saves.model->saveToPath(work, false); }))
                break;
            ++killed;
            const std::string read = readModel(work);
            EXPECT_TRUE(read == saves.before || read == after) << read;
            asBefore += read == saves.before;
        }
        std::cout << saveKillAtName(at) << ": " << killed << " kill points, " << asBefore
                  << " left the model as it was" << std::endl;
        // The flushes are all the set's own writes, before its switch; its steps go past it.
        EXPECT_GT(asBefore, 0) << saveKillAtName(at);
        if (at == SaveKillAt::SetStep) {
            EXPECT_GT(killed - asBefore, 0) << "no kill point past the switch";
        }
    }
}

namespace {

// What the job's output step reads of the run's settings.
struct OutputRun {
    bool m_justComputeError = false;
    bool m_writer = true;
    std::string m_newPath;
};

} // namespace

TEST(AansSaveKill, AFirstOutputSaveKilledAtAnyPointLeavesNoFolderThatOpensAsAModelAndTheRerunEndsWhole)
{
    TwoSaves saves;
    OutputRun run;
    run.m_newPath = (saves.dir / "out").string();
    std::string refusal;
    const auto refuse = [&](const std::string& r) { refusal = r; };
    ASSERT_TRUE(tomoSettings_outputMake(run, *saves.model, refuse)) << refusal;
    const std::string whole = readModel(run.m_newPath);
    ASSERT_NE(whole.find("marker second"), std::string::npos) << whole;
    ASSERT_EQ(saves.model->m_path, run.m_newPath);
    saves.model->path_set(saves.kept);

    for (const SaveKillAt at : {SaveKillAt::SetStep, SaveKillAt::FileFlush}) {
        int killed = 0;
        int noModel = 0;
        for (long k = 1;; ++k) {
            ASSERT_LT(k, 400) << "the save never ended";
            SCOPED_TRACE(std::string("killed ") + saveKillAtName(at) + " " + std::to_string(k));
            fs::remove_all(run.m_newPath);
            if (!saveKilledAt(at, k, [&] { tomoSettings_outputMake(run, *saves.model, refuse); }))
                break;
            ++killed;
            // A folder without a description is no model to the merge's lists; one with a save
            // committed but not put in place yet is finished by its opening.
            const bool listed = fs::exists(fs::path(run.m_newPath) / "Description.file");
            if (!listed && !fs::exists(fs::path(run.m_newPath) / ModelSaveSet::CommittedName)) {
                ++noModel;
            } else {
                EXPECT_EQ(readModel(run.m_newPath), whole);
            }
            // The run again over what the killed one left.
            refusal.clear();
            capture([&] { EXPECT_TRUE(tomoSettings_outputMake(run, *saves.model, refuse)) << refusal; });
            saves.model->path_set(saves.kept);
            EXPECT_EQ(readModel(run.m_newPath), whole);
        }
        std::cout << saveKillAtName(at) << ": " << killed << " kill points, " << noModel
                  << " left a folder that is no model" << std::endl;
        EXPECT_GT(noModel, 0) << saveKillAtName(at);
        EXPECT_GT(killed, 0) << saveKillAtName(at);
    }
}

// A save whose file cannot be written is refused with what and why, into an existing model (left
// as it was) and as the job's first output save (the run refused, the folder no model).
TEST(AansSaveKill, ASaveThatCannotBeWrittenIsRefusedWithTheReasonAndLeavesTheModel)
{
    TwoSaves saves;
    OutputRun run;
    run.m_newPath = (saves.dir / "out").string();
    std::string refusal;
    std::string reason;
    {
        FailingSave failing(1);
        capture([&] {
            EXPECT_FALSE(saves.model->saveToPath(saves.kept, false, reason));
            EXPECT_FALSE(tomoSettings_outputMake(run, *saves.model, [&](const std::string& r) { refusal = r; }));
        });
        EXPECT_TRUE(failing.m_failed);
    }
    saves.model->path_set(saves.kept);
    EXPECT_NE(reason.find("could not write Description.file and grids.data"), std::string::npos) << reason;
    EXPECT_EQ(readModel(saves.kept), saves.before);
    EXPECT_NE(refusal.find("The start model could not be saved into the output model folder " + run.m_newPath),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("could not write"), std::string::npos) << refusal;
    EXPECT_FALSE(fs::exists(fs::path(run.m_newPath) / "Description.file"));
}
