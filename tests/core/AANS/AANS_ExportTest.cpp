#include "AansFixture.h"
#include "FileContents.h"
#include "ReadOnlyMount.h"
#include "SaveKillPoints.h"
#include "SegyCornerPair.h"

#include "Seismic/Segy.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 3 × 4 columns 50 apart from (-0.7, 10.2), column (2, 3) without data; 10 nodes from 500
// every 20; value 100 k + i + 10 j; surface 480.
std::shared_ptr<AANS_Model> exportModel(const TempDir& dir)
{
    auto m = newAans(dir, aansGrid(3, 4, 50, 0, {{2, 3}}, -0.7, 10.2), 10, 500, 20, 480);
    m->grid_get("Elevation")->clear(480.4f);
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 100 * k + i + 10 * j; });
    return m;
}

// Inlines 10 … 12 and crosslines 20 … 23, bin (il, xl) at (25 (il - 10), 12 + 25 (xl - 20)).
std::shared_ptr<Grid3D> binGrid(const TempDir& dir)
{
    const std::string path = (dir / "corners.csv").string();
    writeText(path, "10,20,0,12\n12,20,50,12\n10,23,0,87\n12,23,50,87\n");
    auto g = std::make_shared<Grid3D>();
    capture([&] { EXPECT_TRUE(g->importCSV(path, true)); });
    return g;
}

} // namespace

TEST(AansExport, SampleCounts)
{
    TempDir dir;
    auto m = exportModel(dir);
    auto g = binGrid(dir);
    struct Case {
        double top, bottom, step;
        size_t modelGrid, bins;
    };
    const Case cases[] = {{5700, 3000, 10, 271, 270}, {400, 400, 10, 10, 10}, {5700, 3000, 0.5, 2701, 2700}};
    for (const auto& c : cases) {
        const std::string a = (dir / "a.csv").string(), b = (dir / "b.csv").string();
        capture([&] {
            m->exportCSV_ModelGrid("Slowness", a, c.top, c.bottom, c.step);
            m->exportCSV_Grid3D(g, "Slowness", b, c.top, c.bottom, c.step);
        });
        EXPECT_EQ(fileLines(a).size(), 12 * c.modelGrid) << c.step;
        EXPECT_EQ(fileLines(b).size(), 12 * c.bins) << c.step;
    }
}

TEST(AansExport, CsvValuesOnTheModelGridAndBins)
{
    TempDir dir;
    auto m = exportModel(dir);
    const std::string path = (dir / "v.csv").string();
    // From 520 (above the top node) to 300 (below the last, 320) every 10: 23 samples.
    capture([&] { m->exportCSV_ModelGrid("Slowness", path, 520, 300, 10); });
    const auto l = fileLines(path);
    ASSERT_EQ(l.size(), 12u * 23u);
    EXPECT_EQ(l[0], "0,10,520,0");    // -0.7 truncates to 0; above the top: the top value
    EXPECT_EQ(l[1], "0,10,510,0");
    EXPECT_EQ(l[3], "0,10,490,50");   // halfway between nodes 0 and 1
    EXPECT_EQ(l[22], "0,10,300,900"); // below the last node: its value
    EXPECT_EQ(l[23], "0,60,520,10");  // j next, i slowest
    EXPECT_EQ(l[4 * 23], "49,10,520,1");

    // Column (2, 3) takes its layer's filled value.
    Interpolator_EmptyGrid layer(3, 4);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != 2 || j != 3)
                layer.add(i, j, 100 + i + 10 * j, 1.0f);
    const float filled = layer.finish(10, false)->get(2, 3);
    auto full = m->threeD_FullArray("Slowness");
    EXPECT_FLOAT_EQ(full->m_data[2][3][1], filled);
    const auto& gap = l[(2 * 4 + 3) * 23 + 4]; // elevation 480, node 1
    EXPECT_EQ(gap.substr(0, gap.rfind(',')), "99,160,480");
    EXPECT_NEAR(std::stod(gap.substr(gap.rfind(',') + 1)), filled, 1e-3);

    // Bins: positions as the grid puts them; a bin off the coverage takes the plane's value.
    auto g = binGrid(dir);
    const std::string bins = (dir / "b.csv").string();
    capture([&] { m->exportCSV_Grid3D(g, "Slowness", bins, 500, 320, 20); });
    const auto b = fileLines(bins);
    ASSERT_EQ(b.size(), 12u * 10u);
    EXPECT_EQ(b[0].substr(0, b[0].find(',', b[0].find(',') + 1)), "0,12");
    // Bin (11, 21) at (25, 37): between nodes (0, 0), (1, 0), (0, 1), (1, 1).
    const auto& mid = b[(1 * 4 + 1) * 10 + 1];
    EXPECT_EQ(mid.substr(0, 9), "25,37,480");
    const double fx = 25.7 / 50, fy = (37 - 10.2) / 50;
    EXPECT_NEAR(std::stod(mid.substr(mid.rfind(',') + 1)), 100 + fx + 10 * fy, 1e-3);
}

