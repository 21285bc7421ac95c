/*
 * Feeds small synthetic shot gathers to a dataset builder and checks the folder it leaves, from
 * file names and table rows down to single bytes. A test makes gathers from rays, hands them to
 * add_gather, which gives them IDs and stages their records, then calls finish and reads the files
 * back through the helpers below. Later tests compare two routes to the same bytes: worker threads
 * against one thread, and records compressed in parts against whole ones. The batch and part
 * settings are put on the builder before its first gather. The flush hook sits on a process-wide
 * singleton, so a test that sets it must clear it.
 */
#include "ProgramLogic/SeismicDatasetBuilder.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/CrudeRayCoverage_Builder.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Seismic/GeometryExtraction.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

struct Ray {
    double shotLine, shotPoint, shotX, shotY, stationLine, stationPoint, stationX, stationY;
};

// One shot gather: every trace gets the shot's headers and its own station; samples only when
// given. The station "PointNumber" header is left out when withStationPoint is false.
std::shared_ptr<Gather> shotGather(const std::vector<Ray>& rays, const std::vector<std::vector<float>>& samples = {},
                                   bool withStationPoint = true)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", DataType::Float64);
    // The header is not even asked for when the point is left out, so the gather's dictionary has
    // no such slot; -1 marks that and the loop tests it before writing.
    const int32_t rp = withStationPoint ? d.index("Station", "PointNumber", DataType::Float64) : -1;
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t pick = d.index("Trace", "Pick_User", DataType::FloatIEEE);
    for (size_t i = 0; i < rays.size(); ++i) {
        const auto& r = rays[i];
        auto t = g->appendTrace();
        t->putHeader_Double(sl, r.shotLine);
        t->putHeader_Double(sp, r.shotPoint);
        t->putHeader_Double(sx, r.shotX);
        t->putHeader_Double(sy, r.shotY);
        t->putHeader_Double(rl, r.stationLine);
        if (rp >= 0)
            t->putHeader_Double(rp, r.stationPoint);
        t->putHeader_Double(rx, r.stationX);
        t->putHeader_Double(ry, r.stationY);
        // Picks run 10, 11, 12 and so on within a gather, so a pick read back from a trace table
        // tells which trace of its gather the row came from.
        t->putHeader_Double(pick, 10.0 + static_cast<double>(i));
        // Traces past the end of the samples list keep headers only. With the default empty list
        // the whole gather is header-only, which is what the tests without seismic data feed in.
        if (i < samples.size()) {
            auto s = samples[i];
            t->insertArray(s.size(), s.data(), true);
            t->m_sampleInterval = 2;
        }
    }
    return g;
}

// Shot s on line 1 point 10+s; traces on stations of line 2, points 1..n.
std::shared_ptr<Gather> fixtureShot(int s, int n, bool samples, bool withStationPoint = true)
{
    // For example s = 2, i = 3 gives shot point 12 at (200, 50), station point 4 at (90, 421) and
    // samples 4, -3, 0.5, 0. Station lines and points do not depend on s, so different shots share
    // their stations, and four samples make every trace 20 + 2 x 4 = 28 bytes of a record.
    std::vector<Ray> rays;
    std::vector<std::vector<float>> data;
    for (int i = 0; i < n; ++i) {
        rays.push_back({1, 10.0 + s, 100.0 * s, 50, 2, 1.0 + i, 30.0 * i, 400.0 + 7 * i});
        if (samples)
            data.push_back({float(i + 1), -float(s + 1), 0.5f, 0});
    }
    return shotGather(rays, data, withStationPoint);
}

// Copies the bytes out rather than casting the pointer, because a field may start at an unaligned
// place. There is no bounds check here or in the two readers below: the caller must have checked
// the buffer's size first.
int32_t i32(const std::vector<unsigned char>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

int64_t i64(const std::vector<unsigned char>& b, size_t at)
{
    int64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

double f64(const std::vector<unsigned char>& b, size_t at)
{
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// The pairs of a lookup's one map record, checked for its header and its length.
std::vector<std::pair<int64_t, int64_t>> lookupPairs(const std::string& path)
{
    const auto b = readBytes(path);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    // An ASSERT cannot be used in a function that returns a value, so the size is expected first
    // and then tested again to leave with an empty list before the header is read.
    EXPECT_GE(b.size(), 16u);
    if (b.size() < 16)
        return pairs;
    EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 8),
              (std::vector<unsigned char>{0xfb, 0xc4, 0x24, 0x2b, 0xe8, 0x03, 0x00, 0x00}));
    const int64_t n = i64(b, 8);
    // The count must account for the whole file: 16 bytes of header, then a key and a value of 8
    // bytes each. Two pairs make 48 bytes, and a trailing byte or a short file fails here.
    EXPECT_EQ(b.size(), static_cast<size_t>(16 + 16 * n));
    // The loop is also bounded by the bytes really present, so a wrong count in the file shows as
    // a failed expectation and not as a read past the buffer.
    for (int64_t k = 0; k < n && 16 + 16 * (k + 1) <= static_cast<int64_t>(b.size()); ++k)
        pairs.emplace_back(i64(b, static_cast<size_t>(16 + 16 * k)), i64(b, static_cast<size_t>(24 + 16 * k)));
    return pairs;
}

// The names come in stored order, not sorted, so the callers' comparisons fix the order of the
// columns as well as which ones exist.
std::vector<std::string> traceColumns(const fs::path& folder)
{
    DiskTable t((folder / "TraceTable").string(), false);
    std::vector<std::string> names;
    for (int32_t c = 0; c < t.column_count(); ++c)
        names.push_back(t.column_get(c)->Name);
    return names;
}

// A missing file counts as 0 bytes, because fs::file_size would throw for it. Tests that expect 0
// therefore accept both a file not yet made and an empty one.
uint64_t fileSize(const fs::path& p)
{
    return fs::exists(p) ? fs::file_size(p) : 0;
}

} // namespace

