// The image project along the path of the project window: the grid written, the project opened,
// the units set, then the post-stack and velocity imports read back through the managers.

#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"

#include "Capture.h"
#include "FileContents.h"
#include "ImagingFixtures.h"
#include "RunTokens.h"
#include "SaveKillPoints.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <sys/resource.h>

using namespace Velmora;
using namespace ImagingTest;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

std::shared_ptr<DataStore> readStore(const std::string& path)
{
    return QuandorFileSystem::singleton().dataStore_read(path);
}

const std::regex kDate("[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}");

// The post-stack file of the acceptance case: every bin of the 10 × 12 grid, the first with trace
// code 2, the second dead, and one more trace outside the grid.
std::vector<TraceSpec> stackTraces(const GridSpec& g)
{
    auto traces = fullGrid(g);
    traces[0].code = 2;
    traces[1].dead = true;
    traces[1].extra = 77;
    TraceSpec outside;
    outside.inlineNumber = g.i0 + g.ni + 40;
    outside.crossline = g.c0;
    outside.seed = 999;
    traces.push_back(outside);
    return traces;
}

} // namespace

TEST(ProjectImage, CreationWritesInfoAndUnits)
{
    TempDir root;
    auto project = makeProject(root.str(), "P1");
    const std::string info = project->m_folder + "/info.bin";
    auto store = readStore(info);
    EXPECT_TRUE(std::regex_match(store->value_get("DateCreated", ""), kDate)) << store->value_get("DateCreated", "");
    EXPECT_EQ(store->value_get("Units", ""), "Meters");
    project->units_put("meters");
    EXPECT_EQ(readStore(info)->value_get("Units", ""), "Feet");
    EXPECT_TRUE(project->m_grid->m_valid);
    EXPECT_EQ(project->m_grid->m_inlineCount, 10);
    EXPECT_EQ(project->m_grid->m_crosslineCount, 12);

    // Reopening reads the store rather than making a new one.
    auto again = Project_Image::instance(root.str(), "P1");
    EXPECT_EQ(again->m_info->value_get("Units", ""), "Feet");
}

// A damaged information file (cut, foreign, one flipped byte in the magic) refuses the project:
// the process goes on, the refusal names the file, nothing is listed, made or written, and the
// files stay byte for byte as they were; an intact file opens as before.
TEST(ProjectImage, DamagedInformationFileRefusesTheProject)
{
    TempDir root;
    std::string folder;
    capture([&] {
        auto project = makeProject(root.str(), "P");
        project->stack_path("s");
        folder = project->m_folder;
    });
    const std::string info = folder + "/info.bin";
    const std::string intact = QuandorTest::readFile(info);
    ASSERT_GT(intact.size(), 12u);
    std::string flipped = intact;
    flipped[0] = static_cast<char>(flipped[0] ^ 0x5a);
    // The store is written into a larger zeroed buffer: a cut inside its record.
    for (const std::string& damaged : {intact.substr(0, 40), std::string("not a store at all"), flipped}) {
        QuandorTest::writeText(info, damaged);
        const auto before = QuandorTest::folderTree(root.str());
        std::shared_ptr<Project_Image> project;
        const auto out = capture([&] { project = Project_Image::instance(root.str(), "P"); });
        const std::string refusal = "image project P: damaged information file " + info;
        EXPECT_EQ(project->m_refusal, refusal);
        EXPECT_EQ(out.messages(), std::vector<std::string>{refusal});
        EXPECT_TRUE(project->m_folder.empty());
        capture([&] {
            EXPECT_TRUE(project->stack_list().empty());
            EXPECT_EQ(project->stack_path("t"), "");
            project->units_put("Meters");
        });
        EXPECT_EQ(QuandorTest::changedPaths(before, QuandorTest::folderTree(root.str())), std::vector<std::string>{});
    }
    QuandorTest::writeText(info, intact);
    std::shared_ptr<Project_Image> good;
    capture([&] { good = Project_Image::instance(root.str(), "P"); });
    EXPECT_EQ(good->m_refusal, "");
    EXPECT_EQ(good->m_info->value_get("Units", ""), "Meters");
    EXPECT_EQ(good->stack_list(), std::vector<std::string>{});
}