TEST(AansExport, SegyOnTheModelGridReadBySegyio)
{
    TempDir dir;
    auto m = exportModel(dir);
    const std::string path = (dir / "v.sgy").string();
    const std::string csv = (dir / "v.csv").string();
    capture([&] {
        m->exportSegy_ModelGrid("Slowness", path, 5700, 3000, 10);
        m->exportCSV_ModelGrid("Slowness", csv, 5700, 3000, 10);
    });
    EXPECT_EQ(fileLines(path + "_gridcsv"),
              (std::vector<std::string>{"1000,1000,-0.700000,10.200000", "1002,1000,99.300000,10.200000",
                                        "1000,1003,-0.700000,160.200000", "1002,1003,99.300000,160.200000",
                                        "# 12 traces, inlines 1000 to 1002, crosslines 1000 to 1003, 271 samples "
                                        "every 10.000000 (ft/m) from 5700.000000 (ft/m)"}));
    const std::string script = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    print(f.tracecount, int(f.format), f.bin[segyio.BinField.Interval], f.bin[segyio.BinField.Samples])
    text = open(sys.argv[1], 'rb').read(3200).decode('cp037')
    for n in range(2, 10):
        print('|' + text[80 * n:80 * n + 80].rstrip() + '|')
    for h in f.header:
        print(h[189], h[193], h[181], h[185], h[29], h[37])
    for t in f.trace:
        print(' '.join(repr(float(v)) for v in t))
)";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    int count = 0, format = 0, interval = 0, samples = 0;
    in >> count >> format >> interval >> samples;
    EXPECT_EQ(count, 12);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(interval, 10000);
    EXPECT_EQ(samples, 271);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> text;
    for (int n = 0; n < 8; ++n) {
        std::getline(in, line);
        text.push_back(line);
    }
    EXPECT_EQ(text, (std::vector<std::string>{"|Datum 5700.000000 (ft/m)|", "|Output sample spacing 10.000000 (ft/m)|",
                                              "|Output sample count 271|", "||",
                                              "|      1000      1000      -0.700000      10.200000|",
                                              "|      1002      1000      99.300000      10.200000|",
                                              "|      1000      1003      -0.700000     160.200000|",
                                              "|      1002      1003      99.300000     160.200000|"}));
    const auto csvLines = fileLines(csv);
    for (int t = 0; t < 12; ++t) {
        const int i = t / 4, j = t % 4;
        int il = 0, xl = 0, x = 0, y = 0, code = 0, elevation = 0;
        in >> il >> xl >> x >> y >> code >> elevation;
        EXPECT_EQ(il, 1000 + i);
        EXPECT_EQ(xl, 1000 + j);
        EXPECT_EQ(x, static_cast<int>(-0.7 + 50 * i + 0.5));
        EXPECT_EQ(y, static_cast<int>(10.2 + 50 * j + 0.5));
        EXPECT_EQ(code, 1);
        EXPECT_EQ(elevation, 480);
    }
    for (int t = 0; t < 12; ++t)
        for (int s = 0; s < 271; ++s) {
            double v = 0;
            ASSERT_TRUE(in >> v) << t << " " << s;
            const auto& c = csvLines[static_cast<size_t>(t * 271 + s)];
            const double expected = std::stod(c.substr(c.rfind(',') + 1));
            EXPECT_NEAR(v, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << t << " " << s;
        }
}