// Walks through the complete result of a small build: the folder's entries, the information
// record, the coverage header, the trace table, and the fold and offset columns worked out again
// from the fixture's positions.
TEST(SeismicDatasetBuilder, SeismicFolderHoldsItsFilesAndKeys)
{
    TempDir dir;
    const auto folder = dir / "ds";
    SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
    ASSERT_TRUE(b.ready());
    // Three shots; the second shares every station of the first, the third adds one.
    b.add_gather(fixtureShot(0, 3, true));
    b.add_gather(fixtureShot(1, 3, true));
    b.add_gather(fixtureShot(2, 4, true));
    b.finish();

    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"ShotGathers.data", "ShotGathers.lookup_offset",
                                                       "ShotGathers.lookup_count", "TraceTable/", "shot.csv",
                                                       "station.csv", "shot.bin", "station.bin", "coverage.buffer",
                                                       "information"}));

    // The trace count is the sum over the gathers, 3 + 3 + 4 = 10, and not the number of distinct
    // stations, which is 4.
    auto info = QuandorFileSystem::singleton().dataStore_read((folder / "information").string());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_getInt64("TraceCount", -1), 10);
    EXPECT_TRUE(info->value_getBool("HasSeismic", false));
    EXPECT_EQ(info->value_get("Order"), "Shot");
    EXPECT_EQ(info->value_get("Units"), "Meters");
    EXPECT_EQ(info->value_get("DatasetMethod"), "DatasetMethod_Seismic");

    const auto cov = readBytes((folder / "coverage.buffer").string());
    // The size is asserted before the header bytes and the double at byte 8 are read, since f64
    // does not check. That double is the bin size, 40 for "Meters".
    ASSERT_GE(cov.size(), 16u);
    EXPECT_EQ(std::vector<unsigned char>(cov.begin(), cov.begin() + 8),
              (std::vector<unsigned char>{0xfe, 0x82, 0x99, 0x05, 0xe8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(f64(cov, 8), 40.0);

    EXPECT_EQ(traceColumns(folder),
              (std::vector<std::string>{"ShotID", "StationID", "Pick_User", "Pick_Back1", "Pick_Back2", "Pick_Back3",
                                        "Pick_Threshhold", "Pick_NearestTime", "Pick_AmplitudeOnset", "Pick_NN",
                                        "Pick_NN1"}));
    {
        // The table is opened in its own block, so it is closed again before the other files of
        // the folder are read.
        DiskTable t((folder / "TraceTable").string(), false);
        const int32_t shot = t.column_index("ShotID"), station = t.column_index("StationID");
        const int32_t pick = t.column_index("Pick_User"), back = t.column_index("Pick_Back1");
        ASSERT_EQ(t.m_totalRows, 10);
        // IDs start at 1000 and are given in the order shots and stations are first met. The
        // second gather's stations have the line and point of the first one's, so they get 1000 to
        // 1002 again; only the fourth trace of the third gather brings a new one, 1003.
        const std::vector<int32_t> shots{1000, 1000, 1000, 1001, 1001, 1001, 1002, 1002, 1002, 1002};
        const std::vector<int32_t> stations{1000, 1001, 1002, 1000, 1001, 1002, 1000, 1001, 1002, 1003};
        for (int64_t r = 0; r < 10; ++r) {
            EXPECT_EQ(t.getInt32(r, shot), shots[size_t(r)]) << r;
            EXPECT_EQ(t.getInt32(r, station), stations[size_t(r)]) << r;
            EXPECT_EQ(t.getFloat(r, back), -9999.0f) << r;
        }
        // Row 4 is the second trace of the second gather, whose pick is 10 + 1.
        EXPECT_EQ(t.getFloat(4, pick), 11.0f);
    }

    auto stations = QuandorFileSystem::singleton().table_read((folder / "station.bin").string());
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->name(), "Station");
    ASSERT_EQ(stations->row_count(), 4u);
    const auto id = static_cast<size_t>(stations->column_indexIfValid("StationID", -1));
    const auto fold = static_cast<size_t>(stations->column_indexIfValid("Fold", -1));
    const auto minO = static_cast<size_t>(stations->column_indexIfValid("MinOffset", -1));
    const auto maxO = static_cast<size_t>(stations->column_indexIfValid("MaxOffset", -1));
    // Fold and offset range of each station over the shots that recorded it, from the fixture's
    // positions: shots 0 and 1 record stations 0-2, shot 2 stations 0-3.
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(stations->getInt64(r, id), 1000 + int64_t(r));
        // Starting values outside the fixture's range, so the first offset replaces both. Station
        // 0 is 350 from shot 0 and hypot(200, 350), about 403.1, from shot 2, so these become its
        // smallest and largest offset with a fold of 3.
        double lo = 1e9, hi = 0;
        int n = 0;
        for (int s = 0; s < 3; ++s) {
            // Station 3 was recorded by shot 2 alone, so its fold is 1 and its smallest and
            // largest offsets are the same value, hypot(110, 371), about 387.
            if (r == 3 && s < 2)
                continue;
            lo = std::min(lo, std::hypot(30.0 * double(r) - 100.0 * s, 400.0 + 7.0 * double(r) - 50));
            hi = std::max(hi, std::hypot(30.0 * double(r) - 100.0 * s, 400.0 + 7.0 * double(r) - 50));
            ++n;
        }
        EXPECT_EQ(stations->getInt64(r, fold), n) << r;
        EXPECT_NEAR(stations->getDouble(r, minO), lo, 1e-3 * lo) << r;
        EXPECT_NEAR(stations->getDouble(r, maxO), hi, 1e-3 * hi) << r;
    }
    auto shotTable = QuandorFileSystem::singleton().table_read((folder / "shot.bin").string());
    ASSERT_TRUE(shotTable);
    ASSERT_EQ(shotTable->row_count(), 3u);
    const auto shotFold = static_cast<size_t>(shotTable->column_indexIfValid("Fold", -1));
    const auto shotMax = static_cast<size_t>(shotTable->column_indexIfValid("MaxOffset", -1));
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(shotTable->getInt64(r, shotFold), r == 2 ? 4 : 3) << r;
        // Every trace of the shot is tried, because the farthest station need not be the last: for
        // shot 2 it is station 0 at about 403.1, while station 3 lies at about 387.
        const int last = r == 2 ? 3 : 2;
        double hi = 0;
        for (int i = 0; i <= last; ++i)
            hi = std::max(hi, std::hypot(30.0 * i - 100.0 * double(r), 400.0 + 7.0 * i - 50));
        EXPECT_NEAR(shotTable->getDouble(r, shotMax), hi, 1e-3 * hi) << r;
    }
    EXPECT_NE(readFile((folder / "shot.csv").string()).find("ShotID"), std::string::npos);
}

