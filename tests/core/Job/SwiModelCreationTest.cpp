// The surface-wave project creation job through the runner on the synthetic areal merge: the
// gather and lookup files, the description, replacement of the project and refused names.

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER

namespace {

// Options for one creation run, with numbers passed as text. The name goes in unchecked, so a name
// the job must refuse reaches the job itself.
std::shared_ptr<DataStore> creationOptions(VnsJobFixture& f, const std::string& name)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "SWI_ModelCreation");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("le_name", name);
    o->value_put("le_max_off", "1000");
    o->value_put("le_max_shot_offset", "300");
    o->value_put("le_min_line_fold", "3");
    o->value_put("le_max_fold", "1000");
    return o;
}

// Reads a T from raw bytes in host byte order; memcpy means the offset needs no alignment. A read
// that would pass the end gives zero, so an empty gather file yields count 0 and stops the test at
// the count check instead of reading out of bounds.
template <typename T>
T at(const std::string& bytes, size_t offset)
{
    T v{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// Scans the events for JobData with Result "Failed", passing over null events and events without
// JobData.
bool failed(const RunnerResult& r)
{
    for (const auto& e : r.events)
        if (auto data = e ? e->tree_get("JobData") : nullptr)
            if (data->value_get("Result", "") == "Failed")
                return true;
    return false;
}

} // namespace

TEST(SwiModelCreation, FilesDescriptionAndReplacement)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    // The name holds a blank, a semicolon and a command substitution. If a shell ever expanded it,
    // a file called z would appear, which the searches further down look for.
    const std::string name = "a b;$(touch z)";
    EventReader reader;
    RunnerResult r = f.run(creationOptions(f, name), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string folder = f.merge->merge->swi_path(name);
    const std::string gathers = readFile(folder + "/shot_seismic");
    const std::string lookup = readFile(folder + "/shot_seismic_lookup");
    // Both files open with the gather count as a 32-bit number. A count of zero would leave the
    // loop below with nothing to check, hence the assert.
    const auto count = at<int32_t>(gathers, 0);
    ASSERT_GT(count, 0) << r.out.substr(0, 6000);
    EXPECT_EQ(at<int32_t>(lookup, 0), count);
    EXPECT_EQ(at<int32_t>(gathers, 4), 54638809);
    // Lookup entries: magic, version, offset, length, id; contiguous records from byte 4.
    int64_t next = 4;
    for (int32_t k = 0; k < count; ++k) {
        // An entry is 4 + 4 + 8 + 8 + 8 = 32 bytes after the four-byte count, so entry 2 starts at
        // 4 + 2 * 32 = 68.
        const size_t e = 4 + static_cast<size_t>(k) * 32;
        EXPECT_EQ(at<int32_t>(lookup, e), 75461101);
        EXPECT_EQ(at<int32_t>(lookup, e + 4), 1000);
        const auto offset = at<int64_t>(lookup, e + 8);
        const auto length = at<int64_t>(lookup, e + 16);
        // Each record must begin where the one before it ended, without gap or overlap.
        EXPECT_EQ(offset, next) << k;
        EXPECT_EQ(at<int64_t>(lookup, e + 24), 1000 + k);
        EXPECT_EQ(at<int32_t>(gathers, static_cast<size_t>(offset)), 54638809) << k;
        // The record repeats the ID of its lookup entry, 8 bytes after its own start.
        EXPECT_EQ(at<int64_t>(gathers, static_cast<size_t>(offset) + 8), 1000 + k) << k;
        next = offset + length;
    }
    // After the last record, next must be the end of the file, so no bytes trail behind it.
    EXPECT_EQ(static_cast<size_t>(next), gathers.size());
    EXPECT_EQ(lookup.size(), 4 + static_cast<size_t>(count) * 32);

    std::shared_ptr<DataStore> d;
    capture([&] { d = QuandorFileSystem::singleton().dataStore_read(folder + "/Description.file"); });
    ASSERT_TRUE(d);
    for (const char* key : {"DateCreated", "MaxOffset", "Units", "Merge_Name", "QuandorPath", "ModelName_SWI",
                            "MaxShotOffset", "BinSize", "MinLineFold", "SamplesPerTrace", "SampleInterval"})
        EXPECT_TRUE(d->value_exists(key)) << key;
    EXPECT_EQ(d->value_get("ModelName_SWI", ""), name);

    // A second run replaces the whole folder; no shell ever ran the name.
    std::ofstream(folder + "/pick_shot") << "old";
    // The planted pick_shot file is closed at the end of its statement, so it is on disk before
    // this run starts.
    r = f.run(creationOptions(f, name), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(folder + "/pick_shot"));
    // The same options must give the same bytes, so the gather file can hold nothing that varies
    // from run to run.
    EXPECT_EQ(readFile(folder + "/shot_seismic"), gathers);
    for (const auto& e : fs::recursive_directory_iterator(f.merge->root))
        EXPECT_NE(e.path().filename(), "z") << e.path();
    EXPECT_FALSE(fs::exists("z"));

    // Refused names and runs leave every project as it was.
    const std::string swiRoot = f.merge->merge->path_sub("SWI");
    // A second valid project makes the snapshot hold two projects that a refused run could damage.
    r = f.run(creationOptions(f, "second"), reader);
    ASSERT_EQ(r.status, 0);
    const auto before = folderFiles(swiRoot);
    // Joined to the SWI folder, an empty name or "." would mean that folder itself, ".." its
    // parent and "a/b" a nested folder.
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("a\nb")}) {
        r = f.run(creationOptions(f, bad), reader);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(failed(r)) << bad;
        EXPECT_EQ(folderFiles(swiRoot), before) << bad;
    }
    // The name is valid and its project exists; only the root is wrong, so the refusal has to
    // leave "second" in place.
    auto o = creationOptions(f, "second");
    o->value_put("QuandorPath", f.merge->root + "/missing");
    r = f.run(o, reader);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(folderFiles(swiRoot), before);
}

#endif