TEST(AansExport, SegyOnBinsAndRefusals)
{
    TempDir dir;
    auto m = exportModel(dir);
    auto g = binGrid(dir);
    const std::string path = (dir / "b.sgy").string();
    auto r = capture([&] { m->exportSegy_Grid3D(g, "Slowness", path, 500, 320, 40); });
    EXPECT_EQ(r.reports, 0);
    EXPECT_TRUE(r.printed("AANS_Model::exportSegy_ModelGrid, generating full volume...."));
    EXPECT_EQ(fileLines(path + "_gridcsv"),
              (std::vector<std::string>{"10,20,0.000000,12.000000", "10,23,0.000000,87.000000",
                                        "12,20,50.000000,12.000000", "12,23,50.000000,87.000000",
                                        "# 12 traces, inlines 10 to 12, crosslines 20 to 23, 10 samples every "
                                        "40.000000 (ft/m) from 500.000000 (ft/m)"}));
    // The interval word is 40000 µs, read back by the project's own reader.
    const auto bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 3600u);
    EXPECT_EQ(bytes[3216] * 256 + bytes[3217], 40000);
    Segy segy;
    capture([&] {
        segy.setFileName(path);
        EXPECT_TRUE(segy.checkHeader());
    });
    EXPECT_FLOAT_EQ(segy.m_sampleInterval, 40);
    EXPECT_EQ(bytes.size(), 3600u + 12u * (240u + 4u * 10u));

    // Step 70 does not fit the word: the CSV is written, the SEG-Y refused once, no files.
    const std::string refused = (dir / "r.sgy").string();
    r = capture([&] {
        m->exportCSV_ModelGrid("Slowness", (dir / "r.csv").string(), 5700, 3000, 70);
        m->exportSegy_ModelGrid("Slowness", refused, 5700, 3000, 70);
        m->exportSegy_Grid3D(g, "Slowness", refused, 5700, 3000, 70);
    });
    EXPECT_EQ(r.count("Bad sample interval 70.000000 ms for " + refused), 2);
    EXPECT_EQ(r.reports, 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "r.csv"));
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_FALSE(std::filesystem::exists(refused + "_gridcsv"));

    // Files that cannot be opened: one report each, nothing written.
    const std::string missing = (dir / "no" / "x.sgy").string();
    r = capture([&] {
        m->exportSegy_ModelGrid("Slowness", missing, 500, 320, 10);
        m->exportCSV_ModelGrid("Slowness", (dir / "no" / "x.csv").string(), 500, 320, 10);
    });
    EXPECT_EQ(r.reports, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    // No such array: nothing at all.
    r = capture([&] { m->exportCSV_ModelGrid("NoSuch", (dir / "n.csv").string(), 500, 320, 10); });
    EXPECT_EQ(r.reports, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "n.csv"));
}