TEST(ProjectImage, StackImportWritesTheVolume)
{
    TempDir root;
    GridSpec g;
    auto project = makeProject(root.str(), "P", g);
    const auto traces = stackTraces(g);
    writeSegy(root.str() + "/stack.sgy", 50, traces);
    const std::string map = writeMap(root.str() + "/map.csv");

    auto out = capture([&] { project->stack_import_segy(root.str() + "/stack.sgy", map, "Time", "S", 8.0, 4.0); });
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_TRUE(out.printed("Project_Image::stack_import_segy  numBadIndex 1 numBadCode 1 numBins 120 numRead 118"))
        << out.out;
    EXPECT_EQ(out.linesStartingWith("Project_Image::stack_import_segy  n "), 20);

    const std::string folder = project->m_folder + "/Stacks/S";
    for (const char* entry : {"/grid.bin", "/store.bin", "/ebcdic.txt", "/dictionary.csv", "/Arrays",
                              "/Arrays/Stack", "/Arrays/Stack/partial"})
        EXPECT_TRUE(std::filesystem::exists(folder + entry)) << entry;

    auto store = readStore(folder + "/store.bin");
    EXPECT_EQ(store->value_getInt32("IOM_StorageMethod", -1), 1);
    EXPECT_EQ(store->value_getInt32("ArrayLengthI", -1), 10);
    EXPECT_EQ(store->value_getInt32("ArrayLengthC", -1), 12);
    EXPECT_EQ(store->value_getInt32("ArrayLengthZ", -1), 50);
    EXPECT_DOUBLE_EQ(store->value_getDouble("Sample0", -1), 8.0);
    EXPECT_DOUBLE_EQ(store->value_getDouble("SampleInterval", -1), 4.0);
    EXPECT_EQ(store->value_get("Units", ""), "Time");
    EXPECT_NEAR(store->value_getDouble("Area", -1), 25.0 * 12.5 * 118 / 1e6, 1e-6);
    EXPECT_TRUE(std::regex_match(store->value_get("DateCreated", ""), kDate));

    auto stack = project->stack("S");
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack, project->stack("S"));
    auto valid = stack->m_grid->arrayBool2D_get("Valid", true);
    auto elevation = stack->m_grid->arrayFloat2D_get("Elevation", -1);
    EXPECT_FALSE(valid->get(0, 0)); // trace code 2
    EXPECT_FALSE(valid->get(0, 1)); // dead
    EXPECT_FLOAT_EQ(elevation->get(0, 1), 77.0f);
    EXPECT_FLOAT_EQ(elevation->get(0, 0), 0.0f); // code 2 still sets its header
    EXPECT_TRUE(valid->get(3, 4));
    EXPECT_FLOAT_EQ(elevation->get(3, 4), 34.0f);
    auto maxMap = stack->m_grid->arrayFloat2D_get("MaxAmplitude", -1);
    EXPECT_FLOAT_EQ(maxMap->get(3, 4), sampleOf(traces[3 * 12 + 4], 49));

    // Sections and slices equal the input traces.
    auto mask = Array_Bool_1D::instance(12);
    auto inlineSection = stack->plane_i("Stack", g.i0 + 3, mask);
    ASSERT_TRUE(inlineSection);
    for (int c = 0; c < 12; ++c) {
        const auto& t = traces[3 * 12 + c];
        EXPECT_TRUE(mask->get(c));
        for (int k = 0; k < 50; ++k)
            ASSERT_EQ(inlineSection->get(c, k), sampleOf(t, k)) << c << " " << k;
    }
    auto maskI = Array_Bool_1D::instance(10);
    auto crosslineSection = stack->plane_c("Stack", g.c0 + 1, maskI);
    ASSERT_TRUE(crosslineSection);
    EXPECT_FALSE(maskI->get(0));
    for (int i = 1; i < 10; ++i)
        for (int k = 0; k < 50; ++k)
            ASSERT_EQ(crosslineSection->get(i, k), sampleOf(traces[i * 12 + 1], k));
    auto mask2 = Array_Bool_2D::instance(10, 12);
    auto slice = stack->plane_z("Stack", 7, mask2);
    ASSERT_TRUE(slice);
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 12; ++c) {
            const bool live = !(i == 0 && c < 2);
            EXPECT_EQ(mask2->get(i, c), live);
            if (live) {
                ASSERT_EQ(slice->get(i, c), sampleOf(traces[i * 12 + c], 7));
            }
        }
}

TEST(ProjectImage, FeetAreaAndTenThousandTraces)
{
    TempDir root;
    GridSpec g;
    g.ni = 100;
    g.nc = 100;
    auto project = makeProject(root.str(), "Big", g, "Feet");
    writeSegy(root.str() + "/big.sgy", 12, fullGrid(g));
    const std::string map = writeMap(root.str() + "/map.csv", false);
    auto out = capture([&] { project->stack_import_segy(root.str() + "/big.sgy", map, "Depth", "B", 0, 2); });
    EXPECT_TRUE(out.printed("Project_Image::stack_import_segy  numBadIndex 0 numBadCode 0 numBins 10000 numRead 10000"))
        << out.out.substr(0, 2000);
    auto store = readStore(project->m_folder + "/Stacks/B/store.bin");
    // The store keeps its numbers as text of six decimals.
    EXPECT_NEAR(store->value_getDouble("Area", -1), 25.0 * 12.5 * 10000 / 27878400.0, 1e-6);
}

TEST(ProjectImage, UnusableSegyWritesNothing)
{
    TempDir root;
    auto project = makeProject(root.str(), "P");
    capture([&] { project->stack_import_segy(root.str() + "/missing.sgy", "", "Time", "S", 0, 4); });
    EXPECT_FALSE(std::filesystem::exists(project->m_folder + "/Stacks/S"));
}

TEST(ProjectImage, VelocityImportDecimates)
{
    TempDir root;
    GridSpec g;
    auto project = makeProject(root.str(), "V", g);
    auto traces = fullGrid(g);
    writeSegy(root.str() + "/vel.sgy", 1001, traces);
    const std::string map = writeMap(root.str() + "/map.csv", false);

    auto out = capture([&] { project->velocity_import_segy(root.str() + "/vel.sgy", map, "Depth", "V4", 0, 5, 4); });
    EXPECT_TRUE(out.printed("Project_Image::velocity_import_segy  numBins 120")) << out.out.substr(0, 3000);
    // One summary after the chunk of traces and one after the empty chunk that ends the reading.
    EXPECT_EQ(out.linesStartingWith("Project_Image::velocity_import_segy  numBadIndex 0 numBadCode 0 numBins 120 "
                                    "numRead 120"),
              2);
    auto store = readStore(project->m_folder + "/Velocities/V4/store.bin");
    EXPECT_EQ(store->value_getInt32("ArrayLengthZ", -1), 250);
    EXPECT_DOUBLE_EQ(store->value_getDouble("SampleInterval", -1), 20.0);
    EXPECT_TRUE(std::filesystem::exists(project->m_folder + "/Velocities/V4/Arrays/Velocity/partial"));

    // The expected samples: numpy's evaluation of the triangle-weighted average of two traces.
    const char* script =
        "import sys, numpy\n"
        "ns, N = 1001, 4\n"
        "for seed in map(int, sys.argv[1:]):\n"
        "    x = ((seed * 37 + numpy.arange(ns) * 5 - 20) * 0.125).astype(numpy.float32).astype(numpy.float64)\n"
        "    out = []\n"
        "    for k in range(ns // N):\n"
        "        c = k * N\n"
        "        j = numpy.arange(max(0, c - N), min(ns - 1, c + N) + 1)\n"
        "        w = 1.0 / (numpy.abs(j - c) + 1)\n"
        "        out.append(numpy.float32((w * x[j]).sum() / (1e-20 + w.sum())))\n"
        "    print(' '.join(repr(float(v)) for v in out))\n";
    int status = -1;
    std::istringstream lines(QuandorTest::runProgram({"/usr/bin/python3", "-c", script, "0", "53"}, &status));
    ASSERT_EQ(status, 0);
    auto velocity = project->velocity("V4");
    ASSERT_TRUE(velocity);
    auto mask = Array_Bool_1D::instance(12);
    for (int seed : {0, 53}) {
        std::string line;
        std::getline(lines, line);
        std::istringstream values(line);
        auto section = velocity->plane_i("Velocity", g.i0 + seed / 12, mask);
        ASSERT_TRUE(section);
        for (int k = 0; k < 250; ++k) {
            double expected = 0;
            values >> expected;
            // Only the order of the double sums differs from numpy's.
            ASSERT_NEAR(section->get(seed % 12, k), expected, 1e-5 * std::max(1.0, std::abs(expected))) << seed << " "
                                                                                                         << k;
        }
    }

    // Decimations of 0 and −2 keep every sample.
    for (int n : {0, -2}) {
        const std::string name = "N" + std::to_string(n + 10);
        capture([&] { project->velocity_import_segy(root.str() + "/vel.sgy", map, "Depth", name, 0, 5, n); });
        auto s = readStore(project->m_folder + "/Velocities/" + name + "/store.bin");
        EXPECT_EQ(s->value_getInt32("ArrayLengthZ", -1), 1001);
        EXPECT_DOUBLE_EQ(s->value_getDouble("SampleInterval", -1), 5.0);
    }
}

