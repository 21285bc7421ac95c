// Coordinates and elevations written through a map with scalar words keep their fractions: each
// trace takes the finest of 1/100, 1/10 and 1 at which its words fit.

#include "Seismic/SegyExporter.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int kSamples = 8;
// A trace header of 240 bytes and four bytes per sample: 240 + 32 = 272.
constexpr size_t kRecord = 240 + 4 * kSamples;

// Words are big-endian. The cast to int16_t restores the sign, so FF 9C reads as -100, and at()
// throws on a file that is too short.
int32_t be16(const Bytes& b, size_t at) { return int16_t((b.at(at) << 8) | b.at(at + 1)); }
int32_t be32(const Bytes& b, size_t at)
{
    // The bytes are shifted as unsigned values, because a top byte of 0x80 or more would otherwise
    // be shifted into the sign bit of an int.
    return int32_t((uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3));
}

struct Slot {
    std::string table;
    std::string column;
};

// One trace per row of values, one value per slot (Float64 slots).
std::shared_ptr<Gather> makeGather(const std::vector<Slot>& slots, const std::vector<std::vector<double>>& rows)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = kSamples;
    std::vector<int32_t> index;
    // Indexes are collected in slot order, so index[s] belongs to value s of each row.
    for (const auto& s : slots)
        index.push_back(gather->m_dictionary->index(s.table, s.column, DataType::Float64));
    for (const auto& row : rows) {
        auto trace = gather->appendTrace();
        std::vector<float> samples(kSamples, 1.0f);
        trace->insertArray(samples.size(), samples.data(), true);
        for (size_t s = 0; s < slots.size(); ++s)
            trace->putHeader_Double(index[s], row.at(s));
    }
    return gather;
}

// The file read back through the reader with the map: one row of slot values per trace.
std::vector<std::vector<double>> readBack(const std::string& path, const std::shared_ptr<SegyDictionary>& map,
                                          const std::vector<Slot>& slots)
{
    auto segy = Segy::instance();
    segy->setFileName(path);
    EXPECT_TRUE(segy->fileOkay()) << segy->m_errorText;
    auto gather = Gather::instance();
    // Starts at trace 0 and asks for as many traces as the file holds. The returned count, not the
    // request, bounds the loop below.
    const int n = segy->sequentialEnsemble(gather, map, false, true, 0, segy->traceCount(), false);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < n; ++i) {
        rows.emplace_back();
        for (const auto& s : slots)
            rows.back().push_back(gather->getTrace(i, false)->getHeader_Double(
                gather->m_dictionary->index_if_exists(s.table, s.column)));
    }
    return rows;
}

} // namespace

TEST(SegyExporterScalars, DefaultMapKeepsCentimetres)
{
    TempDir dir;
    const std::string path = (dir / "scaled.sgy").string();
    auto map = defaultMap();
    const std::vector<Slot> slots = {{WG::Shot, WG::Easting},   {WG::Shot, WG::Northing},
                                     {WG::Shot, WG::Elevation}, {WG::Station, WG::Elevation},
                                     {WG::Scalar, WG::CoordinateScalar}};
    // The gather's own scalar slot (as read from another file) does not reach the file.
    const std::vector<std::vector<double>> rows = {{500123.45, 6001234.56, 100.37, -12.34, -1000},
                                                   {3e7, 6001234.56, 100.37, 0.05, -1000},
                                                   {-500123.45, -6001234.56, -100.37, 3276.8, -1000}};
    // The constructor writes the file headers, and the append adds the traces behind them.
    SegyExporter exporter(map, path, kSamples, 2.0f, {});
    exporter.appendEnsemble(makeGather(slots, rows));

    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 3600 + 3 * kRecord);
    const size_t t0 = 3600, t1 = 3600 + kRecord, t2 = 3600 + 2 * kRecord;
    // Offsets count from 0. A scalar of -100 means that the word is divided by 100 on reading, so
    // 500123.45 is stored as 50012345. Byte 70 holds the scalar for coordinates and byte 68 the
    // one for elevations.
    EXPECT_EQ(be16(file, t0 + 70), -100);
    EXPECT_EQ(be16(file, t0 + 68), -100);
    EXPECT_EQ(be32(file, t0 + 72), 50012345);
    EXPECT_EQ(be32(file, t0 + 76), 600123456);
    EXPECT_EQ(be32(file, t0 + 44), 10037);
    EXPECT_EQ(be32(file, t0 + 40), -1234);
    // 3e7 fits an int32 only at 1/10; the trace's other coordinate follows, its elevations do not.
    EXPECT_EQ(be16(file, t1 + 70), -10);
    EXPECT_EQ(be32(file, t1 + 72), 300000000);
    // 6001234.56 × 10 = 60012345.6, rounded to the nearest whole number.
    EXPECT_EQ(be32(file, t1 + 76), 60012346);
    EXPECT_EQ(be16(file, t1 + 68), -100);
    EXPECT_EQ(be32(file, t1 + 40), 5);
    EXPECT_EQ(be16(file, t2 + 70), -100);
    EXPECT_EQ(be32(file, t2 + 72), -50012345);

    // Leaves out the scalar slot, whose -1000 is not what the file holds.
    const std::vector<Slot> values(slots.begin(), slots.begin() + 4);
    const auto back = readBack(path, map, values);
    ASSERT_EQ(back.size(), rows.size());
    // The tolerance is half a step of the scale used: 0.005 at 1/100 and 0.05 at 1/10. The looser
    // one is needed for the northing of the second row, which comes back as 6001234.6.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t s = 0; s < values.size(); ++s)
            EXPECT_NEAR(back[i][s], rows[i][s], i == 1 && s == 1 ? 0.05 : 0.005) << i << " " << values[s].column;

    // segyio reads the words and the scalars as the standard has them.
    const std::string script = R"(