// Fixes the layout of a gather record at byte level: a 20-byte header, then for each trace 20
// bytes of values and IDs followed by its int16 samples. It also shows what the lookups do when a
// shot comes twice.
TEST(SeismicDatasetBuilder, GatherRecordsAndLookupsAtByteLevel)
{
    TempDir dir;
    const auto folder = dir / "ds";
    SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
    auto first = shotGather({{1, 10, 0, 0, 2, 1, 10, 0}, {1, 10, 0, 0, 2, 2, 20, 0}},
                            {{1000, -500, 250.5f, 0}, {0, 0, 0, 0}});
    auto second = fixtureShot(5, 3, true);
    // The same shot again: its record stays in the data file but the lookups move to it.
    auto third = shotGather({{1, 10, 0, 0, 2, 1, 10, 0}}, {{1, 2, 3, 4}});
    b.add_gather(first);
    b.add_gather(second);
    b.add_gather(third);
    b.finish();

    const auto data = readBytes((folder / "ShotGathers.data").string());
    // The first record is 20 + 2 x 28 = 76 bytes, the second 104 and the third 48, so the data
    // file holds 228 bytes, the replaced record among them.
    const size_t len1 = 76, len2 = 20 + 3 * 28, len3 = 20 + 28;
    ASSERT_EQ(data.size(), len1 + len2 + len3);
    EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.begin() + 16),
              (std::vector<unsigned char>{0xd8, 0xd9, 0xef, 0x04, 0xe8, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04,
                                          0x00, 0x00, 0x00}));
    // The sample interval closes the record header at byte 16. The first trace starts at byte 20
    // with a float not checked here, and its maximum and minimum follow at 24 and 28.
    float interval, maximum, minimum;
    std::memcpy(&interval, data.data() + 16, 4);
    std::memcpy(&maximum, data.data() + 24, 4);
    std::memcpy(&minimum, data.data() + 28, 4);
    EXPECT_EQ(interval, 2.0f);
    EXPECT_EQ(maximum, 1000.0f);
    EXPECT_EQ(minimum, -500.0f);
    EXPECT_EQ(i32(data, 32), 1000); // shot ID
    EXPECT_EQ(i32(data, 36), 1000); // station ID
    // Samples are scaled so that the largest magnitude becomes 32000. Here the factor is 32000 /
    // 1000 = 32, which turns 1000, -500 and 250.5 into 32000, -16000 and 8016.
    int16_t s[4];
    std::memcpy(s, data.data() + 40, 8);
    EXPECT_EQ(std::vector<int16_t>(s, s + 4), (std::vector<int16_t>{32000, -16000, 8016, 0}));
    // The zero trace: maximum = minimum = 0 and zero samples.
    std::memcpy(&maximum, data.data() + 48 + 4, 4);
    std::memcpy(&minimum, data.data() + 48 + 8, 4);
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(minimum, 0.0f);
    // The second trace starts at byte 48, so its samples fill bytes 68 to 75. With a peak of 0
    // there is no scale to divide by, and the stored samples must still be plain zeros.
    EXPECT_TRUE(std::all_of(data.begin() + 48 + 20, data.begin() + 76, [](unsigned char c) { return c == 0; }));

    // Keys are the gathers' shot IDs; the repeated shot 1000 points at the third record.
    EXPECT_EQ(lookupPairs((folder / "ShotGathers.lookup_offset").string()),
              (std::vector<std::pair<int64_t, int64_t>>{{1000, int64_t(len1 + len2)}, {1001, int64_t(len1)}}));
    // The count of a key is the byte length of its record, not a number of traces. Both lookups
    // have to move together: offset 180 with the old length 76 would run past the end of the file.
    EXPECT_EQ(lookupPairs((folder / "ShotGathers.lookup_count").string()),
              (std::vector<std::pair<int64_t, int64_t>>{{1000, int64_t(len3)}, {1001, int64_t(len2)}}));

    // The record decodes back within max|x| / 32000 per sample.
    auto buffer = std::make_shared<Buffer>(data.data(), data.size());
    // Reading starts at byte 0, where the first record of shot 1000 still lies whole although the
    // lookups now lead to the third.
    buffer->m_position = 0;
    auto g = Gather::prestack_gather_extract(buffer);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->traceCount(), 2);
    const std::vector<float> expect{1000, -500, 250.5f, 0};
    auto t0 = g->getTrace(0, false);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(t0->m_samples->get(uint64_t(k)), expect[size_t(k)], 1000.0 / 32000.0) << k;
}

// Pins down when staged records are written: nothing for the first 50 gathers, all 51 with the
// next one, and what is left over in finish. These records are small, so the number of records
// decides and not their bytes.
TEST(SeismicDatasetBuilder, RecordsReachTheDataFileInBatchesOf51)
{
    TempDir dir;
    const auto folder = dir / "ds";
    SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
    const auto dataPath = folder / "ShotGathers.data";
    for (int s = 0; s < 50; ++s)
        b.add_gather(fixtureShot(s, 3, true));
    EXPECT_EQ(fileSize(dataPath), 0u);
    b.add_gather(fixtureShot(50, 3, true));
    const uint64_t record = 20 + 3 * 28;
    // 51 x 104 = 5304 bytes. The two gathers after it are staged again from an empty batch, so the
    // file keeps this size until finish brings it to 5512.
    EXPECT_EQ(fileSize(dataPath), 51 * record);
    b.add_gather(fixtureShot(51, 3, true));
    b.add_gather(fixtureShot(52, 3, true));
    EXPECT_EQ(fileSize(dataPath), 51 * record);
    b.finish();
    EXPECT_EQ(fileSize(dataPath), 53 * record);
    const auto offsets = lookupPairs((folder / "ShotGathers.lookup_offset").string());
    ASSERT_EQ(offsets.size(), 53u);
    // Offsets go on across the batches: the record of shot 1051, the first of the second batch,
    // starts at 51 x 104 and not at 0.
    for (size_t k = 0; k < offsets.size(); ++k)
        EXPECT_EQ(offsets[k], (std::pair<int64_t, int64_t>{1000 + int64_t(k), int64_t(k * record)}));
}

TEST(SeismicDatasetBuilder, EveryFileReachesTheDiskBeforeTheInformationRecord)
{
    // The information record says the dataset is whole: every other file of it (the records of
    // the last batch among them) and every folder is flushed to the disk before that record is.
    TempDir dir;
    const auto folder = dir / "ds";
    using Flush = QuandorFileSystem::ReplaceFlush;
    std::vector<std::pair<Flush, std::string>> flushes;
    auto& files = QuandorFileSystem::singleton();
    // The hook stands in for the flush itself, so it must call fsync and hand back its result. The
    // descriptor is turned into a path through /proc/self/fd, which makes the test Linux-only.
    files.m_replaceFlush = [&](Flush what, int32_t fd) {
        char link[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        // readlink does not end the text with a zero byte, so the string is built from the
        // returned length; a failed call gives an empty name that matches no file.
        flushes.emplace_back(what, n > 0 ? std::string(link, size_t(n)) : std::string());
        return ::fsync(fd);
    };
    // The hook refers to the local list of flushes. This guard, made after the list and so
    // destroyed before it, clears the hook even when a failed ASSERT leaves the test early.
    struct Unset {
        ~Unset() { QuandorFileSystem::singleton().m_replaceFlush = nullptr; }
    } unset;
    {
        SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
        for (int s = 0; s < 60; ++s)
            b.add_gather(fixtureShot(s, 3, true));
        b.finish();
    }
    files.m_replaceFlush = nullptr;
    // The information record is flushed under a temporary name that begins with ".information.",
    // so it is found by that start and not by its final name. The hook is already cleared, so the
    // list can no longer grow and invalidate this iterator.
    const auto information = std::find_if(flushes.begin(), flushes.end(), [](const auto& f) {
        return f.first == Flush::File && fs::path(f.second).filename().string().rfind(".information.", 0) == 0;
    });
    ASSERT_NE(information, flushes.end());
    const auto flushedBefore = [&](Flush what, const fs::path& p) {
        // The links under /proc give resolved paths. Without making the expected path canonical
        // too, a temporary folder reached through a symbolic link would never match.
        const std::string canonical = fs::canonical(p).string();
        return std::any_of(flushes.begin(), information,
                           [&](const auto& f) { return f.first == what && f.second == canonical; });
    };
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "information")
            continue;
        const bool isFolder = entry.is_directory();
        EXPECT_TRUE(flushedBefore(isFolder ? Flush::Folder : Flush::File, entry.path())) << entry.path();
        ++checked;
    }
    EXPECT_TRUE(flushedBefore(Flush::Folder, folder));
    // Guards against a walk that found too little: nine entries of the folder besides the
    // information record, and at least the data file inside TraceTable.
    EXPECT_GE(checked, 10);
    EXPECT_EQ(fileSize(folder / "ShotGathers.data"), 60 * uint64_t(20 + 3 * 28));
}