TEST(ProjectImage, VelocityFileOfTwentyThousandTracesPrintsTwoSummaries)
{
    TempDir root;
    GridSpec g;
    g.ni = 100;
    g.nc = 200;
    auto project = makeProject(root.str(), "V", g);
    writeSegy(root.str() + "/vel.sgy", 10, fullGrid(g));
    const std::string map = writeMap(root.str() + "/map.csv", false);
    auto out = capture([&] { project->velocity_import_segy(root.str() + "/vel.sgy", map, "Depth", "V", 0, 5, 1); });
    EXPECT_EQ(out.linesStartingWith("Project_Image::velocity_import_segy  numBadIndex 0 numBadCode 0 numBins 20000 "
                                    "numRead 20000"),
              2);
}

TEST(ProjectImage, IncompleteVolumesAndBadNames)
{
    TempDir root;
    auto project = makeProject(root.str(), "P");
    const std::string x = project->stack_path("x");
    EXPECT_TRUE(std::filesystem::is_directory(x));
    EXPECT_TRUE(project->stack_list().empty());

    std::shared_ptr<Image_Stack_Manager> missing;
    auto out = capture([&] { missing = project->stack("x"); });
    EXPECT_FALSE(missing);
    EXPECT_TRUE(out.printed("Project_Image::stack no volume x"));
    EXPECT_EQ(out.reports, 0);
    out = capture([&] { EXPECT_FALSE(project->velocity("y")); });
    EXPECT_TRUE(out.printed("Project_Image::velocity no volume y"));
    EXPECT_FALSE(std::filesystem::exists(project->m_folder + "/Velocities/y"));
    out = capture([&] { EXPECT_FALSE(project->gather("z")); });
    EXPECT_TRUE(out.printed("Project_Image::gather no volume z"));
    EXPECT_TRUE(project->m_stacks.empty());
    EXPECT_TRUE(project->m_velocities.empty());

    for (const std::string bad : {"", "..", "a/b"}) {
        out = capture([&] {
            EXPECT_EQ(project->stack_path(bad), "");
            EXPECT_FALSE(project->stack(bad));
        });
        EXPECT_EQ(out.reports, 2) << bad;
    }
    EXPECT_EQ(QuandorTest::runProgram({"ls", project->m_folder + "/Stacks"}), "x\n");
}

TEST(ProjectImage, VelocityClone)
{
    TempDir root;
    GridSpec g;
    auto project = makeProject(root.str(), "P", g);
    writeSegy(root.str() + "/vel.sgy", 20, fullGrid(g));
    const std::string map = writeMap(root.str() + "/map.csv", false);
    capture([&] { project->velocity_import_segy(root.str() + "/vel.sgy", map, "Depth", "A", 0, 5, 1); });
    const std::string a = project->m_folder + "/Velocities/A";
    auto store = readStore(a + "/store.bin");
    store->value_put("DateCreated", "old");
    QuandorFileSystem::singleton().dataStore_save(a + "/store.bin", store);

    // A target already open: the clone stands in its place whole (what only the target held goes
    // with it), the manager open on it is dropped for the clone's, and the windows are told.
    capture([&] { project->velocity_import_segy(root.str() + "/vel.sgy", map, "Depth", "B", 0, 7, 1); });
    const std::string b = project->m_folder + "/Velocities/B";
    QuandorTest::writeText(b + "/Arrays/onlyInB", "x");
    std::shared_ptr<Image_Velocity_Manager> before;
    capture([&] { before = project->velocity("B"); });
    ASSERT_TRUE(before);
    std::vector<std::pair<QString, QString>> told;
    QObject::connect(project.get(), &Project_Image::volume_changed,
                     [&](const QString& kind, const QString& name) { told.emplace_back(kind, name); });
    Project_Image::CloneRun run;
    auto out = capture([&] { EXPECT_TRUE(project->velocity_clone("A", "B", &run)) << run.failure; });
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(told, (std::vector<std::pair<QString, QString>>{{"Velocities", "B"}}));
    std::shared_ptr<Image_Velocity_Manager> after;
    capture([&] { after = project->velocity("B"); });
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_DOUBLE_EQ(after->m_sampleInterval, 5.0);
    EXPECT_DOUBLE_EQ(before->m_sampleInterval, 7.0);

    auto cloned = readStore(b + "/store.bin");
    EXPECT_TRUE(std::regex_match(cloned->value_get("DateCreated", ""), kDate));
    EXPECT_DOUBLE_EQ(cloned->value_getDouble("SampleInterval", -1), 5.0);
    // Every other file is the source's, byte for byte, and was counted as it was copied.
    auto sourceFiles = QuandorTest::folderFiles(a);
    auto targetFiles = QuandorTest::folderFiles(b);
    EXPECT_EQ(run.fileCount.load(), int64_t(sourceFiles.size()));
    EXPECT_EQ(run.filesCopied.load(), run.fileCount.load());
    sourceFiles.erase("store.bin");
    targetFiles.erase("store.bin");
    EXPECT_EQ(QuandorTest::changedPaths(sourceFiles, targetFiles), std::vector<std::string>{});
    EXPECT_TRUE(targetFiles.count("Arrays/Velocity/partial"));
    EXPECT_EQ(QuandorTest::folderEntries(project->m_folder + "/Velocities"), (std::set<std::string>{"A/", "B/"}));

    capture([&] { project->velocity_clone("A", "C"); });
    EXPECT_EQ(project->velocity_list(), (std::vector<std::string>{"A", "B", "C"}));

    // Refused: a source without a store, a target equal to the source, a bad name.
    project->velocity_path("empty");
    out = capture([&] {
        project->velocity_clone("empty", "D");
        project->velocity_clone("A", "A");
        project->velocity_clone("A", "../D");
    });
    EXPECT_EQ(out.reports, 3);
    EXPECT_FALSE(std::filesystem::exists(project->m_folder + "/Velocities/D"));
}

