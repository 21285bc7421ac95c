// Two programs, or two objects of one program, saving one gravity model: a save is made only over
// the save its object read, so that every save accepted keeps its history line and its grids in
// the folder, and every save that would go over another's is refused in the words the other models
// use. The other programs are child processes ordered on pipes, never by time.

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "GravityFixture.h"
#include "GravityModelV2Fixture.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using GravityTest::allCells;
using GravityTest::field;
using GravityTest::maskForImport;
using QuandorTest::capture;
using QuandorTest::SteppedChild;

namespace {

const char* const kChanged = "was changed by another window or job since it was read";
const std::vector<std::string> kComponents = {"Tz", "Tx", "Ty", "Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"};

// A small model whose every node is measured: the imports take the nodes "Tzz" marks, the
// forward computation those of "Txx", and each computed component is compared with its measured
// grid in the history.
void measured(GravityModel& m)
{
    maskForImport(m);
    for (const char* name : {"Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"}) {
        auto g = m.grid_get(name);
        g->m_valid->clear(true);
        for (int i = 0; i < m.m_numX; ++i)
            for (int j = 0; j < m.m_numY; ++j)
                g->m_values->m_data[i][j] = name[1] * 0.1 + i - 0.5 * j;
    }
    m.grid_get("AcquisitionElevation")->m_values->clear(1100.0);
    capture([&] { m.grid_save(); });
}

std::string commitAndTake(GravityModel& model, const std::shared_ptr<GravityModel>& draft)
{
    std::string reason;
    if (!draft->save_setCommit(reason))
        return reason.empty() ? std::string("refused without a reason") : reason;
    model.install(*draft);
    return {};
}

// The window's import of a points file into "Density": on a draft, saved as one set with its
// history lines, taken by the model once saved. "" when it was, else why not.
std::string importSaved(GravityModel& model, const std::string& file)
{
    auto draft = model.draft();
    draft->save_setBegin();
    draft->history_add("Import ASCII file", true, true);
    draft->history_add("File name: " + file, false, false);
    draft->history_add("Attribute name: Density", false, false);
    draft->import(field(model, 6), "Density");
    draft->volume_save("Density");
    draft->history_save();
    return commitAndTake(model, draft);
}

// The window's forward computation into the grids "<component>_<suffix>", as importSaved.
std::string forwardSaved(GravityModel& model, const std::string& suffix)
{
    auto draft = model.draft();
    draft->save_setBegin();
    draft->computeForward_Integration(suffix, 3, "Density", true, {});
    return commitAndTake(model, draft);
}

// The history line only the forward computation of that suffix writes.
std::string forwardLine(const std::string& suffix)
{
    return "Average windowed cross-correlation of Tzz and Tzz_" + suffix + " = ";
}

bool hasLine(const std::vector<std::string>& history, const std::string& start)
{
    return std::any_of(history.begin(), history.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// What a program says of each save: "accepted", or "refused: <why>".
std::string told(const std::string& refusal)
{
    return refusal.empty() ? "accepted" : "refused: " + refusal;
}

// The saves two programs told of, against what the folder holds at the end: each accepted
// save's own history line (and for a forward computation its nine grids) is there, each refused
// one's is not, and every refusal says why in the other models' words.
struct Tally {
    int accepted = 0, refused = 0, worded = 0, kept = 0;

    void add(const std::string& said, bool inFolder, const std::string& what)
    {
        if (said == "accepted") {
            ++accepted;
            kept += inFolder;
            EXPECT_TRUE(inFolder) << what << " was accepted and is not in the folder";
            return;
        }
        ++refused;
        worded += said.find(kChanged) != std::string::npos;
        EXPECT_NE(said.find(kChanged), std::string::npos) << what << ": " << said;
        EXPECT_FALSE(inFolder) << what << " was refused and is in the folder";
    }
    std::string figures() const
    {
        return std::to_string(accepted) + " accepted, " + std::to_string(refused) + " refused (" +
               std::to_string(worded) + " with the words), " + std::to_string(kept) + " of the accepted kept";
    }
};

std::string importFile(char program, int k)
{
    return std::string("/surveys/points-") + program + "-" + std::to_string(k) + ".txt";
}

} // namespace

// Two programs each open the model once and save in turn, one importing points, the other
// computing the forward response, each from the object it opened: the first save goes through,
// and the other program's object, which never read it, saves nothing over it.
TEST(GravityRivalSaves, TwoProgramsInTurnEachFromTheObjectItOpenedOnce)
{
    ModelFixture f;
    measured(*f.model);
    constexpr int rounds = 20;
    const auto program = [&](char name) {
        return [&, name](const SteppedChild::Side& side) {
            auto model = std::make_shared<GravityModel>("M", f.path);
            side.sayLine("opened");
            for (int k = 0; k < rounds; ++k) {
                if (side.hear() == 0)
                    return 2;
                const std::string refusal = name == 'I' ? importSaved(*model, importFile(name, k))
                                                        : forwardSaved(*model, "F" + std::to_string(k));
                side.sayLine(told(refusal));
            }
            return 0;
        };
    };
    SteppedChild importer(program('I'));
    SteppedChild computer(program('F'));
    ASSERT_EQ(importer.nextLine(), "opened");
    ASSERT_EQ(computer.nextLine(), "opened");
    std::vector<std::string> imports, forwards;
    for (int k = 0; k < rounds; ++k) {
        importer.tell();
        imports.push_back(importer.nextLine());
        computer.tell();
        forwards.push_back(computer.nextLine());
    }
    EXPECT_EQ(importer.wait(), 0);
    EXPECT_EQ(computer.wait(), 0);

    const auto stored = f.reopen();
    ASSERT_TRUE(stored);
    Tally importTally, forwardTally;
    for (int k = 0; k < rounds; ++k) {
        importTally.add(imports[size_t(k)], hasLine(stored->m_history, "File name: " + importFile('I', k)),
                        "import " + std::to_string(k));
        const std::string suffix = "F" + std::to_string(k);
        bool grids = true;
        for (const std::string& c : kComponents)
            grids = grids && stored->m_grids.count(c + "_" + suffix) == 1;
        const bool line = hasLine(stored->m_history, forwardLine(suffix));
        EXPECT_EQ(grids, line) << suffix << ": its grids and its history line apart";
        forwardTally.add(forwards[size_t(k)], grids && line, "forward computation " + suffix);
    }
    std::cout << "In turn, from the objects opened once: imports " << importTally.figures() << "; forward computations "
              << forwardTally.figures() << std::endl;
    // The importer saved first: its object holds each save it made, the computer's none of them.
    EXPECT_EQ(importTally.accepted, rounds);
    EXPECT_EQ(forwardTally.accepted, 0);
}

// Two programs each make 100 imports at once, every one from an opening of its own: whatever the
// interleaving, no accepted import is lost, and only one that another's save overtook is refused.
TEST(GravityRivalSaves, TwoProgramsAtOnceEachSaveFromAFreshOpening)
{
    ModelFixture f;
    measured(*f.model);
    constexpr int rounds = 100;
    const auto program = [&](char name) {
        return [&, name](const SteppedChild::Side& side) {
            if (side.hear() == 0)
                return 2;
            for (int k = 0; k < rounds; ++k) {
                GravityModel model("M", f.path);
                side.sayLine(told(model.m_refusal.empty() ? importSaved(model, importFile(name, k))
                                                          : "not read: " + model.m_refusal));
            }
            return 0;
        };
    };
    SteppedChild first(program('A'));
    SteppedChild second(program('B'));
    first.tell();
    second.tell();
    std::vector<std::string> saidA, saidB;
    for (int k = 0; k < rounds; ++k)
        saidA.push_back(first.nextLine());
    for (int k = 0; k < rounds; ++k)
        saidB.push_back(second.nextLine());
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    const auto stored = f.reopen();
    ASSERT_TRUE(stored);
    Tally tally;
    for (int k = 0; k < rounds; ++k) {
        tally.add(saidA[size_t(k)], hasLine(stored->m_history, "File name: " + importFile('A', k)),
                  "import A" + std::to_string(k));
        tally.add(saidB[size_t(k)], hasLine(stored->m_history, "File name: " + importFile('B', k)),
                  "import B" + std::to_string(k));
    }
    std::cout << "At once, each from a fresh opening: " << tally.figures() << std::endl;
    EXPECT_EQ(tally.accepted + tally.refused, 2 * rounds);
    EXPECT_EQ(std::count(stored->m_history.begin(), stored->m_history.end(), "Import ASCII file"), tally.accepted);
}

// Two objects of one model in one program (two windows' models, a window's and a job's): the
// second one's forward computation, made after the first one's was saved, would write its grid
// list and history without the first one's nine grids and line. It is refused; read again, the
// object saves over that save and keeps it; the first object, which never read that one, is
// refused in turn.
TEST(GravityRivalSaves, TwoObjectsOfOneModelInOneProgram)
{
    ModelSetup s;
    s.numBuffer = 6;
    ModelFixture f(s);
    measured(*f.model);
    const auto a = f.reopen();
    auto b = f.reopen();
    ASSERT_TRUE(a && b);
    const auto saved = [&](const std::string& suffix) {
        const auto stored = f.reopen();
        int grids = 0;
        for (const std::string& c : kComponents)
            grids += static_cast<int>(stored->m_grids.count(c + "_" + suffix));
        EXPECT_TRUE(grids == 0 || grids == 9) << suffix << ": " << grids << " of its grids";
        return grids == 9 && hasLine(stored->m_history, forwardLine(suffix));
    };
    std::string refusal;
    capture([&] { refusal = forwardSaved(*a, "A"); });
    ASSERT_EQ(refusal, "");
    capture([&] { refusal = forwardSaved(*b, "B"); });
    EXPECT_NE(refusal.find("the model M " + std::string(kChanged)), std::string::npos) << refusal;
    EXPECT_TRUE(saved("A")) << "the first object's computation was lost";
    EXPECT_FALSE(saved("B"));
    // The object that was refused holds what it read, not the folder's save: read again, it saves.
    EXPECT_EQ(b->m_grids.count("Tz_B"), 0u);
    b = f.reopen();
    capture([&] { refusal = forwardSaved(*b, "B"); });
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(saved("A"));
    EXPECT_TRUE(saved("B"));
    capture([&] { refusal = forwardSaved(*a, "A2"); });
    EXPECT_NE(refusal.find(kChanged), std::string::npos) << refusal;
    EXPECT_FALSE(saved("A2"));
    // A save outside a window's work (as the inversion job's) is refused the same, and says so.
    capture([&] { a->volume_put("Density", a->volume_get("Density")); });
    EXPECT_NE(a->save_lastRefusal().find(kChanged), std::string::npos) << a->save_lastRefusal();
    EXPECT_EQ(a->save_jobFailure("The gravity model M", "other"),
              "The gravity model M was changed while the job ran: its result is not saved; run it again");
}

// A work's commit after its folder was emptied and a model of another grid written there ("New
// model" with the same name, answered "Replace model M?" Yes) is refused: the new model is a save
// of its own. So it is too where the old model's folder was saved before stamps.
TEST(GravityRivalSaves, AWorkCommittedAfterItsFolderWasReplacedByAnotherModelIsRefused)
{
    for (const bool stamped : {true, false}) {
        SCOPED_TRACE(stamped ? "a stamped folder" : "a folder saved before stamps");
        ModelFixture f;
        measured(*f.model);
        if (!stamped)
            std::filesystem::remove(f.path + "/" + ModelSaveSet::StampName);
        const auto old = f.reopen();
        ASSERT_TRUE(old);
        // The window's import, its set begun, interpolates while the user replaces the model.
        auto draft = old->draft();
        draft->save_setBegin();
        draft->history_add("File name: /surveys/old.txt", false, false);
        capture([&] { draft->import(field(*old, 6), "Density"); });
        auto& files = QuandorFileSystem::singleton();
        files.path_removeAll(f.path);
        files.path_create(f.path);
        capture([&] {
            GravityModel("M", f.path, 0, 0, 100, 30, 30, 4, 0, 3, 8, GravityTest::points({{150, 150, 900}}), 1.0,
                         false);
        });
        std::string reason;
        bool committed = true;
        capture([&] {
            draft->volume_save("Density");
            draft->history_save();
            committed = draft->save_setCommit(reason);
        });
        EXPECT_FALSE(committed);
        EXPECT_NE(reason.find(kChanged), std::string::npos) << reason;
        // The folder holds the new model alone.
        const auto stored = f.reopen();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->m_numX, 30);
        EXPECT_EQ(stored->m_numZ, 8);
        const auto density = stored->volume_get("Density");
        EXPECT_EQ(density->m_length1, 30);
        EXPECT_EQ(density->m_length3, 8);
        EXPECT_TRUE(allCells(*density, 2.0f));
        EXPECT_FALSE(hasLine(stored->m_history, "File name: /surveys/old.txt"));
    }
}

// The layered model saves into its own folder the same way: an object's forward computation made
// after another object's was saved, neither having read the other's, is refused and leaves that
// one's grids and history line in the folder.
TEST(GravityRivalSaves, TheLayeredModelSavesOnlyOverTheSaveItRead)
{
    GravityTest::LayeredSetup s;
    s.numX = s.numY = 12;
    s.numZ = 6;
    s.index2 = 2;
    s.index4 = 4;
    s.surface = [](int, int) { return 1000.0; };
    GravityTest::LayeredFixture f(s);
    f.model->grid_get("AcquisitionElevation")->m_values->clear(1100.0);
    for (const char* name : {"Txx", "Tzz"})
        f.model->grid_get(name)->m_valid->clear(true);
    capture([&] { f.model->grid_save(); });
    ASSERT_EQ(f.model->save_lastRefusal(), "");
    const auto a = f.reopen();
    const auto b = f.reopen();
    ASSERT_TRUE(a->m_refusal.empty() && b->m_refusal.empty());
    capture([&] { a->computeForward("a", 4, "Density"); });
    EXPECT_EQ(a->save_lastRefusal(), "");
    capture([&] { b->computeForward("b", 4, "Density"); });
    EXPECT_NE(b->save_lastRefusal().find("the model M " + std::string(kChanged)), std::string::npos)
        << b->save_lastRefusal();
    const auto stored = f.reopen();
    EXPECT_EQ(stored->m_grids.count("tzz_a"), 1u);
    EXPECT_EQ(stored->m_grids.count("tzz_b"), 0u);
    EXPECT_TRUE(hasLine(stored->m_history, "Average windowed cross-correlation of tzz and tzz_a = "));
    EXPECT_FALSE(hasLine(stored->m_history, "Average windowed cross-correlation of tzz and tzz_b = "));
    // The object that saved holds its save: its next one goes through.
    capture([&] { a->computeForward("a2", 4, "Density"); });
    EXPECT_EQ(a->save_lastRefusal(), "");
    EXPECT_EQ(f.reopen()->m_grids.count("tzz_a2"), 1u);
}