// Without seismic data the folder has no gather file and no lookups, the trace table keeps three
// columns, and the method recorded is the PDS one.
TEST(SeismicDatasetBuilder, HeaderOnlyFolderAndFeetBins)
{
    for (const std::string units : {"Feet", "meters"}) {
        TempDir dir;
        const auto folder = dir / "ds";
        SeismicDatasetBuilder b(folder.string(), "Station", units, false);
        b.add_gather(fixtureShot(0, 3, false));
        b.add_gather(fixtureShot(1, 3, false));
        b.finish();
        EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"TraceTable/", "shot.csv", "station.csv", "shot.bin",
                                                           "station.bin", "coverage.buffer", "information"}))
            << units;
        auto info = QuandorFileSystem::singleton().dataStore_read((folder / "information").string());
        ASSERT_TRUE(info);
        EXPECT_FALSE(info->value_getBool("HasSeismic", true));
        EXPECT_EQ(info->value_get("DatasetMethod"), "DatasetMethod_PDS");
        EXPECT_EQ(info->value_get("Order"), "Station");
        EXPECT_EQ(info->value_getInt64("TraceCount", -1), 6);
        EXPECT_EQ(traceColumns(folder), (std::vector<std::string>{"ShotID", "StationID", "Pick_User"}));
        const auto cov = readBytes((folder / "coverage.buffer").string());
        ASSERT_GE(cov.size(), 16u);
        // Both spellings in the loop give a bin of 120. The unit is matched by its exact spelling:
        // "meters" in lower case does not get the 40 that "Meters" gets in the other tests.
        EXPECT_EQ(f64(cov, 8), 120.0) << units;
    }
}

// Two variations of the headers: a depth given under "PointDepth", and a gather whose stations
// have no point number.
TEST(SeismicDatasetBuilder, DepthHeadersAndGathersWithoutStationPoints)
{
    TempDir dir;
    const auto folder = dir / "ds";
    SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", false);
    auto g = fixtureShot(0, 2, false);
    const int32_t pd = g->m_dictionary->index("Shot", "PointDepth", DataType::Float64);
    for (int i = 0; i < g->traceCount(); ++i)
        g->getTrace(i, false)->putHeader_Double(pd, 7.5);
    b.add_gather(g);
    b.add_gather(fixtureShot(1, 3, false, false));
    b.finish();
    // The builder writes into the gather it is given: the depth entered as "PointDepth" can be
    // read from the gather as "Depth" afterwards.
    EXPECT_EQ(g->headerDouble(1, "Shot", "Depth"), 7.5);
    EXPECT_EQ(b.m_shots->m_table->row_count(), 2u);
    // The second gather has three stations and the first only two, so a third row would appear if
    // stations without a point number were entered. Its shot does count, which makes two shot
    // rows.
    EXPECT_EQ(b.m_stations->m_table->row_count(), 2u);
}

// The merge of coverages adds one per merged bin whatever its count, so the reference is the
// same eight-way split filled and merged on this thread: the worker threads must not change it.
TEST(SeismicDatasetBuilder, WorkerCoveragesMergeAsOnOneThread)
{
    TempDir dir;
    SeismicDatasetBuilder b((dir / "ds").string(), "Shot", "Meters", false);
    std::vector<std::shared_ptr<CrudeRayCoverage>> parts;
    for (int w = 0; w < 8; ++w)
        parts.push_back(std::make_shared<CrudeRayCoverage>(40.0));
    for (int s = 0; s < 4; ++s) {
        auto g = fixtureShot(s, 20, false);
        b.add_gather(g);
        for (int i = 0; i < g->traceCount(); ++i)
            parts[size_t(i % 8)]->add(g->headerDouble(i, "Shot", "Easting"), g->headerDouble(i, "Shot", "Northing"),
                                      g->headerDouble(i, "Station", "Easting"),
                                      g->headerDouble(i, "Station", "Northing"));
    }
    b.finish();
    auto total = std::make_shared<CrudeRayCoverage>(40.0);
    for (auto& p : parts)
        total->merge(p);
    auto buffer = Buffer::instance(1000);
    total->serialize(buffer);
    const auto bytes = readBytes((dir / "ds" / "coverage.buffer").string());
    // The sizes must agree before the bytes are compared, since memcmp reads the full length from
    // both sides.
    ASSERT_EQ(bytes.size(), buffer->m_position);
    EXPECT_EQ(std::memcmp(bytes.data(), buffer->m_array, bytes.size()), 0);
}