namespace {

// Project "P" holding velocity "A" of 20 samples and velocity "B" of 12 other samples: the clone
// of A over B that the tests make, and what B held before it.
struct VelocityPair {
    TempDir root;
    GridSpec g;
    std::shared_ptr<Project_Image> project;
    std::map<std::string, std::string> before;

    VelocityPair()
    {
        project = makeProject(root.str(), "P", g);
        const std::string map = writeMap(root.str() + "/map.csv", false);
        writeSegy(root.str() + "/a.sgy", 20, fullGrid(g));
        auto traces = fullGrid(g);
        for (auto& t : traces)
            t.seed += 500;
        writeSegy(root.str() + "/b.sgy", 12, traces);
        capture([&] {
            EXPECT_TRUE(project->velocity_import_segy(root.str() + "/a.sgy", map, "Depth", "A", 0, 5, 1));
            EXPECT_TRUE(project->velocity_import_segy(root.str() + "/b.sgy", map, "Depth", "B", 0, 7, 1));
        });
        before = QuandorTest::folderFiles(path("B"));
    }
    std::string velocities() const { return project->m_folder + "/Velocities"; }
    std::string path(const std::string& name) const { return velocities() + "/" + name; }
    // Whether B is A's copy: every file A's, byte for byte, but the store's creation date.
    bool bIsTheClone() const
    {
        auto a = QuandorTest::folderFiles(path("A"));
        auto b = QuandorTest::folderFiles(path("B"));
        const bool stored = b.count("store.bin") && readStore(path("B") + "/store.bin")->value_get("SampleInterval", "") ==
                                                          readStore(path("A") + "/store.bin")->value_get("SampleInterval", "");
        a.erase("store.bin");
        b.erase("store.bin");
        return stored && a == b;
    }
};

} // namespace

// A clone over an existing velocity killed at any flush of its files (a kill -9, a power cut):
// the velocity of that name is the earlier one, byte for byte, until the clone is put in place
// whole; what the killed runs left is gone after the next opening.
TEST(ProjectImage, ACloneKilledAtAnyFlushLeavesTheVolumeThatStoodThere)
{
    VelocityPair v;
    ASSERT_FALSE(v.before.empty());
    long k = 1;
    for (; QuandorTest::saveKilledAt(QuandorTest::SaveKillAt::FileFlush, k, [&] {
             if (!v.project->velocity_clone("A", "B"))
                 std::_Exit(1);
         });
         ++k) {
        SCOPED_TRACE("killed after flush " + std::to_string(k));
        ASSERT_EQ(QuandorTest::changedPaths(v.before, QuandorTest::folderFiles(v.path("B"))), std::vector<std::string>{});
        std::shared_ptr<Project_Image> opened;
        capture([&] { opened = Project_Image::instance(v.root.str(), "P"); });
        ASSERT_EQ(opened->velocity_list(), (std::vector<std::string>{"A", "B"}));
        ASSERT_EQ(QuandorTest::folderEntries(v.velocities()), (std::set<std::string>{"A/", "B/"}));
    }
    // Every file and folder of the clone is flushed before it is put in place.
    EXPECT_GT(k, 40);
    EXPECT_TRUE(v.bIsTheClone());
    EXPECT_EQ(QuandorTest::folderEntries(v.velocities()), (std::set<std::string>{"A/", "B/"}));
}