// An export killed at any flush of its files (a kill -9, a power cut) leaves each of them as it
// stood or whole: the SEG-Y file and its corner file, and a CSV file, are never found short. A
// write that fails says which file and why, and leaves the earlier files.
TEST(AansExport, AnExportKilledOrFailedLeavesEachFileAsItStoodOrWhole)
{
    TempDir dir;
    auto m = exportModel(dir);
    struct Case {
        bool segy;
        std::vector<std::string> files;
    };
    const std::string sgy = (dir / "v.sgy").string(), csv = (dir / "v.csv").string();
    const Case cases[] = {{true, {sgy, sgy + "_gridcsv"}}, {false, {csv}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segy ? "SEG-Y" : "CSV");
        // The whole files of one export, then the earlier ones put back.
        AANS_Model::ExportRun run;
        capture([&] { EXPECT_TRUE(m->exportVolume(c.segy, nullptr, "Slowness", c.files[0], 500, 320, 20, run)); });
        std::vector<std::string> whole;
        for (const auto& f : c.files)
            whole.push_back(readFile(f));
        EXPECT_EQ(run.written, c.segy ? 12 : 12 * 10);
        EXPECT_EQ(run.rowsWritten.load(), 3);
        for (const auto& f : c.files)
            writeText(f, "the earlier file\n");
        long k = 1;
        for (; saveKilledAt(SaveKillAt::FileFlush, k, [&] {
                 AANS_Model::ExportRun killed;
                 if (!m->exportVolume(c.segy, nullptr, "Slowness", c.files[0], 500, 320, 20, killed))
                     std::_Exit(1);
             });
             ++k) {
            SCOPED_TRACE("killed after flush " + std::to_string(k));
            for (size_t i = 0; i < c.files.size(); ++i) {
                const std::string now = readFile(c.files[i]);
                ASSERT_TRUE(now == "the earlier file\n" || now == whole[i]) << c.files[i] << ": " << now.size();
            }
        }
        EXPECT_GT(k, 1);
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(readFile(c.files[i]), whole[i]);
        // What the killed runs left beside the files is theirs to clean up.
        capture([&] { RunLeftovers::removeDead(dir.str()); });
        const auto hidden = [&] {
            int n = 0;
            for (const auto& name : folderEntries(dir.str()))
                n += name.find(".tmp") != std::string::npos;
            return n;
        };
        EXPECT_EQ(hidden(), 0);

        // A flush that fails: nothing replaced, and why.
        for (const auto& f : c.files)
            writeText(f, "the earlier file\n");
        auto& files = QuandorFileSystem::singleton();
        files.m_replaceFlush = [](auto, int32_t) {
            errno = EIO;
            return -1;
        };
        AANS_Model::ExportRun failed;
        bool made = true;
        capture([&] { made = m->exportVolume(c.segy, nullptr, "Slowness", c.files[0], 500, 320, 20, failed); });
        files.m_replaceFlush = nullptr;
        EXPECT_FALSE(made);
        EXPECT_TRUE(failed.writeFailed);
        EXPECT_EQ(failed.failure, "cannot write " + c.files[0] + ": Input/output error");
        for (const auto& f : c.files)
            EXPECT_EQ(readFile(f), "the earlier file\n") << f;
        EXPECT_EQ(hidden(), 0);
    }
}

