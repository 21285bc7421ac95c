#pragma once

// What a tomography model's kill-point tests share, for the VNS and the AANS model alike: a
// model saved once in a folder and changed in every part its next save writes, the text of all
// that an opening reads of it, and the checks that a save killed at any point (SaveKillPoints.h)
// leaves the model wholly before or after it, that a first output save killed at any point
// leaves no folder that opens as a model and the run made again ends whole, and that a save
// that cannot be written is refused with the reason.

#include "Job/TomoVNS/TomoJob_Settings.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FailingSave.h"
#include "SaveKillPoints.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace QuandorTest {

// One kind of model: how a folder is opened, how a new model is made in a folder of dir, and the
// result column its saves write.
template <class Model>
struct TomoSaveKind {
    std::function<std::shared_ptr<Model>(const std::string& folder)> open;
    std::function<std::shared_ptr<Model>(const TempDir& dir, const std::string& folder)> make;
    std::string residual;
};

// Everything an opening reads that one save changes, as text: the arrays, a grid, the history's
// last line, a description entry and the result column of both tables.
template <class Model>
std::string tomoSaveRead(const TomoSaveKind<Model>& kind, const std::string& folder)
{
    std::shared_ptr<Model> m;
    capture([&] { m = kind.open(folder); });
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
        if (!t->column_exists(kind.residual)) {
            s << " none";
            continue;
        }
        const auto c = static_cast<size_t>(t->column_index(kind.residual, t->column_datatype(kind.residual)));
        for (uint64_t r = 0; r < t->row_count(); ++r)
            s << ' ' << t->getDouble(r, c);
        s << " |";
    }
    return s.str();
}

// A model saved in a folder with its result column, then changed in every part one save writes.
template <class Model>
struct TomoTwoSaves {
    const TomoSaveKind<Model>& kind;
    TempDir dir;
    std::string kept = (dir / "kept").string();
    std::shared_ptr<Model> model;
    std::string before;

    explicit TomoTwoSaves(const TomoSaveKind<Model>& k) : kind(k)
    {
        model = kind.make(dir, "kept");
        residuals(0);
        model->m_options->value_put("Marker", "first");
        model->history_add("first save", false, false, false);
        capture([&] { model->saveToPath(kept, true); });
        before = tomoSaveRead(kind, kept);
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
            const auto c = static_cast<size_t>(t->column_index(kind.residual, Velmora::DataType::Float64));
            for (uint64_t r = 0; r < t->row_count(); ++r)
                t->putDouble(r, c, first + static_cast<double>(r));
        }
    }
};

// What the job's output step reads of the run's settings.
struct TomoOutputRun {
    bool m_justComputeError = false;
    bool m_writer = true;
    std::string m_newPath;
};

// A save into an existing model killed at every point: the next opening reads it wholly as it
// was or wholly as the save made it, and both sides of the set's switch are met.
template <class Model>
void expectSaveKilledAnywhereWhollyBeforeOrAfter(const TomoSaveKind<Model>& kind)
{
    TomoTwoSaves<Model> saves(kind);
    const std::string work = (saves.dir / "work").string();
    std::filesystem::copy(saves.kept, work, std::filesystem::copy_options::recursive);
    capture([&] { saves.model->saveToPath(work, false); });
    const std::string after = tomoSaveRead(kind, work);
    ASSERT_NE(saves.before, after);
    ASSERT_NE(after.find("marker second"), std::string::npos) << after;
    ASSERT_NE(after.find("history second save"), std::string::npos) << after;

    for (const SaveKillAt at : {SaveKillAt::SetStep, SaveKillAt::FileFlush}) {
        int killed = 0;
        int asBefore = 0;
        for (long k = 1;; ++k) {
            ASSERT_LT(k, 200) << "the save never ended";
            SCOPED_TRACE(std::string("killed ") + saveKillAtName(at) + " " + std::to_string(k));
            std::filesystem::remove_all(work);
            std::filesystem::copy(saves.kept, work, std::filesystem::copy_options::recursive);
            if (!saveKilledAt(at, k, [&] { saves.model->saveToPath(work, false); }))
                break;
            ++killed;
            const std::string read = tomoSaveRead(kind, work);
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

// The job's first save of the start model into a new output folder killed at every point: the
// folder holds no description (no model to the merge's lists) unless the save is whole, and
// the run made again over what the killed one left ends whole.
template <class Model>
void expectFirstOutputSaveKilledAnywhereLeavesNoModel(const TomoSaveKind<Model>& kind)
{
    TomoTwoSaves<Model> saves(kind);
    TomoOutputRun run;
    run.m_newPath = (saves.dir / "out").string();
    std::string refusal;
    const auto refuse = [&](const std::string& r) { refusal = r; };
    ASSERT_TRUE(tomoSettings_outputMake(run, *saves.model, refuse)) << refusal;
    const std::string whole = tomoSaveRead(kind, run.m_newPath);
    ASSERT_NE(whole.find("marker second"), std::string::npos) << whole;
    ASSERT_EQ(saves.model->m_path, run.m_newPath);
    saves.model->path_set(saves.kept);

    for (const SaveKillAt at : {SaveKillAt::SetStep, SaveKillAt::FileFlush}) {
        int killed = 0;
        int noModel = 0;
        for (long k = 1;; ++k) {
            ASSERT_LT(k, 400) << "the save never ended";
            SCOPED_TRACE(std::string("killed ") + saveKillAtName(at) + " " + std::to_string(k));
            std::filesystem::remove_all(run.m_newPath);
            if (!saveKilledAt(at, k, [&] { tomoSettings_outputMake(run, *saves.model, refuse); }))
                break;
            ++killed;
            // A folder without a description is no model to the merge's lists; one with a save
            // committed but not put in place yet is finished by its opening.
            const bool listed = std::filesystem::exists(std::filesystem::path(run.m_newPath) / "Description.file");
            if (!listed && !std::filesystem::exists(std::filesystem::path(run.m_newPath) / Velmora::ModelSaveSet::CommittedName)) {
                ++noModel;
            } else {
                EXPECT_EQ(tomoSaveRead(kind, run.m_newPath), whole);
            }
            // The run again over what the killed one left.
            refusal.clear();
            capture([&] { EXPECT_TRUE(tomoSettings_outputMake(run, *saves.model, refuse)) << refusal; });
            saves.model->path_set(saves.kept);
            EXPECT_EQ(tomoSaveRead(kind, run.m_newPath), whole);
        }
        std::cout << saveKillAtName(at) << ": " << killed << " kill points, " << noModel
                  << " left a folder that is no model" << std::endl;
        EXPECT_GT(noModel, 0) << saveKillAtName(at);
        EXPECT_GT(killed, 0) << saveKillAtName(at);
    }
}

// A save whose file cannot be written is refused with what and why, into an existing model (left
// as it was) and as the job's first output save (the run refused, the folder no model).
template <class Model>
void expectUnwritableSaveRefused(const TomoSaveKind<Model>& kind)
{
    TomoTwoSaves<Model> saves(kind);
    TomoOutputRun run;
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
    EXPECT_EQ(tomoSaveRead(kind, saves.kept), saves.before);
    EXPECT_NE(refusal.find("The start model could not be saved into the output model folder " + run.m_newPath),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("could not write"), std::string::npos) << refusal;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(run.m_newPath) / "Description.file"));
}

} // namespace QuandorTest
