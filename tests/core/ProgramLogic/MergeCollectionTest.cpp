/*
 * Checks that a collection of open merges hands out one shared object per name and path, lets go
 * of what nobody else holds, and keeps no failed opening. Tests first build merge folders on disk
 * in temporary projects, then ask a collection for them and compare pointers, list size, captured
 * output and the description files. Ownership drives the results: a merge lives while the
 * collection or a test variable holds it, and its destructor writes its description. So the order
 * in which references are dropped matters.
 */
#include "ProgramLogic/Program_Merge_Collection.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

// An empty merge folder, made as the merge builder makes one.
void makeMerge(const std::string& project, const std::string& name)
{
    // The unnamed object dies at the end of this statement, still inside the capture, so its
    // destructor's output is swallowed too and only the folder remains.
    capture([&] { Program_Merge(name, project, "DatasetMethod_Standard", true); });
}

// Reads the file on disk, not the description an open merge holds, so it shows what has been
// written so far. An unreadable store and an absent key both give "".
std::string descriptionValue(const std::string& project, const std::string& name, const std::string& key)
{
    auto store = QuandorFileSystem::singleton().dataStore_read(project + "/Merges/" + name + "/Description.file");
    return store ? store->value_get(key, "") : "";
}

} // namespace

// One entry per (name, project path), compared byte for byte: a trailing "/" is another entry.
TEST(Program_Merge_Collection, SameNameAndPathShareOneObject)
{
    TempDir p1, p2;
    makeMerge(p1.str(), "M");
    makeMerge(p2.str(), "M");
    Program_Merge_Collection c;
    std::shared_ptr<Program_Merge> a, b, other, slash;
    const auto cap = capture([&] {
        a = c.merge("M", p1.str());
        b = c.merge("M", p1.str());
        other = c.merge("M", p2.str());
        slash = c.merge("M", p1.str() + "/");
    });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    ASSERT_TRUE(other);
    ASSERT_TRUE(slash);
    EXPECT_NE(other, a);
    EXPECT_NE(slash, a);
    // Four calls leave three entries: p1, p2 and p1 with the slash; the repeated p1 call added
    // none.
    EXPECT_EQ(c.m_list.size(), 3u);

    // The count printed includes the reference the print holds.
    b.reset();
    // With b gone, the 3 expected is a, the list's entry and the print's own reference; with b
    // still held it would be 4.
    const auto printed = capture([&] { c.print(); });
    EXPECT_TRUE(printed.printed("Program_Merge_Collection::print()  m_list.size()  3   M   " + p1.str() + "   3"))
        << printed.out;
    EXPECT_EQ(printed.linesStartingWith("Program_Merge_Collection::print() "), 3);
}

// Eight threads asking at once for one merge not yet open get one object, opened once.
TEST(Program_Merge_Collection, ConcurrentCallersGetOneObject)
{
    TempDir project;
    makeMerge(project.str(), "M");
    std::vector<std::shared_ptr<Program_Merge>> got(8);
    const auto cap = capture([&] {
        {
            // The collection lives in an inner block so that it is destroyed, and its merge with
            // it, before the capture ends.
            Program_Merge_Collection c;
            std::latch start(8);
            std::vector<std::thread> threads;
            for (size_t i = 0; i < got.size(); ++i)
                threads.emplace_back([&, i] {
                    // Holds each thread until all eight have arrived, so that the calls overlap
                    // while the merge is not yet open.
                    start.arrive_and_wait();
                    // Each thread writes only its own element of a vector sized beforehand, so the
                    // test needs no lock here.
                    got[i] = c.merge("M", project.str());
                });
            for (auto& t : threads)
                t.join();
            EXPECT_EQ(c.m_list.size(), 1u);
            for (const auto& m : got)
                EXPECT_EQ(m, got[0]);
            // Drops the eight outside references, leaving the collection's as the last; otherwise
            // the destructor's line would come after the capture and the count below would be 0.
            got.clear();
        }
    });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    // A second object opened and dropped would have said so on its way out.
    EXPECT_EQ(cap.linesStartingWith("Program_Merge::~Program_Merge() M"), 1) << cap.out;
}