// Small ray batches, so that the workers add one batch on their threads while later gathers come
// in and more than one batch is waited for: the coverage is still the one of the eight-way split
// filled on this thread, and the data file holds each gather's record as compressed on its own,
// one after the other, whatever the staged records' sizes.
TEST(SeismicDatasetBuilder, BatchesOfRaysBesideTheGathersGiveTheSameFiles)
{
    // With a batch of 1 every gather fills a batch by itself, while 7 and 40 let small gathers
    // gather up before the workers start. The last value is the builder's own default.
    for (const int64_t batch : {int64_t(1), int64_t(7), int64_t(40), SeismicDatasetBuilder::RayBatch}) {
        TempDir dir;
        SeismicDatasetBuilder b((dir / "ds").string(), "Shot", "Meters", true);
        b.m_rayBatch = batch;
        std::vector<std::shared_ptr<CrudeRayCoverage>> parts;
        for (int w = 0; w < 8; ++w)
            parts.push_back(std::make_shared<CrudeRayCoverage>(40.0));
        std::vector<unsigned char> records;
        for (int s = 0; s < 60; ++s) {
            // Gathers have between 1 and 23 traces (s = 0 has one, s = 3 has 22), so batches do
            // not end at the same place in each gather and the records differ in length.
            auto g = fixtureShot(s, 1 + (s * 7) % 23, true);
            for (int i = 0; i < g->traceCount(); ++i)
                parts[size_t(i % 8)]->add(g->headerDouble(i, "Shot", "Easting"), g->headerDouble(i, "Shot", "Northing"),
                                          g->headerDouble(i, "Station", "Easting") + 13.0 * s,
                                          g->headerDouble(i, "Station", "Northing") - 5.0 * s);
            // The same shift that the reference coverage has just used now goes into the headers.
            // The reference must be filled first: after this loop the headers are already moved
            // and the shift would be counted twice.
            for (int i = 0; i < g->traceCount(); ++i) {
                auto t = g->getTrace(i, false);
                const int32_t x = g->m_dictionary->index("Station", "Easting", DataType::Float64);
                const int32_t y = g->m_dictionary->index("Station", "Northing", DataType::Float64);
                t->putHeader_Double(x, t->getHeader_Double(x) + 13.0 * s);
                t->putHeader_Double(y, t->getHeader_Double(y) - 5.0 * s);
            }
            b.add_gather(g);
            // The gather has its IDs now; compressing it again gives its record.
            auto alone = Buffer::instance(16);
            // This must come after add_gather, because the record contains the shot and station
            // IDs the builder has just given; compressed earlier it would not have the same bytes.
            g->prestack_gather_compression(alone, "Shot");
            records.insert(records.end(), alone->m_array, alone->m_array + alone->m_position);
        }
        b.finish();
        auto total = std::make_shared<CrudeRayCoverage>(40.0);
        for (auto& p : parts)
            total->merge(p);
        auto buffer = Buffer::instance(1000);
        total->serialize(buffer);
        const auto bytes = readBytes((dir / "ds" / "coverage.buffer").string());
        ASSERT_EQ(bytes.size(), buffer->m_position) << batch;
        EXPECT_EQ(std::memcmp(bytes.data(), buffer->m_array, bytes.size()), 0) << batch;
        EXPECT_EQ(readBytes((dir / "ds" / "ShotGathers.data").string()), records) << batch;
    }
}

// A builder dropped before finish waits for the batch its workers are adding.
TEST(SeismicDatasetBuilder, DroppedBeforeFinishWaitsForItsWorkers)
{
    TempDir dir;
    {
        // The inner block ends the builder while the temporary folder still exists. A batch of 1
        // makes the workers start with the first gather, so there is work to wait for when the
        // builder goes away.
        SeismicDatasetBuilder b((dir / "ds").string(), "Shot", "Meters", false);
        b.m_rayBatch = 1;
        for (int s = 0; s < 5; ++s)
            b.add_gather(fixtureShot(s, 30, false));
    }
    // The coverage is written by finish, so a builder dropped without it leaves no such file.
    EXPECT_FALSE(fs::exists(dir / "ds" / "coverage.buffer"));
}

// A folder that already holds part of a dataset must stay as it is. One file is enough for the
// refusal, be it the information record, a file of the trace table or a lookup.
TEST(SeismicDatasetBuilder, FolderWithADatasetIsRefusedUntouched)
{
    for (const std::string existing : {"information", "TraceTable/info", "ShotGathers.lookup_count"}) {
        TempDir dir;
        const auto folder = dir / "ds";
        fs::create_directories(folder / "TraceTable");
        writeText((folder / existing).string(), "old");
        const auto before = folderTree(folder);
        // Declared outside the capture so that ready can still be asked afterwards. Gathers are
        // added and finish is called although the builder refused the folder: both must then do
        // nothing.
        std::unique_ptr<SeismicDatasetBuilder> b;
        const auto cap = capture([&] {
            b = std::make_unique<SeismicDatasetBuilder>(folder.string(), "Shot", "Meters", true);
            b->add_gather(fixtureShot(0, 3, true));
            b->finish();
        });
        // One report from the three calls together, so add_gather and finish add none of their own
        // after the refusal.
        EXPECT_EQ(cap.reports, 1) << existing << cap.out;
        EXPECT_FALSE(b->ready());
        EXPECT_EQ(folderTree(folder), before) << existing;
        // The TraceTable folder is made in each round and counts as one entry. The planted file
        // adds a second one unless it lies inside that folder.
        EXPECT_EQ(folderEntries(folder).size(), 1u + (existing == "TraceTable/info" ? 0u : 1u));
    }
}

// An independent reader: Python's struct walks the written files by the documented layouts.
TEST(SeismicDatasetBuilder, FilesReadBackWithPythonStruct)
{
    TempDir dir;
    const auto folder = dir / "ds";
    SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
    b.add_gather(fixtureShot(0, 3, true));
    b.add_gather(fixtureShot(1, 5, true));
    b.finish();
    // The script takes only the dataset folder and uses no code of the program, so writer and
    // reader cannot agree on a wrong layout by sharing it. A trace table row is 44 bytes, eleven
    // columns of 4, and begins with the shot ID, the station ID and the pick. A failed assert ends
    // the script with a status other than 0, which the test checks first.
    const char* script = R"PY(
import struct, sys, os
d = sys.argv[1]
def lookup(name):
    b = open(os.path.join(d, name), 'rb').read()
    magic, version, n = struct.unpack_from('<iiq', b, 0)
    assert (magic, version) == (723830011, 1000) and len(b) == 16 + 16 * n
    return [struct.unpack_from('<qq', b, 16 + 16 * k) for k in range(n)]
offsets, counts = dict(lookup('ShotGathers.lookup_offset')), dict(lookup('ShotGathers.lookup_count'))
data = open(os.path.join(d, 'ShotGathers.data'), 'rb').read()
out = []
for key in sorted(offsets):
    at = offsets[key]
    magic, version, n, s, dt = struct.unpack_from('<iiiif', data, at)
    assert (magic, version) == (82827736, 1000)
    assert 20 + n * (20 + 2 * s) == counts[key]
    p = at + 20
    for t in range(n):
        t0, mx, mn, shot, station = struct.unpack_from('<fffii', data, p)
        samples = struct.unpack_from('<%dh' % s, data, p + 20)
        out.append('%d %d %d %g %g %s' % (key, shot, station, mx, mn, ','.join(map(str, samples))))
        p += 20 + 2 * s
cov = open(os.path.join(d, 'coverage.buffer'), 'rb').read()
print('coverage', *struct.unpack_from('<iid', cov, 0))
tt = open(os.path.join(d, 'TraceTable', 'data'), 'rb').read()
assert len(tt) % 44 == 0
print('rows', len(tt) // 44, *[struct.unpack_from('<iif', tt, 44 * r) for r in (0, 7)])
print('\n'.join(out))
)PY";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, folder.string()}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("coverage 93946622 1000 40.0\n"), std::string::npos) << out;
    // Row 7 is the last of the 3 + 5 traces: the fifth trace of the second shot, with station 1004
    // and pick 14.
    EXPECT_NE(out.find("rows 8 (1000, 1000, 10.0) (1001, 1004, 14.0)\n"), std::string::npos) << out;
    // Trace 2 of shot 0: samples 3, -1, 0.5, 0 scaled by 32000 / 3.
    EXPECT_NE(out.find("1000 1000 1002 3 -1 32000,-10666,5333,0\n"), std::string::npos) << out;
    // Here the peak is 5 and the factor 6400, so -2 and 0.5 become -12800 and 3200. The line above
    // also shows that scaled values are cut toward zero: -10666.67 is stored as -10666, where
    // rounding would give -10667.
    EXPECT_NE(out.find("1001 1001 1004 5 -2 32000,-12800,3200,0\n"), std::string::npos) << out;
}

