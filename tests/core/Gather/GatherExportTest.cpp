/*
 * Checks the gather exports: NumPy files in raw, 2-D and 3-D form and the Basic1 binary.
 * exportGather builds traces whose header values can be computed from the trace number, and the
 * files are read back either by NumPy in a child process or at fixed byte offsets. The 2-D, 3-D
 * and Basic1 exports sort the traces by station line and point, and the tests use the counter to
 * tell which trace ended up where. In the 2-D and Basic1 tests the expected samples are taken from
 * the gather after the export, since it is changed in place.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/numpy.h"
#include "FileContents.h"
#include "GatherFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// What numpy.load makes of the file: dtype, shape and the values asked for by the expression.
std::string numpyLoad(const std::string& path, const std::string& expression = "''")
{
    // The path goes in as an argument, so it needs no quoting, while the expression is pasted into
    // the script and must be valid Python. The default prints an empty string, which leaves the
    // space before the newline in the expected texts.
    const std::string script = "import sys, numpy\n"
                               "a = numpy.load(sys.argv[1])\n"
                               "print(a.dtype, a.shape, " +
                               expression + ")\n";
    // Starts at -1, so a run that never sets the status fails the check below.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Copies the bytes because a position in the buffer need not be aligned for a float.
float floatAt(const Bytes& bytes, size_t position)
{
    float v;
    std::memcpy(&v, bytes.data() + position, 4);
    return v;
}

int32_t int32At(const Bytes& bytes, size_t position)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + position, 4);
    return v;
}

// count traces of n samples on station lines and points given per trace, with counters,
// picks, offsets and "Pick_Back3"; samples differ from trace to trace.
std::shared_ptr<Gather> exportGather(const std::vector<std::pair<int, int>>& linePoints, int n, float dt = 2,
                                     bool counters = true)
{
    std::vector<std::vector<double>> rows;
    // The values must stand in the order of the header list below: line, point, pick 8, offset
    // 10·i, back pick 3, station easting 500 + i, shot easting 200, quality 7.
    for (size_t i = 0; i < linePoints.size(); ++i)
        rows.push_back({double(linePoints[i].first), double(linePoints[i].second), 8, 10.0 * double(i), 3,
                        500 + double(i), 200, 7});
    auto g = headerGather({{"Station", "LineNumber"}, {"Station", "PointNumber"}, {"Trace", "Pick_User"},
                           {"Trace", "Offset"}, {"Trace", "Pick_Back3"}, {"Station", "Easting"},
                           {"Shot", "Easting"}, {"Trace", "Quality"}},
                          rows);
    // Counters run from 1 in the order given, so they still name a trace after an export has
    // sorted the gather. Without them the column does not exist at all.
    if (counters) {
        const int32_t counter = g->m_dictionary->index("Trace", "Counter", DataType::Int64);
        for (size_t i = 0; i < linePoints.size(); ++i)
            g->getTrace(int(i), false)->putHeader_Int64(counter, int64_t(i) + 1);
    }
    for (int i = 0; i < g->traceCount(); ++i) {
        std::vector<float> s;
        // The mean near 2 and the amplitude growing with i make sure that normalised samples
        // differ from the input.
        for (int k = 0; k < n; ++k)
            s.push_back(std::sin(0.05f * float(k) + float(i)) * float(i + 1) + 2);
        auto t = g->getTrace(i, false);
        setSamples(t, s);
        t->m_sampleInterval = dt;
    }
    return g;
}

// Lines alternate 2, 1, 2, 1 while points fall from count to 1. For ten traces the first is (2,
// 10) and the last (1, 1), so an export that did not sort would be noticed.
std::vector<std::pair<int, int>> descendingPoints(int count)
{
    std::vector<std::pair<int, int>> lp;
    for (int i = 0; i < count; ++i)
        lp.emplace_back(2 - (i % 2), count - i);
    return lp;
}

} // namespace

TEST(GatherExport, RawNumpy)
{
    TempDir dir;
    auto g = Gather::instance();
    const int32_t pol = g->m_dictionary->index("Shot", "Polarity", DataType::Int32);
    g->insertTrace(traceOf(std::vector<float>(500, 1.5f)));
    g->insertTrace(traceOf(std::vector<float>(300, -2.0f)));
    // The raw export ignores polarity: the file below still holds -2.0 for this trace. The row is
    // as long as the longest trace, with zeros after sample 299.
    g->getTrace(1, false)->putHeader_Int32(pol, -1);
    const std::string path = (dir / "raw.npy").string();
    Tools_Gather::export_numpy(g, path);
    EXPECT_EQ(numpyLoad(path, "a[0,499], a[1,299], a[1,300], a[1,499]"), "float32 (2, 500) 1.5 -2.0 0.0 0.0\n");
    // The raw export must leave the gather's own samples as they were.
    EXPECT_EQ(g->getTrace(0, false)->m_samples->m_data[0], 1.5f);

    const std::string empty = (dir / "empty.npy").string();
    // An empty gather still gives a valid file of shape (0, 0); the 2-D export writes none in that
    // case.
    Tools_Gather::export_numpy(Gather::instance(), empty);
    EXPECT_EQ(numpyLoad(empty), "float32 (0, 0) \n");

    // The directory does not exist, so opening fails: one report and nothing left behind.
    const std::string bad = (dir / "missing" / "x.npy").string();
    EXPECT_EQ(capture([&] { Tools_Gather::export_numpy(g, bad); }).reports, 1);
    EXPECT_FALSE(std::filesystem::exists(bad));

    // The writer itself: a 1-D shape keeps NumPy's trailing comma.
    const float values[] = {1, 2, 3};
    ASSERT_TRUE(numpy::npy_save((dir / "one.npy").string(), values, {3}, "w"));
    EXPECT_EQ(numpyLoad((dir / "one.npy").string(), "list(a)"), "float32 (3,) [1.0, 2.0, 3.0]\n");
    // Mode "a" is refused with false and one report.
    EXPECT_EQ(capture([&] { EXPECT_FALSE(numpy::npy_save((dir / "a.npy").string(), values, {3}, "a")); }).reports, 1);
}

TEST(GatherExport, Numpy2D)
{
    TempDir dir;
    auto g = exportGather(descendingPoints(120), 501);
    const int32_t counter = g->m_dictionary->index_if_exists("Trace", "Counter");
    // Too large for a float, which holds whole numbers exactly only up to 2^24 = 16777216. The
    // export therefore splits it into 12345 and 6789.
    g->getTrace(7, false)->putHeader_Int64(counter, 123456789);
    const std::string path = (dir / "two.npy").string();
    EXPECT_EQ(capture([&] { Tools_Gather::exportNumpy_2D(g, path, 1); }).reports, 0);
    const Bytes bytes = readBytes(path);
    // A row is 5 header values and 501 samples, 506 floats; the 80 bytes in front are the file
    // header.
    ASSERT_EQ(bytes.size(), 80u + 120u * 506u * 4u);
    // Magic, format version 1.0 and the header text length 0x46 = 70, low byte first; 10 + 70
    // gives the 80 bytes.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), (Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0x46, 0}));
    const std::string text = "{'descr': '<f4', 'fortran_order': False, 'shape': (120, 506), }";
    // The text is filled with spaces up to a closing newline, so that it takes exactly the 70
    // bytes announced.
    EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 80), text + std::string(70 - text.size() - 1, ' ') + "\n");
    EXPECT_EQ(numpyLoad(path), "float32 (120, 506) \n");

    // Sorted by station line and point; each record as its trace now holds it.
    const int32_t line = g->m_dictionary->index_if_exists("Station", "LineNumber");
    const int32_t point = g->m_dictionary->index_if_exists("Station", "PointNumber");
    for (int i = 0; i < 120; ++i) {
        auto t = g->getTrace(i, false);
        if (i > 0) {
            auto p = g->getTrace(i - 1, false);
            // Line first, then point. The comparison is strict, as no two traces here share both.
            const auto key = std::pair(t->getHeader_Int64(line), t->getHeader_Int64(point));
            EXPECT_LT(std::pair(p->getHeader_Int64(line), p->getHeader_Int64(point)), key);
        }
        // Rows are 506 · 4 = 2024 bytes apart, so row 1 starts at byte 2104.
        const size_t at = 80 + size_t(i) * 506 * 4;
        const int64_t c = t->getHeader_Int64(counter);
        EXPECT_EQ(floatAt(bytes, at), float(c / 10000));
        EXPECT_EQ(floatAt(bytes, at + 4), float(c % 10000));
        // The pick of 8 divided by the sample interval of 2.
        EXPECT_EQ(floatAt(bytes, at + 8), 4.0f);
        EXPECT_EQ(floatAt(bytes, at + 12), float(t->getHeader_Double(g->m_dictionary->index_if_exists("Trace", "Offset"))));
        EXPECT_EQ(floatAt(bytes, at + 16), 3.0f);
        double sum = 0, squares = 0;
        for (int k = 0; k < 501; ++k) {
            const float v = t->m_samples->m_data[k];
            ASSERT_EQ(floatAt(bytes, at + 20 + 4 * size_t(k)), v);
            sum += v;
        }
        // Needs the finished sum, hence the second loop. Dividing by 500, one less than the count,
        // matches the deviation that the export scales to 1.
        for (int k = 0; k < 501; ++k)
            squares += std::pow(t->m_samples->m_data[k] - sum / 501, 2);
        EXPECT_NEAR(sum / 501, 0, 1e-5);
        EXPECT_NEAR(std::sqrt(squares / 500), 1, 1e-5);
        // The sort has moved this trace away from index 7, so it is found by its counter.
        if (c == 123456789) {
            EXPECT_EQ(numpyLoad(path, "a[" + std::to_string(i) + ",0], a[" + std::to_string(i) + ",1]"),
                      "float32 (120, 506) 12345.0 6789.0\n");
        }
    }

    const std::string halfPath = (dir / "half.npy").string();
    // With 2 every second sample is kept: 501 / 2 = 250, and 5 header values make 255.
    Tools_Gather::exportNumpy_2D(exportGather(descendingPoints(120), 501), halfPath, 2);
    EXPECT_EQ(numpyLoad(halfPath), "float32 (120, 255) \n");

    // Without counters: 0 and −9999, each check reported once for the whole export.
    auto noCounter = exportGather(descendingPoints(12), 20, 2, false);
    std::shared_ptr<Buffer> buffer;
    // A counter of -9999 splits into -9999 / 10000 = 0 and a remainder of -9999, because C++
    // division truncates toward zero. The first part passes its check, so only the counter and the
    // second part are reported.
    const auto c = capture([&] { buffer = Tools_Gather::exportNumpy_2D(noCounter, 0); });
    EXPECT_EQ(c.messages(), (std::vector<std::string>{"counter >= 0", "chunk2 >= 0"}));
    ASSERT_TRUE(buffer);
    const Bytes record(buffer->m_array, buffer->m_array + buffer->length());
    // The header length varies with the shape text, so it is asked for and not written as a
    // number.
    const size_t data = numpy::npy_header("<f4", {12, 25}).size();
    ASSERT_EQ(record.size(), data + 12 * 25 * 4);
    EXPECT_EQ(floatAt(record, data), 0.0f);
    EXPECT_EQ(floatAt(record, data + 4), -9999.0f);

    const std::string none = (dir / "none.npy").string();
    EXPECT_FALSE(Tools_Gather::exportNumpy_2D(Gather::instance(), 1));
    Tools_Gather::exportNumpy_2D(Gather::instance(), none, 1);
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(GatherExport, Numpy3D)
{
    TempDir dir;
    const std::string path = (dir / "three.npy").string();
    // Nine traces are too few: no file appears.
    Tools_Gather::exportNumpy_3D(exportGather(descendingPoints(9), 20), path);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Line 1 points 1–6 and line 2 points 1–5, given out of order.
    std::vector<std::pair<int, int>> lp;
    for (int p = 5; p >= 1; --p)
        lp.emplace_back(2, p);
    for (int p = 6; p >= 1; --p)
        lp.emplace_back(1, p);
    auto g = exportGather(lp, 20, 2);
    Tools_Gather::exportNumpy_3D(g, path);
    // Cell (line, point) holds the counter of the trace given that line and point.
    std::string expected = "float32 (2, 6, 26) [";
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c) {
            // Stays -1 for a cell without a trace. Cell (1, 1) expects 11, cell (1, 6) expects 6
            // and cell (2, 6) expects -1.
            float counter = -1;
            for (size_t i = 0; i < lp.size(); ++i)
                if (lp[i] == std::pair(r + 1, c + 1))
                    counter = float(i + 1);
            expected += (r + c > 0 ? ", " : "") + std::to_string(int(counter)) + ".0";
        }
    EXPECT_EQ(numpyLoad(path, "[float(x) for x in a[:,:,0].flatten()]"), expected + "]\n");
    // The empty cell: counter -1, then -9999 / 2 = -4999.5, the absent value divided by the
    // interval like a real pick, and zeros for the rest.
    EXPECT_EQ(numpyLoad(path, "list(a[1,5,:8])"), "float32 (2, 6, 26) [-1.0, -4999.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]\n");
    // Station easting less the first sorted trace's shot easting; normalised samples.
    EXPECT_EQ(numpyLoad(path, "a[0,0,3], round(float(a[0,0,6:].mean()), 4) + 0.0, round(float(a[0,0,6:].std(ddof=1)), 4)"),
              "float32 (2, 6, 26) " + std::to_string(500 + 10 - 200) + ".0 0.0 1.0\n");

    // Point numbers that begin with their line number.
    std::vector<std::pair<int, int>> pts{{12, 12045}, {12, 3045}, {7, 7}};
    // Seven more traces bring the gather to ten, enough for the export to run.
    for (int i = 0; i < 7; ++i)
        pts.emplace_back(7, 8 + i);
    auto p = exportGather(pts, 20);
    Tools_Gather::exportNumpy_3D(p, path);
    const auto points = column(*p, "Station", "PointNumber");
    EXPECT_NE(std::find(points.begin(), points.end(), 45.0), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), 3045.0), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), 7.0), points.end());
}

TEST(GatherExport, Basic1)
{
    TempDir dir;
    const std::string path = (dir / "basic.bin").string();
    // Nine traces write nothing while the ten below do, which pins the minimum. Checking a file
    // that does not exist gives false.
    Tools_Gather::exportBinary_Basic1(exportGather(descendingPoints(9), 50), path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(Tools_Gather::checkBinary_Basic1(path));

    auto g = exportGather(descendingPoints(10), 50);
    const int32_t counter = g->m_dictionary->index_if_exists("Trace", "Counter");
    // Needs more than 32 bits; the file keeps the low 32, which are 5.
    g->getTrace(0, false)->putHeader_Int64(counter, (int64_t(1) << 32) + 5);
    Tools_Gather::exportBinary_Basic1(g, path);
    const Bytes bytes = readBytes(path);
    // 100 bytes of file header and ten records of 40 + 50 · 4 = 240 bytes.
    ASSERT_EQ(bytes.size(), 2500u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{0x9e, 0x0a, 0, 0, 0x0a, 0, 0, 0, 0x32, 0, 0, 0}));
    EXPECT_EQ(floatAt(bytes, 12), 2.0f);
    // In order: the file header size, the trace header size, the bytes of samples and the bytes of
    // a whole record.
    EXPECT_EQ((std::vector<int32_t>{int32At(bytes, 16), int32At(bytes, 20), int32At(bytes, 24), int32At(bytes, 28)}),
              (std::vector<int32_t>{100, 40, 200, 240}));
    for (size_t k = 32; k < 100; ++k)
        ASSERT_EQ(bytes[k], 0) << k;
    // Record 0 is the trace sorted first: line 1, point 1, the last trace given (counter 10).
    EXPECT_EQ(int32At(bytes, 100), 2718314);
    // The pick stays 8 here, not divided by the interval as in the 2-D export. The offset of 90 is
    // that of the tenth trace given.
    EXPECT_EQ(floatAt(bytes, 104), 8.0f);
    EXPECT_EQ(floatAt(bytes, 108), 90.0f);
    EXPECT_EQ(int32At(bytes, 112), 10);
    EXPECT_EQ((std::vector<int32_t>{int32At(bytes, 116), int32At(bytes, 120), int32At(bytes, 124)}),
              (std::vector<int32_t>{1, 1, 7}));
    // Byte 140 is the end of the first trace header, 100 + 40, where the samples begin.
    EXPECT_EQ(floatAt(bytes, 140), g->getTrace(0, false)->m_samples->m_data[0]);
    // The counter past 32 bits, of the trace sorted last (line 2, point 10).
    EXPECT_EQ(int32At(bytes, 100 + 9 * 240 + 12), 5);
    EXPECT_TRUE(Tools_Gather::checkBinary_Basic1(path));

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each case changes a fresh copy of the good file, so damage does not add up, and the printed
    // line has to name both the fault and the file.
    auto damaged = [&](const std::function<void(Bytes&)>& change, const std::string& line) {
        Bytes copy = bytes;
        change(copy);
        const std::string changed = (dir / "changed.bin").string();
        writeBytes(changed, copy);
        bool ok = true;
        const auto c = capture([&] { ok = Tools_Gather::checkBinary_Basic1(changed); });
        EXPECT_FALSE(ok) << line;
        EXPECT_TRUE(c.printed("Tools_Gather::checkBinary_Basic1 " + line + " " + changed)) << c.out;
    };
    auto poke32 = [](Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto pokeF = [](Bytes& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    damaged([](Bytes& b) { b[0] ^= 1; }, "bad file magic");
    // Sample 2 of record 3: 40 skips the trace header and 8 skips two floats.
    damaged([&](Bytes& b) { pokeF(b, 100 + 3 * 240 + 40 + 8, nan); }, "std::isnan");
    damaged([&](Bytes& b) { pokeF(b, 100 + 40, inf); }, "std::isinf");
    // Record 9 starts at byte 2260 and keeps only 140 of its 240 bytes; a record cut short is
    // reported as a bad trace magic.
    damaged([](Bytes& b) { b.resize(2400); }, "bad trace magic");
    damaged([&](Bytes& b) { poke32(b, 28, 0); }, "bad file header");
    damaged([&](Bytes& b) { poke32(b, 16, -4); }, "bad file header");
    damaged([&](Bytes& b) { poke32(b, 8, -1); }, "bad file header");
    // The header itself is accepted, and the check stops when the records run out after the tenth,
    // long before the count is reached.
    damaged([&](Bytes& b) { poke32(b, 4, 2147483647); }, "bad trace magic");
    // No samples and no trace header: records of 0 bytes cannot hold their magic.
    damaged([&](Bytes& b) {
        poke32(b, 8, 0);
        poke32(b, 20, 0);
        poke32(b, 28, 0);
    }, "bad file header");
}