// A clone is refused while a work of this program writes its source or its target (an import,
// another clone), with words the user is told and no report; a mark on another volume, or on a
// stack of the target's name, refuses nothing. A clone marked before its start (as the window
// marks it) runs under that mark, which the project names as the clone.
TEST(ProjectImage, ACloneIsRefusedWhileThisProgramWritesItsVolumes)
{
    VelocityPair v;
    const struct {
        const char* marked;
        bool refused;
    } cases[] = {{"velocity B", true}, {"velocity A", true}, {"velocity C", false}, {"stack B", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked);
        const auto before = QuandorTest::folderFiles(v.path("B"));
        auto mark = v.project->importMark(c.marked);
        EXPECT_TRUE(v.project->importing(c.marked));
        Project_Image::CloneRun run;
        bool made = false;
        const auto out = capture([&] { made = v.project->velocity_clone("A", "B", &run); });
        EXPECT_EQ(made, !c.refused) << run.failure;
        EXPECT_EQ(out.reports, 0);
        if (c.refused) {
            EXPECT_EQ(run.failure, std::string("the ") + c.marked + " is being imported in this program");
            EXPECT_EQ(QuandorTest::changedPaths(before, QuandorTest::folderFiles(v.path("B"))), std::vector<std::string>{});
        } else {
            EXPECT_TRUE(v.bIsTheClone());
        }
        EXPECT_EQ(QuandorTest::folderEntries(v.velocities()), (std::set<std::string>{"A/", "B/"}));
    }
    EXPECT_EQ(v.project->importing(), "");

    std::string busy;
    auto clone = v.project->velocity_cloneMark("A", "D", busy);
    ASSERT_TRUE(clone);
    EXPECT_EQ(v.project->importing(), "the clone of velocity A as D");
    auto import = v.project->importMark("stack s");
    EXPECT_EQ(v.project->importing(), "the clone of velocity A as D and the import of stack s into this project");
    for (const auto& [source, target] : {std::make_pair("C", "D"), std::make_pair("D", "E")}) {
        busy.clear();
        EXPECT_FALSE(v.project->velocity_cloneMark(source, target, busy)) << source << " " << target;
        EXPECT_EQ(busy, "velocity D");
    }
    Project_Image::CloneRun run;
    capture([&] { EXPECT_TRUE(v.project->velocity_clone("A", "D", &run, clone)) << run.failure; });
    clone.reset();
    import.reset();
    EXPECT_EQ(v.project->importing(), "");
    EXPECT_EQ(v.project->velocity_list(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(readStore(v.path("D") + "/store.bin")->value_get("SampleInterval", ""), "5.000000");
}

// A clone whose write the system refuses (a file size limit below the size of the volume's
// record) says which file and why, and leaves the velocity that stood there byte for byte and
// nothing beside it.
TEST(ProjectImage, ACloneWhoseWriteIsRefusedSaysWhyAndKeepsTheVolume)
{
    VelocityPair v;
    constexpr rlim_t limit = 2048;
    ASSERT_GT(std::filesystem::file_size(v.path("A") + "/Arrays/Velocity/partial"), limit);
    QuandorTest::SteppedChild child([&](const QuandorTest::SteppedChild::Side& side) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        Project_Image::CloneRun run;
        const bool made = v.project->velocity_clone("A", "B", &run);
        side.sayLine(made ? "made" : run.failure);
        return 0;
    });
    const std::string said = child.nextLine();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(said.rfind("cannot write " + v.velocities() + "/.B.tmp", 0), 0u) << said;
    const std::string reason = ": File too large";
    EXPECT_TRUE(said.size() > reason.size() && said.compare(said.size() - reason.size(), reason.size(), reason) == 0)
        << said;
    EXPECT_EQ(QuandorTest::changedPaths(v.before, QuandorTest::folderFiles(v.path("B"))), std::vector<std::string>{});
    EXPECT_EQ(QuandorTest::folderEntries(v.velocities()), (std::set<std::string>{"A/", "B/"}));
}

// A post-stack file written by segyio, big- and little-endian, its traces in shuffled order,
// imported: every stored sample has the bits segyio reads for its bin, through the inline,
// crossline and time planes alike, and the amplitude maps hold the least and greatest sample as
// a fold in file order gives them (NaN passed over; of +0 and -0, the first met).
TEST(ProjectImage, StackImportEqualsWhatSegyioReads)
{
    TempDir root;
    GridSpec g;
    auto project = makeProject(root.str(), "P", g);
    const int ns = 37; // four runs of eight samples and five more
    const char* script =
        "import sys, struct, numpy, segyio\n"
        "folder, i0, ni, c0, nc, ns = sys.argv[1], *map(int, sys.argv[2:])\n"
        "rng = numpy.random.RandomState(11)\n"
        "bins = [(i0 + a, c0 + b) for a in range(ni) for b in range(nc)]\n"
        "order = rng.permutation(len(bins))\n"
        "data = rng.normal(0, 100, (len(bins), ns)).astype(numpy.float32)\n"
        "data[0] = numpy.abs(data[0]) + 1; data[0][1] = -0.0; data[0][8] = 0.0\n"
        "data[1] = -numpy.abs(data[1]) - 1; data[1][0] = -0.0; data[1][19] = 0.0\n"
        "data[2][[3, 17, 36]] = numpy.nan\n"
        "data[3] = numpy.abs(data[3]) + 1; data[3][9] = 0.0; data[3][14] = -0.0; data[3][2] = 0.0\n"
        "F = segyio.TraceField\n"
        "for endian in ('big', 'little'):\n"
        "    spec = segyio.spec(); spec.format = 5; spec.samples = range(ns)\n"
        "    spec.tracecount = len(bins); spec.endian = endian\n"
        "    with segyio.create(folder + '/' + endian + '.sgy', spec) as f:\n"
        "        f.bin.update({segyio.BinField.Interval: 4000, segyio.BinField.Samples: ns, segyio.BinField.Format: 5})\n"
        "        for t, n in enumerate(order):\n"
        "            il, xl = bins[n]\n"
        "            f.header[t] = {F.INLINE_3D: il, F.CROSSLINE_3D: xl, F.TraceIdentificationCode: 1,\n"
        "                           F.TRACE_SAMPLE_COUNT: ns, F.TRACE_SAMPLE_INTERVAL: 4000}\n"
        "            f.trace[t] = data[n]\n"
        "with open(folder + '/expected.bin', 'wb') as out:\n"
        "    with segyio.open(folder + '/big.sgy', ignore_geometry=True) as f:\n"
        "        raw = f.trace.raw[:]\n"
        "        for t in range(f.tracecount):\n"
        "            small, large = numpy.float32(1e20), numpy.float32(-1e20)\n"
        "            for x in raw[t]:\n"
        "                small = x if x < small else small\n"
        "                large = x if large < x else large\n"
        "            out.write(struct.pack('<ii', f.header[t][F.INLINE_3D], f.header[t][F.CROSSLINE_3D]))\n"
        "            out.write(raw[t].astype('<f4').tobytes())\n"
        "            out.write(numpy.array([small, large], dtype='<f4').tobytes())\n";
    int status = -1;
    QuandorTest::runProgram({"/usr/bin/python3", "-c", script, root.str(), std::to_string(g.i0), std::to_string(g.ni),
                             std::to_string(g.c0), std::to_string(g.nc), std::to_string(ns)},
                            &status);
    ASSERT_EQ(status, 0);

    // Per bin: segyio's samples, then the fold's least and greatest.
    std::vector<std::vector<float>> expected(static_cast<size_t>(g.ni * g.nc));
    std::set<int> binsSeen;
    {
        std::ifstream in(root.str() + "/expected.bin", std::ios::binary);
        for (int t = 0; t < g.ni * g.nc; ++t) {
            int32_t line[2] = {0, 0};
            std::vector<float> values(static_cast<size_t>(ns + 2));
            in.read(reinterpret_cast<char*>(line), sizeof line);
            in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
            ASSERT_TRUE(in.good()) << t;
            const int bin = (line[0] - g.i0) * g.nc + (line[1] - g.c0);
            ASSERT_TRUE(bin >= 0 && bin < g.ni * g.nc && binsSeen.insert(bin).second) << t;
            expected[static_cast<size_t>(bin)] = values;
        }
    }
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    // The cases the fixture means to hold: signed zeros at the fold's ends, NaN samples.
    ASSERT_EQ(bits(expected[0][ns]), 0x80000000u);
    ASSERT_EQ(bits(expected[1][ns + 1]), 0x80000000u);
    ASSERT_EQ(bits(expected[3][ns]), 0x00000000u);
    ASSERT_TRUE(std::isnan(expected[2][3]));

    for (const std::string endian : {"big", "little"}) {
        SCOPED_TRACE(endian);
        const std::string map = writeMap(root.str() + "/map_" + endian + ".csv", false);
        auto out = capture([&] { project->stack_import_segy(root.str() + "/" + endian + ".sgy", map, "Time", endian, 0, 4); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_TRUE(out.printed("Project_Image::stack_import_segy  numBadIndex 0 numBadCode 0 numBins 120 numRead 120"))
            << out.out;
        auto stack = project->stack(endian);
        ASSERT_TRUE(stack);
        auto maxMap = stack->m_grid->arrayFloat2D_get("MaxAmplitude", -1);
        auto minMap = stack->m_grid->arrayFloat2D_get("MinAmplitude", -1);
        auto maskC = Array_Bool_1D::instance(static_cast<uint64_t>(g.nc));
        auto maskI = Array_Bool_1D::instance(static_cast<uint64_t>(g.ni));
        auto mask2 = Array_Bool_2D::instance(g.ni, g.nc);
        for (int a = 0; a < g.ni; ++a) {
            auto section = stack->plane_i("Stack", g.i0 + a, maskC);
            ASSERT_TRUE(section);
            for (int b = 0; b < g.nc; ++b) {
                const auto& want = expected[static_cast<size_t>(a * g.nc + b)];
                ASSERT_TRUE(maskC->get(b));
                for (int k = 0; k < ns; ++k)
                    ASSERT_EQ(bits(section->get(b, k)), bits(want[static_cast<size_t>(k)])) << a << " " << b << " " << k;
                EXPECT_EQ(bits(minMap->get(a, b)), bits(want[static_cast<size_t>(ns)])) << a << " " << b;
                EXPECT_EQ(bits(maxMap->get(a, b)), bits(want[static_cast<size_t>(ns + 1)])) << a << " " << b;
            }
        }
        for (int b = 0; b < g.nc; b += 5) {
            auto section = stack->plane_c("Stack", g.c0 + b, maskI);
            ASSERT_TRUE(section);
            for (int a = 0; a < g.ni; ++a)
                for (int k = 0; k < ns; ++k)
                    ASSERT_EQ(bits(section->get(a, k)), bits(expected[static_cast<size_t>(a * g.nc + b)][static_cast<size_t>(k)]));
        }
        for (int k : {0, 17, ns - 1}) {
            auto slice = stack->plane_z("Stack", k, mask2);
            ASSERT_TRUE(slice);
            for (int a = 0; a < g.ni; ++a)
                for (int b = 0; b < g.nc; ++b)
                    ASSERT_EQ(bits(slice->get(a, b)), bits(expected[static_cast<size_t>(a * g.nc + b)][static_cast<size_t>(k)]))
                        << a << " " << b << " " << k;
        }
    }
}

namespace {

// Project "P" holding stack "S" imported from a file of 12 samples (first sample 0), and a second
// file of 20 samples over the same bins: the replacement the tests import in its place.
struct Replacement {
    TempDir root;
    GridSpec g;
    std::shared_ptr<Project_Image> project;
    std::string map;
    std::string second;
    std::map<std::string, std::string> before;

    Replacement()
    {
        project = makeProject(root.str(), "P", g);
        map = writeMap(root.str() + "/map.csv", false);
        writeSegy(root.str() + "/first.sgy", 12, fullGrid(g));
        auto traces = fullGrid(g);
        for (auto& t : traces)
            t.seed += 1000;
        second = root.str() + "/second.sgy";
        writeSegy(second, 20, traces);
        capture([&] { EXPECT_TRUE(project->stack_import_segy(root.str() + "/first.sgy", map, "Time", "S", 0, 4)); });
        before = QuandorTest::folderFiles(stacks() + "/S");
    }
    std::string stacks() const { return project->m_folder + "/Stacks"; }
    // The replacement's import, with its outcome.
    bool replace(Project_Image::SegyImportRun& run)
    {
        return project->stack_import_segy(second, map, "Time", "S", 8, 4, &run);
    }
};

} // namespace

// A write that fails while a replacement is built leaves the volume that stood there byte for
// byte and nothing else beside it, and the import says which file and why.
TEST(ProjectImage, AReplacementWhoseWriteFailsLeavesTheVolumeThatStoodThere)
{
    Replacement r;
    ASSERT_FALSE(r.before.empty());
    // One block of one file of the new volume's disk form fails; every other write succeeds.
    auto blocks = std::make_shared<int>(0);
    auto& files = QuandorFileSystem::singleton();
    files.m_streamedWriteCheck = [blocks](uint64_t) { return ++*blocks != 5; };
    Project_Image::SegyImportRun run;
    bool made = true;
    capture([&] { made = r.replace(run); });
    files.m_streamedWriteCheck = nullptr;
    EXPECT_FALSE(made);
    EXPECT_NE(run.failure.find("Input/output error"), std::string::npos) << run.failure;
    EXPECT_NE(run.failure.find("cannot write "), std::string::npos) << run.failure;
    EXPECT_EQ(QuandorTest::changedPaths(r.before, QuandorTest::folderFiles(r.stacks() + "/S")), std::vector<std::string>{});
    EXPECT_EQ(QuandorTest::folderEntries(r.stacks()), std::set<std::string>{"S/"});
    EXPECT_EQ(r.project->stack_list(), std::vector<std::string>{"S"});

    // Once the disk takes it, the replacement is the new volume.
    Project_Image::SegyImportRun again;
    capture([&] { EXPECT_TRUE(r.replace(again)) << again.failure; });
    EXPECT_EQ(again.traceCount.load(), 120);
    EXPECT_EQ(again.tracesRead.load(), 120);
    EXPECT_EQ(again.binsFilled, 120);
    // The writing was counted file by file up to the files of the volume's array: its disk form
    // (the description, one chunk, 10 + 12 + 20 planes) and its record.
    EXPECT_EQ(QuandorTest::folderFiles(r.stacks() + "/S/Arrays/Stack").size(), 1u + 1u + 10u + 12u + 20u + 1u);
    EXPECT_EQ(again.fileCount.load(), int64_t(QuandorTest::folderFiles(r.stacks() + "/S/Arrays/Stack").size()));
    EXPECT_EQ(again.filesWritten.load(), again.fileCount.load());
    EXPECT_EQ(readStore(r.stacks() + "/S/store.bin")->value_get("Sample0", ""), "8.000000");
    EXPECT_EQ(readStore(r.stacks() + "/S/store.bin")->value_get("ArrayLengthZ", ""), "20");
    EXPECT_EQ(QuandorTest::folderEntries(r.stacks()), std::set<std::string>{"S/"});
}

// A replacement killed at any flush of its files (a kill -9, a power cut): the volume of that
// name is the earlier one, byte for byte, until the new one is put in place whole; what the
// killed runs left is hidden from the lists and removed by the clean-up of dead runs.
TEST(ProjectImage, AReplacementKilledAtAnyFlushLeavesTheVolumeThatStoodThere)
{
    Replacement r;
    ASSERT_FALSE(r.before.empty());
    long k = 1;
    for (; QuandorTest::saveKilledAt(QuandorTest::SaveKillAt::FileFlush, k, [&] {
             Project_Image::SegyImportRun run;
             if (!r.replace(run))
                 std::_Exit(1);
         });
         ++k) {
        SCOPED_TRACE("killed after flush " + std::to_string(k));
        ASSERT_EQ(QuandorTest::changedPaths(r.before, QuandorTest::folderFiles(r.stacks() + "/S")), std::vector<std::string>{});
        ASSERT_EQ(Project_Image::instance(r.root.str(), "P")->stack_list(), std::vector<std::string>{"S"});
    }
    // Every file and folder of the new volume is flushed before it is put in place.
    EXPECT_GT(k, 40);
    EXPECT_EQ(readStore(r.stacks() + "/S/store.bin")->value_get("Sample0", ""), "8.000000");
    auto stack = Project_Image::instance(r.root.str(), "P")->stack("S");
    ASSERT_TRUE(stack);
    auto section = stack->gather_inline(r.g.i0, "Stack");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getTrace(0, false)->m_samples->m_data[3], static_cast<float>((1000 * 37 + 3 * 5 - 20) * 0.125));

    // What the killed runs left went with the openings and imports that came after them.
    EXPECT_EQ(QuandorTest::folderEntries(r.stacks()), std::set<std::string>{"S/"});
}

// A copy of the replacement's file cut inside trace 61 (100 of its 320 bytes there): its 60 whole
// traces are what an import can give, and it says where the file ends and what was not read. It
// replaces the volume that stands under the name only where the caller asked for that knowing
// where the file ends; a new name takes it at once.
TEST(ProjectImage, AFileCutInsideATraceSaysWhereAndReplacesOnlyWhenThatWasAgreed)
{
    Replacement r;
    const std::string cut = r.root.str() + "/cut.sgy";
    {
        std::ifstream in(r.second, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 3600u + 120u * (240 + 4 * 20));
        bytes.resize(3600 + 60 * (240 + 4 * 20) + 100);
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    const std::string words = cut + " is cut short: file ends inside trace 61: 100 of 320 bytes; the 60 whole traces "
                                    "before it are read, the 100 bytes of trace 61 are not";
    const auto import = [&](const std::string& name, int64_t agreed, Project_Image::SegyImportRun& run) {
        run.cutTraceAgreed = agreed;
        bool made = false;
        capture([&] { made = r.project->stack_import_segy(cut, r.map, "Time", name, 8, 4, &run); });
        return made;
    };
    // Not agreed, or agreed for another end: the volume stays byte for byte, nothing beside it.
    for (const int64_t agreed : {int64_t(0), int64_t(60), int64_t(62)}) {
        SCOPED_TRACE(agreed);
        Project_Image::SegyImportRun run;
        EXPECT_FALSE(import("S", agreed, run));
        EXPECT_EQ(run.cut, words);
        EXPECT_EQ(run.failure.rfind(words + "; the stack S is not replaced", 0), 0u) << run.failure;
        EXPECT_EQ(run.tracesRead.load(), 0);
        EXPECT_EQ(QuandorTest::changedPaths(r.before, QuandorTest::folderFiles(r.stacks() + "/S")),
                  std::vector<std::string>{});
        EXPECT_EQ(QuandorTest::folderEntries(r.stacks()), std::set<std::string>{"S/"});
    }
    // Agreed: the 60 whole traces (the first five inlines) with the cut file's samples.
    Project_Image::SegyImportRun run;
    ASSERT_TRUE(import("S", 61, run)) << run.failure;
    EXPECT_EQ(run.cut, words);
    EXPECT_EQ(run.traceCount.load(), 60);
    EXPECT_EQ(run.tracesRead.load(), 60);
    EXPECT_EQ(run.binsFilled, 60);
    auto stack = Project_Image::instance(r.root.str(), "P")->stack("S");
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->m_lengthZ, 20);
    for (const int line : {r.g.i0, r.g.i0 + 4, r.g.i0 + 5}) {
        auto section = stack->gather_inline(line, "Stack");
        ASSERT_EQ(section->traceCount(), r.g.nc) << line;
        const int32_t valid = section->m_dictionary->index("Trace", "Valid", DataType::Int32);
        for (int c = 0; c < r.g.nc; ++c) {
            auto trace = section->getTrace(c, false);
            const bool kept = line < r.g.i0 + 5;
            EXPECT_EQ(trace->getHeader_Int32(valid), kept ? 1 : 0) << line << " " << c;
            if (!kept)
                continue;
            TraceSpec spec;
            spec.seed = 1000 + (line - r.g.i0) * r.g.nc + c;
            for (int k : {0, 7, 19})
                EXPECT_EQ(trace->m_samples->m_data[k], sampleOf(spec, k)) << line << " " << c << " " << k;
        }
    }
    // Under a new name nothing is replaced: imported without asking, with the same words.
    Project_Image::SegyImportRun fresh;
    EXPECT_TRUE(import("T", 0, fresh)) << fresh.failure;
    EXPECT_EQ(fresh.cut, words);
    EXPECT_EQ(fresh.binsFilled, 60);
}

// What killed imports left beside the volumes (a hidden volume as large as its file) goes at the
// next opening of the project and at the next import, without a job's launch: a run killed with
// kill -9 while it built, and dead runs' leftovers in the velocity and gather folders. What live
// runs are building stays: another program's import that still runs, and this program's own.
TEST(ProjectImage, OpeningsAndImportsRemoveWhatKilledRunsLeftAndKeepLiveOnes)
{
    Replacement r;
    const auto entries = [&](const char* kind) { return QuandorTest::folderEntries(r.project->m_folder + "/" + kind); };
    const auto hidden = [](const std::set<std::string>& names) {
        std::set<std::string> found;
        for (const auto& n : names)
            if (n.front() == '.')
                found.insert(n);
        return found;
    };
    ASSERT_TRUE(QuandorTest::saveKilledAt(QuandorTest::SaveKillAt::FileFlush, 3, [&] {
        Project_Image::SegyImportRun run;
        r.replace(run);
    }));
    const std::set<std::string> killed = hidden(entries("Stacks"));
    ASSERT_EQ(killed.size(), 1u);
    // Dead runs' leftovers in the other volume folders, as large as a killed run leaves them.
    const std::string dead = QuandorTest::deadRunToken();
    for (const char* kind : {"Velocities", "Gathers"}) {
        const std::string left = r.project->m_folder + "/" + kind + "/.v.tmp" + dead + "_1";
        std::filesystem::create_directories(left + "/Arrays");
        std::ofstream(left + "/Arrays/part") << std::string(4096, 'x');
    }
    // A live import of another program, and one of this program.
    QuandorTest::SteppedChild other([&](const QuandorTest::SteppedChild::Side& side) -> int {
        std::filesystem::create_directory(QuandorFileSystem::file_temporaryName(r.stacks() + "/S"));
        side.sayAndStay('b');
    });
    ASSERT_EQ(other.next(), 'b');
    std::set<std::string> othersBuild = hidden(entries("Stacks"));
    for (const auto& n : killed)
        othersBuild.erase(n);
    ASSERT_EQ(othersBuild.size(), 1u);
    const std::string own = QuandorFileSystem::file_temporaryName(r.stacks() + "/S");
    std::filesystem::create_directory(own);
    const std::string ownName = std::filesystem::path(own).filename().string() + "/";

    auto opened = Project_Image::instance(r.root.str(), "P");
    std::set<std::string> live = {*othersBuild.begin(), ownName};
    EXPECT_EQ(hidden(entries("Stacks")), live);
    EXPECT_EQ(entries("Velocities"), std::set<std::string>{});
    EXPECT_EQ(entries("Gathers"), std::set<std::string>{});
    EXPECT_EQ(QuandorTest::changedPaths(r.before, QuandorTest::folderFiles(r.stacks() + "/S")), std::vector<std::string>{});

    // Once the other program has ended, its leftover goes with the next opening.
    other.kill();
    opened = Project_Image::instance(r.root.str(), "P");
    EXPECT_EQ(hidden(entries("Stacks")), std::set<std::string>{ownName});

    // An import of a project opened long before removes what runs killed since left.
    const std::string later = r.stacks() + "/.S.tmp" + dead + "_2";
    std::filesystem::create_directory(later);
    Project_Image::SegyImportRun run;
    capture([&] { EXPECT_TRUE(opened->stack_import_segy(r.second, r.map, "Time", "S", 8, 4, &run)) << run.failure; });
    EXPECT_EQ(hidden(entries("Stacks")), std::set<std::string>{ownName});
    std::filesystem::remove(own);
}