namespace {

// Shot s with n traces whose sample counts follow lengthOf(trace) (0: no samples): values of
// both signs, zero traces, tiny, infinite and NaN samples, so that each trace has its own scale.
std::shared_ptr<Gather> mixedShot(int s, int n, const std::function<size_t(int)>& lengthOf)
{
    std::vector<Ray> rays;
    std::vector<std::vector<float>> data;
    for (int i = 0; i < n; ++i) {
        rays.push_back({1, 10.0 + s, 100.0 * s, 50, 2, 1.0 + i, 30.0 * i, 400.0 + 7 * i});
        std::vector<float> v(lengthOf(i));
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = (i % 7 == 3) ? 0.0f : float(std::sin(0.7 * double(k + 1) * (i + 1)) * (1 + (i * 13 + s) % 900));
        // This comes after the zero traces are filled, so the two can meet: trace 38 is a zero
        // trace (38 % 7 = 3) and also gets the tiny value (38 % 11 = 5), which leaves 4e-7 as its
        // peak.
        if (i % 11 == 5 && !v.empty())
            v[0] = 4e-7f;
        // Traces 9 and 26 get these values. The size test keeps both writes inside short traces.
        if (i % 17 == 9 && v.size() > 2) {
            v[1] = std::numeric_limits<float>::infinity();
            v[2] = std::numeric_limits<float>::quiet_NaN();
        }
        // A trace without samples gets a placeholder here, taken away below.
        data.push_back(v.empty() ? std::vector<float>{1.0f} : v);
    }
    auto g = shotGather(rays, data);
    // Samples are taken away only now, because the helper that builds the gather gives each listed
    // trace an array. What remains is a trace with a null sample pointer and its headers in place.
    for (int i = 0; i < n; ++i)
        if (lengthOf(i) == 0)
            g->getTrace(i, false)->m_samples.reset();
    return g;
}

// Every header slot's name and every trace's header values: the state a builder leaves a gather in.
std::vector<std::string> gatherState(Gather& g)
{
    std::vector<std::string> state;
    for (const auto& e : g.m_dictionary->m_list)
        state.push_back(e->m_tableName + "/" + e->m_columnName);
    for (int i = 0; i < g.traceCount(); ++i) {
        auto t = g.getTrace(i, false);
        std::string row;
        // Values are compared as text with six decimals. That is exact for the whole-number IDs,
        // and lets two NaN headers count as equal, which comparing doubles would not.
        for (size_t slot = 0; slot < g.m_dictionary->m_list.size(); ++slot)
            row += std::to_string(t->getHeader_Double(static_cast<int32_t>(slot))) + " ";
        state.push_back(row);
    }
    return state;
}

} // namespace

// Records compressed in parts on several threads against the same gathers compressed whole: the
// folders hold the same bytes, the gathers are left the same, and gathers whose parts could not
// start as the whole record does (the record's first trace longer than a part's) are compressed whole.
TEST(SeismicDatasetBuilder, RecordsInPartsGiveTheBytesOfWholeRecords)
{
    // One pattern of trace lengths, and whether records with it are expected to be compressed in
    // parts.
    struct Case {
        const char* name;
        std::function<size_t(int)> lengthOf;
        bool inParts;
    };
    const std::vector<Case> cases{
        {"same lengths", [](int) { return size_t(6); }, true},
        {"inner traces shorter, longer or empty",
         [](int i) { return i % 5 == 2 ? size_t(3) : i % 5 == 4 ? size_t(9) : i % 9 == 7 ? size_t(0) : size_t(6); },
         true},
        {"the first trace longer than the rest", [](int i) { return i == 0 ? size_t(8) : size_t(6); }, false},
        {"no samples at all", [](int) { return size_t(0); }, true},
    };
    for (const auto& c : cases) {
        // 60 gathers: the first 51 records reach the data file in add_gather, the rest in finish.
        const auto build = [&](const fs::path& folder, int32_t parts, int32_t perPart,
                               std::vector<std::vector<std::string>>& states) {
            SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
            b.m_compressParts = parts;
            b.m_tracesPerPart = perPart;
            for (int s = 0; s < 60; ++s) {
                auto g = mixedShot(s, 20 + (s * 7) % 23, c.lengthOf);
                b.add_gather(g);
                states.push_back(gatherState(*g));
            }
            b.finish();
            // How many records were compressed in parts. It is returned so that the test can tell
            // a real comparison from one where both builds took the whole-record path.
            return b.m_partedRecords;
        };
        TempDir dir;
        std::vector<std::vector<std::string>> wholeStates;
        // One part means whole records. This build is the reference for the files and for the
        // state of the gathers, and it must report no parted record.
        EXPECT_EQ(build(dir / "whole", 1, 64, wholeStates), 0) << c.name;
        const auto whole = folderTree((dir / "whole").string());
        ASSERT_GT(whole.at("ShotGathers.data").size(), 0u) << c.name;
        // Different cuts of the same gathers, which have 20 to 42 traces: four parts with 2 traces
        // per part, eight with 1, three with 10. None of them may show in the files.
        for (const auto& [parts, perPart] : {std::pair{4, 2}, std::pair{8, 1}, std::pair{3, 10}}) {
            const auto folder = dir / ("parts" + std::to_string(parts) + "_" + std::to_string(perPart));
            std::vector<std::vector<std::string>> states;
            const int64_t parted = build(folder, parts, perPart, states);
            // On a machine where the runner allows one thread only, nothing is compressed in parts
            // and the expectation follows that. The bytes must agree either way.
            EXPECT_EQ(parted > 0, c.inParts && BoundedRunner::cap() > 1) << c.name << " " << parts;
            // File by file, so that a failure names the file rather than printing the folder.
            const auto tree = folderTree(folder.string());
            ASSERT_EQ(tree.size(), whole.size()) << c.name << " " << parts;
            for (const auto& [name, bytes] : whole)
                EXPECT_TRUE(tree.count(name) && tree.at(name) == bytes) << c.name << " " << parts << " " << name;
            EXPECT_EQ(states, wholeStates) << c.name << " " << parts;
        }
    }
}