import sys, segyio
F = segyio.TraceField
def scaled(v, s):
    return v * s if s > 0 else (v / -s if s < 0 else v)
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    for h in f.header:
        c, e = h[F.SourceGroupScalar], h[F.ElevationScalar]
        print(repr(scaled(h[F.SourceX], c)), repr(scaled(h[F.SourceY], c)),
              repr(scaled(h[F.SourceSurfaceElevation], e)), repr(scaled(h[F.ReceiverGroupElevation], e)))
)";
    // Starts at -1 so that a program that never ran is not taken for a success.
    int status = -1;
    std::istringstream out(runProgram({"/usr/bin/python3", "-c", script, path}, &status));
    ASSERT_EQ(status, 0);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t s = 0; s < 4; ++s) {
            double v = 0;
            // Fatal, since after a missing number the later values could no longer be matched to
            // their slots. The script prints them in slot order.
            ASSERT_TRUE(out >> v) << i << " " << s;
            EXPECT_NEAR(v, rows[i][s], i == 1 && s == 1 ? 0.05 : 0.005) << i << " " << s;
        }
}

TEST(SegyExporterScalars, ValuesThatFitAtNoScaleAreClampedAndReportedOnce)
{
    TempDir dir;
    const std::string path = (dir / "clamped.sgy").string();
    SegyExporter exporter(defaultMap(), path, kSamples, 2.0f, {});
    const std::vector<Slot> slots = {{WG::Shot, WG::Easting}, {WG::Shot, WG::Northing}};
    // One capture spans both appends, so the count also proves that the second gather does not
    // report again.
    const auto c = capture([&] {
        exporter.appendEnsemble(makeGather(slots, {{3e9, 12.34}, {-5e9, 1.5}}));
        exporter.appendEnsemble(makeGather(slots, {{3e9, 12.34}}));
    });
    EXPECT_EQ(c.reports, 1);
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 3600 + 3 * kRecord);
    // 3e9 is above 2147483647 even unscaled, so the trace falls back to scale 1. Its northing
    // shares that scale and loses its fraction: 12.34 becomes 12.
    EXPECT_EQ(be16(file, 3600 + 70), 1);
    EXPECT_EQ(be32(file, 3600 + 72), 2147483647);
    EXPECT_EQ(be32(file, 3600 + 76), 12);
    // Written as a difference because 2147483648 does not fit an int, so its negative would not be
    // an int literal.
    EXPECT_EQ(be32(file, 3600 + kRecord + 72), -2147483647 - 1);
    EXPECT_EQ(be32(file, 3600 + kRecord + 76), 2);
}

TEST(SegyExporterScalars, EveryWordOfTheScaleFitsItsOwnWidth)
{
    TempDir dir;
    // A map of its own, with the scalar word at byte 200 and 32 bits wide, shows that place and
    // width come from the map.
    auto map = SegyDictionary::instance();
    map->add(WG::Scalar, WG::CoordinateScalar, 200, DataType::Int32, DataType::Int32, 0, SegyTraceHeaderOperations::None);
    map->add("Trace", "Short", 204, DataType::Int16, DataType::Float64, 0, SegyTraceHeaderOperations::Coordinate);
    map->add("Trace", "Real", 208, DataType::FloatIEEE, DataType::Float64, 0, SegyTraceHeaderOperations::Coordinate);
    map->add("Trace", "Plain", 212, DataType::Int32, DataType::Float64, 0, SegyTraceHeaderOperations::None);
    const std::vector<Slot> slots = {{"Trace", "Short"}, {"Trace", "Real"}, {"Trace", "Plain"}};
    // 123.45 fits an int16 at 1/100, 400.5 only at 1/10, 5000.4 only at 1.
    const std::vector<std::vector<double>> rows = {{123.45, 0.125, 7.4}, {400.5, 0.125, 7.6}, {5000.4, 0.125, 7}};
    const std::string path = (dir / "widths.sgy").string();
    SegyExporter exporter(map, path, kSamples, 2.0f, {});
    exporter.appendEnsemble(makeGather(slots, rows));

    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 3600 + 3 * kRecord);
    const int32_t scalars[] = {-100, -10, 1};
    // The limit for a 16-bit word is 32767: 400.5 × 100 = 40050 is too large but 4005 fits, and
    // 5000.4 × 10 = 50004 is too large, which leaves 5000.
    const int32_t shorts[] = {12345, 4005, 5000};
    const int32_t plain[] = {7, 8, 7};
    for (size_t i = 0; i < 3; ++i) {
        const size_t t = 3600 + i * kRecord;
        EXPECT_EQ(be32(file, t + 200), scalars[i]) << i;
        EXPECT_EQ(be16(file, t + 204), shorts[i]) << i;
        EXPECT_EQ(be32(file, t + 212), plain[i]) << i; // no conversion, no scale
    }
    const auto back = readBack(path, map, slots);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // At scale 1 the third value comes back as 5000 instead of 5000.4, hence the tolerance of
        // 0.5.
        EXPECT_NEAR(back[i][0], rows[i][0], i == 2 ? 0.5 : 0.005) << i;
        // A floating-point word keeps its fraction at each of the three scales, so the same narrow
        // tolerance holds for all rows.
        EXPECT_NEAR(back[i][1], 0.125, 1e-6) << i;
    }
}
