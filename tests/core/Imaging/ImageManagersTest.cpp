// The volume managers: array listings by storage method, disk arrays and their cache, clones from
// a template, slices at and beyond the grid's ends, and section values copied into gathers.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "ImagingFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace ImagingTest;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

// A volume folder written by hand: the grid record and a store with the given storage method
// (none when negative), and the named entries in "Arrays" (folders, or files of one byte).
std::string handVolume(const TempDir& dir, int method, const std::vector<std::string>& folders,
                       const std::vector<std::string>& files)
{
    // The grid comes from four corner points, inlines 1 to 5 and crosslines 1 to 4, so the volume
    // is 5 × 4 bins. The tests below size their masks and volumes to match: 4 for an inline slice,
    // 5 × 4 for a depth slice.
    const std::string folder = dir.str() + "/vol";
    std::filesystem::create_directories(folder + "/Arrays");
    Grid3D grid;
    std::ofstream(dir.str() + "/c.csv") << "1,1,0,0\n5,1,40,0\n1,4,0,30\n5,4,40,30\n";
    grid.importCSV(dir.str() + "/c.csv", true);
    grid.save(folder + "/grid.bin");
    auto store = DataStore::instance();
    // Six samples per trace, so a volume stored in this folder must be 5 × 4 × 6.
    store->value_putInt32("ArrayLengthZ", 6);
    if (method >= 0)
        store->value_putInt32("IOM_StorageMethod", method);
    // The store has to be complete before a manager is made on the folder, because the tests
    // expect the storage method to be known as soon as the constructor returns.
    QuandorFileSystem::singleton().dataStore_save(folder + "/store.bin", store);
    // Folders and one-byte files stand side by side in "Arrays" so that a test can tell which kind
    // a storage method lists. Neither holds real array data, so only names can be checked against
    // them.
    for (const auto& f : folders)
        std::filesystem::create_directories(folder + "/Arrays/" + f);
    for (const auto& f : files)
        std::ofstream(folder + "/Arrays/" + f) << "x";
    return folder;
}

// A stack of the 10 × 12 test grid imported through the project, opened as a velocity manager.
struct ImportedVolume {
    // Declared first and so destroyed last: the folder outlives the project that works in it.
    TempDir root;
    GridSpec grid;
    std::vector<TraceSpec> traces;
    std::shared_ptr<Project_Image> project;
    std::string folder;

    ImportedVolume()
    {
        project = makeProject(root.str(), "P", grid);
        // Traces run inline by inline, so bin (i, c) is traces[i * 12 + c]. The tests use this
        // formula to find the expected samples.
        traces = fullGrid(grid);
        traces[5].dead = true; // bin (0, 5) stays empty
        // Written only after the dead trace is marked, since the file takes its traces from this
        // list as it stands now.
        writeSegy(root.str() + "/s.sgy", 20, traces);
        const std::string map = writeMap(root.str() + "/map.csv", false);
        // The import must finish before a test opens the folder below. Its last two numbers are
        // the start and the sample interval, here 0 and 4.
        capture([&] { project->stack_import_segy(root.str() + "/s.sgy", map, "Time", "S", 0, 4); });
        folder = project->m_folder + "/Stacks/S";
    }
};

} // namespace