// A data file that cannot grow past 64 KiB (a file size limit, as on a full disk): each batch whose
// write falls short is reported, once, whether its records were compressed whole or in parts, and
// the other files are still written.
TEST(SeismicDatasetBuilder, FailedRecordWritesAreReported)
{
    for (const int32_t parts : {1, 8}) {
        TempDir dir;
        const auto folder = dir / "ds";
        SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
        b.m_compressParts = parts;
        b.m_tracesPerPart = 2;
        // Each record is 20 + 8 x (20 + 2 x 500) = 8180 bytes, so the ninth no longer fits whole
        // below 65,536.
        const auto shot = [](int s) { return mixedShot(s, 8, [](int) { return size_t(500); }); };
        Captured first, rest;
        {
            // Past the limit a write fails with EFBIG instead of ending the process.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // Only the soft limit is lowered, so the process can raise it again afterwards without
            // special rights.
            small.rlim_cur = 64 * 1024;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            // 51 records of 8 traces × 500 samples: about 416 KB for the first batch.
            first = capture([&] {
                for (int s = 0; s < 51; ++s)
                    b.add_gather(shot(s));
            });
            rest = capture([&] {
                b.add_gather(shot(51));
                b.finish();
            });
            // The limit and the signal handling belong to the whole process, so they are put back
            // before the checks and before any other test runs.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
        }
        EXPECT_EQ(first.messages(), std::vector<std::string>{"num != numBytes"}) << parts << first.out;
        EXPECT_EQ(rest.messages(), std::vector<std::string>{"num != numBytes"}) << parts << rest.out;
        // The first batch offers 417,180 bytes and fills the file exactly to the limit. The 52nd
        // record, written by finish, then finds no room at all, which gives the second report.
        EXPECT_EQ(fileSize(folder / "ShotGathers.data"), 64u * 1024u) << parts;
        // The lookups list all 52 shots although most of their records are not in the data file. A
        // reader can therefore not tell from them that records are missing; the absent information
        // record is what says so.
        EXPECT_EQ(lookupPairs((folder / "ShotGathers.lookup_offset").string()).size(), 52u) << parts;
        // Records are missing, so the folder must not read as a whole dataset.
        EXPECT_FALSE(fs::exists(folder / "information")) << parts;
        EXPECT_NE(rest.out.find("records not all written, no information record"), std::string::npos) << rest.out;
    }
}