// remove_unused drops, newest first, what only the collection holds; each destructor writes the
// description as the merge holds it.
TEST(Program_Merge_Collection, RemoveUnusedKeepsHeldMerges)
{
    TempDir project;
    for (const char* name : {"A", "B", "C"})
        makeMerge(project.str(), name);
    Program_Merge_Collection c;
    std::shared_ptr<Program_Merge> held;
    capture([&] {
        held = c.merge("A", project.str());
        // The returned pointer is a temporary, so after this statement only the collection holds
        // B; the marker exists in memory alone until B's destructor writes it.
        c.merge("B", project.str())->m_description->value_put("Marker", "B in memory");
        c.merge("C", project.str())->m_description->value_put("Marker", "C in memory");
    });
    held->m_description->value_put("Marker", "A in memory");

    auto cap = capture([&] { c.remove_unused(); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_TRUE(cap.printed("Program_Merge_Collection::remove_unused()   C")) << cap.out;
    EXPECT_TRUE(cap.printed("Program_Merge_Collection::remove_unused()   B")) << cap.out;
    EXPECT_LT(cap.out.find("remove_unused()   C"), cap.out.find("remove_unused()   B"));
    EXPECT_EQ(cap.linesStartingWith("Program_Merge_Collection::remove_unused()"), 2);
    ASSERT_EQ(c.m_list.size(), 1u);
    EXPECT_EQ(c.m_list[0], held);
    EXPECT_EQ(descriptionValue(project.str(), "B", "Marker"), "B in memory");
    EXPECT_EQ(descriptionValue(project.str(), "C", "Marker"), "C in memory");
    // A is still held, so its destructor has not run and its marker has not reached the disk.
    EXPECT_EQ(descriptionValue(project.str(), "A", "Marker"), "");

    held.reset();
    cap = capture([&] { c.remove_unused(); });
    EXPECT_TRUE(cap.printed("Program_Merge_Collection::remove_unused()   A")) << cap.out;
    EXPECT_TRUE(c.m_list.empty());
    EXPECT_EQ(descriptionValue(project.str(), "A", "Marker"), "A in memory");

    // An empty collection prints nothing.
    cap = capture([&] {
        c.remove_unused();
        c.print();
    });
    EXPECT_EQ(cap.out, "");
}

// A merge that cannot be opened is never cached, so that the merge made later opens.
TEST(Program_Merge_Collection, InvalidMergeIsNeverCached)
{
    TempDir project;
    const fs::path folder = project / "Merges" / "M";
    Program_Merge_Collection c;
    struct Case {
        std::string what;
        std::string description; // bytes of "Description.file"; "-" for no file at all
    };
    // The missing case must come first, since the later ones create the folder.
    for (const Case& k : {Case{"missing", "-"}, Case{"empty", ""}, Case{"another magic", "0123456789abcdef"}}) {
        if (k.description != "-") {
            fs::create_directories(folder);
            // The unnamed stream truncates what the case before left and closes at the end of the
            // statement, so the bytes are in the file before the merge is asked for.
            std::ofstream(folder / "Description.file", std::ios::binary) << k.description;
        }
        std::shared_ptr<Program_Merge> m;
        const auto cap = capture([&] { m = c.merge("M", project.str()); });
        EXPECT_FALSE(m) << k.what;
        EXPECT_EQ(cap.reports, 1) << k.what << "\n" << cap.out;
        EXPECT_TRUE(c.m_list.empty()) << k.what;
        // The folder exists only where the case made it: a failed opening must not create one.
        EXPECT_EQ(fs::exists(folder), k.description != "-") << k.what;
    }
    fs::remove_all(folder);

    makeMerge(project.str(), "M");
    std::shared_ptr<Program_Merge> m;
    // The same collection that failed three times for this name and path must now open it.
    EXPECT_EQ(capture([&] { m = c.merge("M", project.str()); }).reports, 0);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->valid());
    EXPECT_EQ(c.m_list.size(), 1u);
    capture([&] {
        // Must precede remove_unused, which would otherwise keep the merge as held.
        m.reset();
        c.remove_unused();
    });
}

TEST(Program_Merge_Collection, SingletonIsOneObject)
{
    EXPECT_EQ(&Program_Merge_Collection::singleton(), &Program_Merge_Collection::singleton());
}