// Each case has both a folder "D" and a file "F" on disk, so the list shows which kind the method
// accepts: files for 0, folders for 1, neither for 2.
TEST(ImageObjectManager, ArrayListFollowsTheStorageMethod)
{
    struct Case {
        int method;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{0, {"F"}}, Case{1, {"D"}}, Case{2, {}}, Case{-1, {"F"}}}) {
        TempDir dir;
        const std::string folder = handVolume(dir, c.method, {"D"}, {"F"});
        std::shared_ptr<Image_Velocity_Manager> m;
        capture([&] { m = std::make_shared<Image_Velocity_Manager>(folder, "v"); });
        EXPECT_EQ(m->array_list(), c.expected) << c.method;
        // A store without the method entry (case -1) reads as method 0, which is why that case
        // lists the file as method 0 does.
        EXPECT_EQ(m->m_storageMethod, c.method < 0 ? 0 : c.method);
    }
    // Under method 0 an array exists as soon as its file does, whatever the file holds. Here that
    // is a single byte, and the slices come back null although array_exists says yes.
    TempDir dir;
    const std::string folder = handVolume(dir, -1, {}, {"F"});
    Image_Velocity_Manager m0(folder, "v");
    auto mask = Array_Bool_1D::instance(4);
    EXPECT_FALSE(m0.plane_i("F", 1, mask));
    EXPECT_FALSE(m0.plane_z("F", 1, Array_Bool_2D::instance(5, 4)));
    EXPECT_TRUE(m0.array_exists("F"));
}

// A prefix is the part of a name before the underscore. "Vel_1" and "Vel_2" give one "Vel", and
// the result is sorted, not in the order the folders were made.
TEST(ImageObjectManager, UniquePrefixes)
{
    TempDir a;
    Image_Velocity_Manager m1(handVolume(a, 1, {"Vel_2", "Stack", "Dip_A", "Vel_1"}, {}), "v");
    EXPECT_EQ(m1.array_unique_prefix(), (std::vector<std::string>{"Dip", "Vel"}));
    TempDir b;
    Image_Velocity_Manager m2(handVolume(b, 1, {"Stack", "Velocity"}, {}), "v");
    // "Velocity" has no underscore, so it gives no prefix, although it begins with the letters of
    // one used above.
    EXPECT_TRUE(m2.array_unique_prefix().empty());
}