// The corner file names the volume it was written with, and still reads as a grid file: an export
// killed between putting its volume and its corner file in place leaves the new volume beside the
// earlier corner file, and the pair says so; killed after both, the pair is the new one.
TEST(AansExport, AVolumeAndACornerFileOfAnotherExportAreToldApart)
{
    TempDir dir;
    auto m = exportModel(dir);
    auto bins = binGrid(dir);
    const std::string sgy = (dir / "v.sgy").string();
    // The earlier pair: the model grid, 10 samples every 20.
    const auto exportEarlier = [&] {
        AANS_Model::ExportRun run;
        capture([&] { EXPECT_TRUE(m->exportVolume(true, nullptr, "Slowness", sgy, 500, 320, 20, run)); });
    };
    exportEarlier();
    EXPECT_EQ(cornerPairDifference(sgy), "");
    Grid3D read;
    capture([&] { EXPECT_TRUE(read.importCSV(sgy + "_gridcsv", true)); });
    EXPECT_EQ(std::vector<int32_t>({read.m_inlineMin, read.m_inlineMax, read.m_crosslineMin, read.m_crosslineMax}),
              std::vector<int32_t>({1000, 1002, 1000, 1003}));

    // Killed after the k-th rename of an export over the bins with 18 samples every 10.
    struct Case {
        long k;
        std::vector<std::string> differences; // empty: the pair belongs together
    };
    const Case cases[] = {
        {1, {"first inline 1000, the volume 10", "first crossline 1000, the volume 20", "samples 10, the volume 18",
             "spacing 20.0, the volume 10.0", "corner 1000,1000 is no trace"}},
        {2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("killed after rename " + std::to_string(c.k));
        exportEarlier();
        EXPECT_TRUE(saveKilledAt(SaveKillAt::FileRename, c.k, [&] {
            AANS_Model::ExportRun killed;
            if (!m->exportVolume(true, bins, "Slowness", sgy, 500, 320, 10, killed))
                std::_Exit(1);
        }));
        const std::string difference = cornerPairDifference(sgy);
        EXPECT_EQ(difference.empty(), c.differences.empty()) << difference;
        for (const auto& d : c.differences)
            EXPECT_NE(difference.find(d), std::string::npos) << difference;
    }
    // Past the last rename the export ends by itself.
    EXPECT_FALSE(saveKilledAt(SaveKillAt::FileRename, 3, [&] {
        AANS_Model::ExportRun whole;
        if (!m->exportVolume(true, bins, "Slowness", sgy, 500, 320, 10, whole))
            std::_Exit(1);
    }));
    EXPECT_EQ(cornerPairDifference(sgy), "");
}

// While an export writes its files, a second export of this program that would write one of them
// is refused at once, saying which, and writes nothing; once the first has ended it may go.
TEST(AansExport, ASecondExportOfAFileAnotherExportIsWritingIsRefused)
{
    TempDir dir;
    auto m = exportModel(dir);
    auto other = exportModel(dir);
    auto bins = binGrid(dir);
    const std::string sgy = (dir / "v.sgy").string();
    // The first export is held at the first flush of its files, once they are written.
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        bool held = false;
        bool released = false;
        bool secondEnded = false;
    };
    auto hold = std::make_shared<Hold>();
    auto& files = QuandorFileSystem::singleton();
    files.m_replaceFlush = [hold](auto, int32_t fd) {
        std::unique_lock<std::mutex> lock(hold->m);
        if (!hold->held) {
            hold->held = true;
            hold->cv.notify_all();
            hold->cv.wait_for(lock, std::chrono::seconds(120), [&] { return hold->released; });
        }
        return ::fsync(fd);
    };
    // Each refused, naming its file: the SEG-Y file, and a CSV file over the corner file.
    struct Second {
        bool segy;
        std::shared_ptr<Grid3D> bins;
        std::string file;
    };
    const Second seconds[] = {{true, bins, sgy}, {false, nullptr, sgy + "_gridcsv"}};
    AANS_Model::ExportRun secondRuns[2];
    bool secondMade[2] = {true, true};
    AANS_Model::ExportRun firstRun;
    bool firstMade = false;
    bool secondsEnded = false;
    capture([&] {
        std::thread first([&] { firstMade = m->exportVolume(true, nullptr, "Slowness", sgy, 500, 320, 20, firstRun); });
        {
            std::unique_lock<std::mutex> lock(hold->m);
            EXPECT_TRUE(hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->held; }));
        }
        // A second export that is not refused would wait behind the held one: it runs on a
        // thread of its own, and is given a minute to end.
        std::thread second([&] {
            for (int n = 0; n < 2; ++n)
                secondMade[n] = other->exportVolume(seconds[n].segy, seconds[n].bins, "Slowness", seconds[n].file, 500,
                                                    320, 10, secondRuns[n]);
            std::lock_guard<std::mutex> lock(hold->m);
            hold->secondEnded = true;
            hold->cv.notify_all();
        });
        {
            std::unique_lock<std::mutex> lock(hold->m);
            secondsEnded = hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->secondEnded; });
            hold->released = true;
            hold->cv.notify_all();
        }
        first.join();
        second.join();
    });
    files.m_replaceFlush = nullptr;
    EXPECT_TRUE(secondsEnded) << "the second exports waited for the first";
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(seconds[n].file);
        EXPECT_FALSE(secondMade[n]);
        EXPECT_FALSE(secondRuns[n].writeFailed);
        EXPECT_EQ(secondRuns[n].failure, "another export of this program is writing " + seconds[n].file);
    }
    EXPECT_TRUE(firstMade);
    EXPECT_EQ(cornerPairDifference(sgy), "");
    EXPECT_NE(readFile(sgy + "_gridcsv").find("# 12 traces, inlines 1000 to 1002, crosslines 1000 to 1003, 10 samples"),
              std::string::npos);

    // The first has ended: the export over the bins goes.
    AANS_Model::ExportRun after;
    capture([&] { EXPECT_TRUE(other->exportVolume(true, bins, "Slowness", sgy, 500, 320, 10, after)); });
    EXPECT_EQ(cornerPairDifference(sgy), "");
    EXPECT_NE(readFile(sgy + "_gridcsv").find("# 12 traces, inlines 10 to 12, crosslines 20 to 23, 18 samples"),
              std::string::npos);
}