// A flush that fails leaves records that may not be on the disk: the folder gets every file but
// the information record, whichever file's flush failed; with every flush done it gets that too.
TEST(SeismicDatasetBuilder, FailedFlushLeavesNoInformationRecord)
{
    using Flush = QuandorFileSystem::ReplaceFlush;
    struct Unset {
        ~Unset() { QuandorFileSystem::singleton().m_replaceFlush = nullptr; }
    } unset;
    // A gather file, a lookup, a table and the dataset folder itself ("ds") each fail in turn. The
    // empty name fails nothing and shows that the hook alone does not hold the information record
    // back.
    for (const std::string failing : {"ShotGathers.data", "ShotGathers.lookup_offset", "shot.bin", "ds", ""}) {
        TempDir dir;
        const auto folder = dir / "ds";
        QuandorFileSystem::singleton().m_replaceFlush = [&](Flush, int32_t fd) {
            char link[4096];
            const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            if (!failing.empty() && n > 0 && fs::path(std::string(link, size_t(n))).filename() == failing) {
                // Acts like a failed fsync: errno is set and -1 returned, and nothing is flushed
                // for this descriptor. The bytes already written stay, so the file sizes below are
                // still complete.
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        Captured out;
        out = capture([&] {
            SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
            for (int s = 0; s < 60; ++s)
                b.add_gather(fixtureShot(s, 3, true));
            b.finish();
        });
        // The hook refers to this round's failing name, so it is cleared before the round ends.
        // The builder is gone by then, as it lived inside the capture.
        QuandorFileSystem::singleton().m_replaceFlush = nullptr;
        EXPECT_EQ(fs::exists(folder / "information"), failing.empty()) << failing << out.out;
        EXPECT_EQ(fileSize(folder / "ShotGathers.data"), 60 * uint64_t(20 + 3 * 28)) << failing;
        EXPECT_TRUE(fs::exists(folder / "coverage.buffer")) << failing;
    }
}

// Spare traces past a gather's count (left by an edit that shortened it) are in no part of its
// record: compressing it in parts still leaves them as compressing it whole does, their trace IDs
// copied to their shot and station IDs, and the folders hold the same bytes.
TEST(SeismicDatasetBuilder, RecordsInPartsLeaveSpareTracesAsWholeRecordsDo)
{
    // Walks the trace list itself and not the gather's count, so the spare traces are part of the
    // state that is compared.
    const auto allTraces = [](Gather& g) {
        std::vector<std::string> state;
        for (const auto& e : g.m_dictionary->m_list)
            state.push_back(e->m_tableName + "/" + e->m_columnName);
        for (const auto& t : g.m_traceList) {
            std::string row;
            for (size_t slot = 0; slot < g.m_dictionary->m_list.size(); ++slot)
                row += std::to_string(t->getHeader_Double(static_cast<int32_t>(slot))) + " ";
            state.push_back(row);
        }
        return state;
    };
    const auto build = [&](const fs::path& folder, int32_t parts, std::vector<std::vector<std::string>>& states,
                           std::vector<std::shared_ptr<Gather>>& gathers) {
        SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
        b.m_compressParts = parts;
        b.m_tracesPerPart = 2;
        for (int s = 0; s < 53; ++s) {
            // Between 9 and 13 traces are used and 0 to 3 are spare. Every fourth gather has no
            // spares, so ordinary gathers are mixed in, and 53 gathers leave two records for
            // finish.
            const int used = 9 + s % 5, spares = s % 4;
            auto g = mixedShot(s, used + spares, [](int) { return size_t(7); });
            // The spares' trace IDs differ from their shot and station IDs until copied.
            auto& d = *g->m_dictionary;
            for (int i = used; i < used + spares; ++i) {
                g->m_traceList[static_cast<size_t>(i)]->putHeader_Int64(d.index("Trace", "ShotID", DataType::Int64), 7000 + i);
                g->m_traceList[static_cast<size_t>(i)]->putHeader_Int64(d.index("Trace", "StationID", DataType::Int64), 8000 + i);
            }
            // Lowering the count is what makes the last traces spare: they stay in the list with
            // their headers but no longer belong to the record.
            g->m_traceCount = used;
            b.add_gather(g);
            states.push_back(allTraces(*g));
            gathers.push_back(g);
        }
        b.finish();
        return b.m_partedRecords;
    };
    TempDir dir;
    std::vector<std::vector<std::string>> wholeStates, partStates;
    std::vector<std::shared_ptr<Gather>> wholeGathers, partGathers;
    EXPECT_EQ(build(dir / "whole", 1, wholeStates, wholeGathers), 0);
    const int64_t parted = build(dir / "parts", 4, partStates, partGathers);
    EXPECT_EQ(parted > 0, BoundedRunner::cap() > 1);
    const auto whole = folderTree((dir / "whole").string());
    const auto inParts = folderTree((dir / "parts").string());
    ASSERT_EQ(inParts.size(), whole.size());
    for (const auto& [name, bytes] : whole)
        EXPECT_TRUE(inParts.count(name) && inParts.at(name) == bytes) << name;
    EXPECT_EQ(partStates, wholeStates);
    // Equal states alone would also hold if neither build copied anything, so the copy itself is
    // checked here on every spare trace.
    for (const auto& g : partGathers) {
        auto& d = *g->m_dictionary;
        ASSERT_TRUE(d.exists("Shot", "ShotID") && d.exists("Station", "StationID"));
        for (size_t i = static_cast<size_t>(g->traceCount()); i < g->m_traceList.size(); ++i) {
            auto& t = *g->m_traceList[i];
            EXPECT_EQ(t.getHeader_Int64(d.index_if_exists("Shot", "ShotID")),
                      t.getHeader_Int64(d.index_if_exists("Trace", "ShotID")));
            EXPECT_EQ(t.getHeader_Int64(d.index_if_exists("Station", "StationID")),
                      t.getHeader_Int64(d.index_if_exists("Trace", "StationID")));
        }
    }
}

// Records of megabytes each: the staged batch goes to the data file as soon as it holds
// StagedByteLimit bytes, long before 51 records, and the last part of a batch in finish. The
// file's size after every gather follows that rule worked out here from the record lengths
// (20 bytes, then 20 + 2 x samples per trace), the lookups count the same lengths, and every
// record decodes back to its gather, whether records are compressed whole or in parts.
TEST(SeismicDatasetBuilder, LargeRecordsReachTheDataFileOnceTheStagedBytesFillTheLimit)
{
    const int gathers = 12;
    // Between 23 and 31 traces with about 30,000 to 41,000 samples each. The first record is 20 +
    // 23 x (20 + 2 x 30001) = 1,380,526 bytes, so a few gathers reach the byte limit while the
    // record count stays far below its own.
    const auto tracesOf = [](int s) { return 23 + (s * 5) % 9; };
    const auto samplesOf = [](int s) { return size_t(30001 + 977 * s); };
    std::vector<uint64_t> lengths;
    for (int s = 0; s < gathers; ++s)
        lengths.push_back(20 + uint64_t(tracesOf(s)) * (20 + 2 * samplesOf(s)));
    for (const int32_t parts : {1, 8}) {
        TempDir dir;
        const auto folder = dir / "ds";
        const auto dataPath = folder / "ShotGathers.data";
        std::vector<std::shared_ptr<Gather>> kept;
        uint64_t written = 0, staged = 0, total = 0;
        int32_t count = 0, batchesBeforeFinish = 0;
        {
            SeismicDatasetBuilder b(folder.string(), "Shot", "Meters", true);
            b.m_compressParts = parts;
            b.m_tracesPerPart = 4;
            for (int s = 0; s < gathers; ++s) {
                const size_t samples = samplesOf(s);
                kept.push_back(mixedShot(s, tracesOf(s), [samples](int) { return samples; }));
                b.add_gather(kept.back());
                staged += lengths[size_t(s)];
                total += lengths[size_t(s)];
                // Follows the builder's rule with its own constants: the new record is counted
                // first and belongs to the batch it fills. The file size is checked after each
                // gather, so a batch written one gather early or late is noticed.
                if (++count > SeismicDatasetBuilder::StagedRecordLimit ||
                    staged >= SeismicDatasetBuilder::StagedByteLimit) {
                    written += staged;
                    staged = 0;
                    count = 0;
                    ++batchesBeforeFinish;
                }
                EXPECT_EQ(fileSize(dataPath), written) << parts << " after gather " << s;
            }
            EXPECT_GT(staged, 0u) << "the fixture leaves a last batch to finish";
            b.finish();
        }
        EXPECT_GE(batchesBeforeFinish, 2) << "the fixture reaches the byte limit more than once";
        ASSERT_EQ(fileSize(dataPath), total) << parts;

        const auto offsets = lookupPairs((folder / "ShotGathers.lookup_offset").string());
        const auto counts = lookupPairs((folder / "ShotGathers.lookup_count").string());
        ASSERT_EQ(offsets.size(), size_t(gathers)) << parts;
        ASSERT_EQ(counts.size(), size_t(gathers)) << parts;
        const auto data = readBytes(dataPath.string());
        uint64_t at = 0;
        for (int s = 0; s < gathers; ++s) {
            const auto k = size_t(s);
            EXPECT_EQ(offsets[k].first, counts[k].first) << parts << " " << s;
            EXPECT_EQ(offsets[k].second, int64_t(at)) << parts << " " << s;
            EXPECT_EQ(counts[k].second, int64_t(lengths[k])) << parts << " " << s;
            // Stops the test before a buffer is laid over bytes past the end of the data, which a
            // wrong length would otherwise cause.
            ASSERT_LE(at + lengths[k], data.size());
            auto record = std::make_shared<Buffer>(data.data() + at, lengths[k]);
            record->m_position = 0;
            auto g = Gather::prestack_gather_extract(record);
            ASSERT_TRUE(g) << parts << " " << s;
            ASSERT_EQ(g->traceCount(), tracesOf(s)) << parts << " " << s;
            for (int i = 0; i < tracesOf(s); ++i) {
                // The input comes from the gathers kept since the build, so these references stay
                // valid. Lengths are asserted equal before the loops read both arrays with one
                // index.
                auto& in = *kept[k]->getTrace(i, false)->m_samples;
                auto& out = *g->getTrace(i, false)->m_samples;
                ASSERT_EQ(out.m_length, in.m_length) << parts << " " << s << " " << i;
                bool finite = true;
                double peak = 0;
                for (uint64_t j = 0; j < in.m_length; ++j) {
                    finite = finite && std::isfinite(in.get(j));
                    peak = std::max(peak, std::fabs(double(in.get(j))));
                }
                // A trace with an infinite or NaN sample has no peak to measure the error against,
                // so only its length is compared. Trace 9 is such a trace in every gather here.
                if (!finite)
                    continue;
                double worst = 0;
                for (uint64_t j = 0; j < in.m_length; ++j)
                    worst = std::max(worst, std::fabs(double(out.get(j)) - double(in.get(j))));
                // One step of the int16 scale, and the float rounding of the values themselves.
                EXPECT_LE(worst, peak / 32000.0 + peak * 1e-6) << parts << " " << s << " " << i;
            }
            at += lengths[k];
        }
    }
}