TEST(ImageObjectManager, MissingOrDamagedStoreGivesNoArrays)
{
    TempDir dir;
    // The "Stack" folder is really there under method 1, so the empty list below is due to the
    // unreadable store and not to an empty disk.
    const std::string folder = handVolume(dir, 1, {"Stack"}, {});
    std::ofstream(folder + "/store.bin") << "not a store";
    std::shared_ptr<Image_Velocity_Manager> m;
    auto out = capture([&] { m = std::make_shared<Image_Velocity_Manager>(folder, "v"); });
    // One report for the whole construction. The manager is still usable: later questions about
    // arrays answer false or null instead of failing.
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(m->array_list().empty());
    EXPECT_FALSE(m->array_exists("Stack"));
    EXPECT_FALSE(m->plane_i("Stack", 1, Array_Bool_1D::instance(4)));
    // A store that is absent must behave like one that is damaged, again with a single report.
    std::filesystem::remove(folder + "/store.bin");
    out = capture([&] { m = std::make_shared<Image_Velocity_Manager>(folder, "v"); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_FALSE(m->data_disk("Stack"));
}

TEST(ImageObjectManager, DiskArraysAndClones)
{
    ImportedVolume v;
    // A second manager opened straight on the imported folder, so what it knows about "Stack"
    // comes from disk and not from the project's objects.
    Image_Velocity_Manager m(v.folder, "S");
    std::shared_ptr<Partial3D_Disk> none;
    auto out = capture([&] { none = m.data_disk("Later"); });
    EXPECT_FALSE(none);
    EXPECT_TRUE(out.printed("Image_ObjectManager_Base::data_disk array_exists ERROR Later"));
    // A failed lookup must leave no entry in the cache. The same name is added further down, and a
    // null kept here could hide the real array.
    EXPECT_TRUE(m.m_disk.empty());

    // A wrong shape is refused and writes nothing; the right one is opened by the same call.
    out = capture([&] { m.data_disk_add("Later", Partial3D_Float::instance(10, 12, 19)); });
    // The volume offered has 19 samples where the stack has 20; the inline and crossline counts
    // are right, so depth alone is enough for a refusal.
    EXPECT_TRUE(out.has("BAd sizes"));
    EXPECT_FALSE(std::filesystem::exists(v.folder + "/Arrays/Later"));
    auto volume = Partial3D_Float::instance(10, 12, 20);
    // One live trace at (4, 4) is enough for a valid volume; the other bins stay empty.
    std::vector<float> column(20, 2.5f);
    volume->insert(4, 4, column.data());
    m.data_disk_add("Later", volume);
    auto later = m.data_disk("Later");
    ASSERT_TRUE(later);
    // Shared pointers compare by address, so this checks that the second call returns the cached
    // object and does not open the array again.
    EXPECT_EQ(m.data_disk("Later"), later);

    // The clone holds the constant exactly where the template holds data.
    auto clone = m.data_disk_clone("VTI_Epsilon", "Stack", 0.25f);
    ASSERT_TRUE(clone);
    // The bounds are inclusive: 0 to 9 and 0 to 11 cover the whole 10 × 12 grid.
    auto block = clone->chunk(0, 9, 0, 11);
    ASSERT_TRUE(block);
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 12; ++c) {
            // Bin (0, 5) is the dead trace of the fixture, so the clone must be empty there too.
            // Filling it with the constant would invent data where the template has none.
            const bool expected = !(i == 0 && c == 5);
            ASSERT_EQ(block->valid(i, c), expected) << i << " " << c;
            if (expected) {
                // The first and last samples stand for the column; 19 is the last index of 20.
                ASSERT_EQ(block->get(i, c, 0), 0.25f);
                ASSERT_EQ(block->get(i, c, 19), 0.25f);
            }
        }
    // Onto an existing array it is returned unchanged.
    auto again = m.data_disk_clone("VTI_Epsilon", "Stack", 9.0f);
    // The same object comes back and the new constant 9.0 is ignored, so a clone call cannot
    // overwrite an array that already exists.
    EXPECT_EQ(again, clone);
    EXPECT_EQ(m.data_disk_clone("Other", "Missing", 1.0f), nullptr);

    // The ends of the grid clamp.
    auto mask = Array_Bool_1D::instance(12);
    // plane_i takes an inline number, not an index. With ten inlines the valid numbers are i0 to
    // i0 + 9, so i0 - 30 falls on the first and i0 + 99 on the last.
    auto below = m.plane_i("Stack", v.grid.i0 - 30, mask);
    auto first = m.plane_i("Stack", v.grid.i0, mask);
    auto above = m.plane_i("Stack", v.grid.i0 + 99, mask);
    auto last = m.plane_i("Stack", v.grid.i0 + 9, mask);
    ASSERT_TRUE(below && first && above && last);
    for (int c = 0; c < 12; ++c)
        for (int k = 0; k < 20; ++k) {
            ASSERT_EQ(below->get(c, k), first->get(c, k));
            ASSERT_EQ(above->get(c, k), last->get(c, k));
        }
    // Rows of an inline slice are crosslines: (3, 2) is crossline index 3, sample 2, and its trace
    // is 9 * 12 + 3 = 111. This ties the clamped slice to the imported data, not just to another
    // slice.
    EXPECT_EQ(last->get(3, 2), sampleOf(v.traces[9 * 12 + 3], 2));
    // A mask of the wrong size gives null.
    capture([&] { EXPECT_FALSE(m.plane_i("Stack", v.grid.i0, Array_Bool_1D::instance(11))); });

    // The kept no-op operations change nothing.
    m.array_smooth("Stack", 1, 2);
    m.array_smooth("Stack", "Copy", 1, 2);
    m.array_copy("Stack", "Copy");
    // No "Copy" appears, so neither call created an array. "Other" is absent too: the clone from a
    // missing template left nothing on disk.
    EXPECT_EQ(m.array_list(), (std::vector<std::string>{"Later", "Stack", "VTI_Epsilon"}));
}

TEST(ImageObjectManager, ArraySaveUnderMethodZero)
{
    TempDir dir;
    const std::string folder = handVolume(dir, 0, {}, {});
    Image_Velocity_Manager m(folder, "v");
    auto volume = Partial3D_Float::instance(5, 4, 6);
    std::vector<float> column(6, 1.0f);
    volume->insert(1, 1, column.data());
    // Placed directly in the map of held arrays, because array_save takes only a name and writes
    // what is held under it.
    m.m_arrays["Held"] = volume;
    m.array_save("Held");
    EXPECT_TRUE(m.array_exists("Held"));
    // Under method 0 an array is a single file named after it, holding the volume's own record.
    // That is why it can be read back without a manager.
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(folder + "/Arrays/Held");
    // The volume is read from the buffer's current position, so that is set to the start of the
    // record first.
    buffer->m_position = 0;
    Partial3D_Float back(buffer);
    EXPECT_TRUE(back.valid(1, 1));
    EXPECT_EQ(back.get(1, 1, 5), 1.0f);
    // The total has to exceed the grid alone, since the manager also holds a volume.
    EXPECT_GT(m.memory(), m.m_grid->memory());
}

// Checks which traces of a gather receive section values. The stack's bins start at inline 100 and
// crossline 200, so line numbers turn into indices by subtracting these.
TEST(ImageObjectManager, GatherBackground)
{
    ImportedVolume v;
    Image_Velocity_Manager m(v.folder, "S");
    auto makeGather = [](const std::vector<std::pair<int, int>>& lines) {
        auto gather = Gather::instance();
        // Equal to the 20 samples of the imported stack, so that sample k of a trace matches
        // sample k of the section.
        gather->m_sampleCount = 20;
        const int32_t si = gather->m_dictionary->index("Trace", "Inline", DataType::Int32);
        const int32_t sc = gather->m_dictionary->index("Trace", "Crossline", DataType::Int32);
        for (auto [il, xl] : lines) {
            auto t = gather->appendTrace();
            t->putHeader_Int32(si, il);
            t->putHeader_Int32(sc, xl);
            // -7 marks samples that were not written: a trace that still shows it after the call
            // was skipped.
            t->extra_get("Stack")->clear(-7.0f);
        }
        return gather;
    };
    // One crossline: each trace gets its inline's row; the dead bin keeps its old values.
    auto gather = makeGather({{100, 205}, {103, 205}, {150, 205}});
    capture([&] { m.gather_background(gather, "Stack"); });
    // Inline 103 and crossline 205 are indices 3 and 5, so the values must be those of trace 3 *
    // 12 + 5 = 41.
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(gather->getTrace(1, false)->extra_get("Stack")->get(k), sampleOf(v.traces[3 * 12 + 5], k));
    EXPECT_EQ(gather->getTrace(0, false)->extra_get("Stack")->get(0), -7.0f); // (100, 205) is dead
    // Inline 150 lies past the end of the grid. Unlike plane_i, which clamps, this call leaves the
    // trace alone, so it does not get the values of the last inline.
    EXPECT_EQ(gather->getTrace(2, false)->extra_get("Stack")->get(0), -7.0f); // outside the grid

    // One inline, rows by crossline.
    gather = makeGather({{104, 200}, {104, 211}});
    capture([&] { m.gather_background(gather, "Stack"); });
    // Crossline 211 is index 11, the last of the 12, which gives trace 4 * 12 + 11 = 59.
    EXPECT_EQ(gather->getTrace(1, false)->extra_get("Stack")->get(4), sampleOf(v.traces[4 * 12 + 11], 4));

    // Several inlines and crosslines: nothing.
    gather = makeGather({{104, 200}, {105, 201}});
    auto out = capture([&] { m.gather_background(gather, "Stack"); });
    EXPECT_TRUE(out.printed("Image_Velocity_Manager::gather_background not ok Stack"));
    // Both traces are live bins inside the grid, so they stay at -7 only because the gather lies
    // along neither a single inline nor a single crossline.
    EXPECT_EQ(gather->getTrace(0, false)->extra_get("Stack")->get(0), -7.0f);
    EXPECT_EQ(gather->getTrace(1, false)->extra_get("Stack")->get(0), -7.0f);
}