// A volume put in place whose corner file cannot be (a folder stands at its name, or its folder
// turns read-only once the volume is renamed) is said as it is: the new volume is there and
// cannot be taken back, the corner file is as it was, and the export's words say both, naming the
// corner file and why, rather than "the files are as they were".
TEST(AansExport, AVolumePutInPlaceWithoutItsCornerFileIsSaidSo)
{
    TempDir dir;
    auto m = exportModel(dir);
    struct Case {
        const char* what;
        bool readOnly; // else a folder at the corner file's name
    };
    for (const Case& c : {Case{"a folder at the corner file's name", false}, Case{"a read-only folder", true}}) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = dir / (c.readOnly ? "ro" : "dir");
        const std::filesystem::path kept = folder / "kept";
        std::filesystem::create_directories(kept);
        const std::string sgy = (folder / "v.sgy").string();
        const std::string corner = sgy + "_gridcsv";
        writeText(sgy, "the earlier volume\n");
        std::unique_ptr<ReadOnlyMount> mount;
        if (c.readOnly) {
            // The corner file is a link into a folder that turns read-only once the volume is in place.
            writeText((kept / "corners.csv").string(), "the earlier corners\n");
            std::filesystem::create_symlink(kept / "corners.csv", corner);
            QuandorFileSystem::singleton().m_replaceRenamed = [&](const std::string& target) {
                if (target == sgy && !mount)
                    mount = std::make_unique<ReadOnlyMount>(kept.string());
            };
        } else {
            std::filesystem::create_directories(std::filesystem::path(corner) / "inside");
        }
        AANS_Model::ExportRun run;
        bool made = true;
        capture([&] { made = m->exportVolume(true, nullptr, "Slowness", sgy, 500, 320, 20, run); });
        QuandorFileSystem::singleton().m_replaceRenamed = nullptr;
        if (c.readOnly && !mount->ok()) {
            const std::string why = mount->why();
            mount.reset();
            GTEST_SKIP() << why;
        }
        mount.reset();
        EXPECT_FALSE(made);
        EXPECT_TRUE(run.writeFailed);
        EXPECT_EQ(run.replaced, (std::vector<bool>{true, false}));
        const std::string reason = c.readOnly ? "Read-only file system" : "Is a directory";
        EXPECT_EQ(run.failure, "cannot write " + corner + ": " + reason);
        EXPECT_EQ(VolumeExport::said(true, sgy, run),
                  "Wrote 12 traces to " + sgy + ", but not its corner file: cannot write " + corner + ": " + reason +
                      ". " + corner + " is as it was and does not describe " + sgy + ".");
        // The new volume, as segyio reads it: 12 traces of 10 samples.
        EXPECT_EQ(segyioTracesAndSamples(sgy), "12 10");
        if (c.readOnly) {
            EXPECT_EQ(readFile(corner), "the earlier corners\n");
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(corner) / "inside"));
        }
        // Nothing hidden is left beside the volume; a folder that turned read-only keeps the new
        // corner file's hidden name, which cannot be removed there, until a later clean-up.
        for (const auto& name : folderEntries(folder.string()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        if (!c.readOnly) {
            EXPECT_TRUE(folderEntries(kept.string()).empty());
        }
    }
}
