/*
 * Checks point-in-polygon tests, vertex access, binary records, binary and CSV files for polygons,
 * and records and geometry for line segments. Small helpers build polygons from point lists, read
 * them back for whole-list comparison, and assemble file images byte by byte, so expected formats
 * are spelled out independently of the writers under test. Calls that may print or report run
 * inside a capture lambda, and the reports and output are checked once it returns. Record tests
 * share one pattern: write to a buffer, set its position back to 0, then construct from it.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

using Points = std::vector<std::pair<double, double>>;

Polygon polygonOf(const Points& points)
{
    Polygon p;
    for (const auto& [x, y] : points)
        p.add(x, y);
    return p;
}

// Goes through the public accessors in index order, so comparing the result with a point list
// checks count, order and exact coordinates at once.
Points verticesOf(Polygon& p)
{
    Points points;
    for (int32_t i = 0; i < p.size(); ++i)
        points.emplace_back(p.x(i), p.y(i));
    return points;
}

// No range check here: from + count must stay within the bytes already written to the buffer.
std::vector<unsigned char> bytesOf(const Buffer& buffer, uint64_t from, uint64_t count)
{
    return std::vector<unsigned char>(buffer.m_array + from, buffer.m_array + from + count);
}

// Appends a value's bytes, little-endian or reversed.
template <class T> void appendValue(std::vector<unsigned char>& out, T v, bool bigEndian)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    // The copied bytes are in host order, so reversing them yields big-endian only on a
    // little-endian host.
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Builds a 12-byte header (magic, the value 7, count) followed by an x, y pair of doubles per
// point. The count is passed separately from the points, so a header can disagree with the data
// behind it. Four points give 12 + 4 * 16 = 76 bytes.
std::vector<unsigned char> brenlowFile(int32_t magic, int32_t count, const Points& points,
                                       bool bigEndian)
{
    std::vector<unsigned char> out;
    appendValue<int32_t>(out, magic, bigEndian);
    appendValue<int32_t>(out, 7, bigEndian);
    appendValue<int32_t>(out, count, bigEndian);
    for (const auto& [x, y] : points) {
        appendValue<double>(out, x, bigEndian);
        appendValue<double>(out, y, bigEndian);
    }
    return out;
}

const Points kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Points kDiamond = {{2, 0}, {4, 2}, {2, 4}, {0, 2}};
// Each coordinate is exact in binary and needs at most three decimals, so both the binary and the
// six-decimal CSV round trips can be compared with plain equality.
const Points kFour = {{1.5, -2.25}, {100.125, 3}, {50, 80.5}, {-10, 40}};

} // namespace

// ---- Point in polygon -------------------------------------------------------------------------

TEST(Polygon, Contains)
{
    struct Case {
        const char* what;
        Points polygon;
        double x, y;
        bool inside;
    };
    // Points on an edge are not uniformly inside: the bottom and right edges of the square count
    // as outside, while a point equal to a vertex counts as inside. The rays through a vertex
    // matter because (1, 2) in the diamond shares its y with the vertices (0, 2) and (4, 2), and a
    // crossing counted twice or missed would flip the answer.
    const std::vector<Case> cases = {
        {"square centre", kSquare, 0.5, 0.5, true},
        {"square corner by the vertex snap", kSquare, 1, 1, true},
        {"square bottom edge", kSquare, 0.5, 0, false},
        {"square right edge", kSquare, 1, 0.5, false},
        {"just below the top edge", kSquare, 0.5, 0.999999, true},
        {"outside the extent", kSquare, 1.5, 0.5, false},
        {"diamond: ray through a vertex", kDiamond, 1, 2, true},
        {"diamond: inside the box, outside the outline", kDiamond, 0.5, 0.5, false},
        {"diamond: right of centre", kDiamond, 3.5, 2, true},
        {"two vertices", {{0, 0}, {10, 10}}, 5, 5, false},
        {"concave: notch", {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, 5, 8, false},
        {"concave: body", {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, 5, 3, true},
        {"concave: ray through the notch vertex", {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, 2, 5, true},
    };
    for (const Case& c : cases) {
        Polygon p = polygonOf(c.polygon);
        EXPECT_EQ(p.contains(c.x, c.y), c.inside) << c.what;
        // Asking twice (cached arrays) answers the same.
        EXPECT_EQ(p.contains(c.x, c.y), c.inside) << c.what;
    }
}

TEST(Polygon, AddRebuildsTheExtentAndClearEmpties)
{
    Polygon p = polygonOf({{0, 0}, {1, 0}, {1, 1}});
    // Asking before the add matters: y = 1.5 lies above the triangle's top at 1, and an extent
    // kept from this call would still reject the point afterwards. With (0, 2) added, the upper
    // edge is at y = 1.75 for x = 0.25, so the same point is now inside.
    EXPECT_FALSE(p.contains(0.25, 1.5));
    p.add(0, 2);
    EXPECT_TRUE(p.contains(0.25, 1.5));
    EXPECT_EQ(p.size(), 4);
    p.clear();
    EXPECT_EQ(p.size(), 0);
    EXPECT_FALSE(p.contains(0.5, 0.5));
}

TEST(Polygon, VertexAccessOutOfRange)
{
    Polygon p = polygonOf({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(p.x(1), 3);
    EXPECT_EQ(p.y(2), 6);
    // Start values other than zero show that the 0.0 checked below was really returned by the bad
    // accesses.
    double x = 1, y = 1;
    // One index is past the end and one is negative; each gives its own report and the call still
    // returns.
    const Captured o = capture([&] {
        x = p.x(5);
        y = p.y(-1);
    });
    EXPECT_EQ(o.reports, 2);
    EXPECT_TRUE(o.has("Bad n"));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

// ---- Records ----------------------------------------------------------------------------------

TEST(Polygon, RecordLayoutAndRoundTrip)
{
    Polygon p = polygonOf({{1.5, -2}, {3, 4}});
    auto buffer = Buffer::instance(0);
    p.serialize(buffer);
    // 12 header bytes plus two vertices of 16 bytes each.
    ASSERT_EQ(buffer->m_position, 12u + 32u);
    // Little-endian fields: 0x0034b20f is 3453455, 0x000003e8 is 1000, then the vertex count 2.
    const std::vector<unsigned char> head = {0x0f, 0xb2, 0x34, 0x00, 0xe8, 0x03, 0x00, 0x00,
                                             0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesOf(*buffer, 0, 12), head);
    double first = 0;
    std::memcpy(&first, buffer->m_array + 12, 8);
    EXPECT_EQ(first, 1.5);
    double last = 0;
    // Offset 36 is 12 + 3 * 8, the y of the second vertex.
    std::memcpy(&last, buffer->m_array + 36, 8);
    EXPECT_EQ(last, 4.0);

    Polygon four = polygonOf(kFour);
    auto b2 = Buffer::instance(0);
    four.serialize(b2);
    // Writing leaves the position at the end of the record, so it must go back to 0 before the
    // same buffer is read.
    b2->m_position = 0;
    Polygon back(b2);
    EXPECT_EQ(verticesOf(back), kFour);
    EXPECT_EQ(b2->m_position, 12u + 64u);

    // Null buffers: nothing written, an empty polygon read.
    four.serialize(nullptr);
    Polygon none(std::shared_ptr<Buffer>{});
    EXPECT_EQ(none.size(), 0);
}

TEST(Polygon, BadRecordsLeaveItEmpty)
{
    struct Case {
        const char* what;
        int32_t magic, version, count;
        int vertices;
        std::string message;
    };
    // Each row breaks one header field and keeps the others valid, so the expected message can
    // only come from that field. The huge count has two real vertices behind it, which shows that
    // the count is checked against the data present and not just for its sign.
    const std::vector<Case> cases = {
        {"bad magic", 3453456, 1000, 1, 1, "Bad magic"},
        {"bad version", 3453455, 1001, 1, 1, "Bad version"},
        {"count past the end", 3453455, 1000, 1000000000, 2, "bad length"},
        {"negative count", 3453455, 1000, -1, 0, "bad length"},
    };
    for (const Case& c : cases) {
        auto buffer = Buffer::instance(0);
        buffer->putInt32(c.magic);
        buffer->putInt32(c.version);
        buffer->putInt32(c.count);
        for (int i = 0; i < c.vertices; ++i) {
            buffer->putDouble(1.0);
            buffer->putDouble(2.0);
        }
        buffer->m_position = 0;
        // Taken before reading, to show that a rejected count does not make the buffer grow.
        const uint64_t length = buffer->length();
        std::unique_ptr<Polygon> p;
        // Built through a pointer so that construction happens inside the capture while the
        // polygon outlives it.
        const Captured o = capture([&] { p = std::make_unique<Polygon>(buffer); });
        EXPECT_EQ(o.reports, 1) << c.what;
        EXPECT_TRUE(o.has(c.message)) << c.what;
        EXPECT_EQ(p->size(), 0) << c.what;
        EXPECT_EQ(buffer->length(), length) << c.what;
    }
}

// ---- Files ------------------------------------------------------------------------------------

TEST(Polygon, BrenlowFiles)
{
    QuandorTest::TempDir dir;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        Points expected;
    };
    std::vector<unsigned char> truncated = brenlowFile(941854, 4, kFour, false);
    // Drops the last y: 68 of 76 bytes remain, so the header is whole but the fourth vertex is
    // not.
    truncated.resize(truncated.size() - 8);
    std::vector<unsigned char> shortFile = brenlowFile(941854, 4, kFour, false);
    // One byte less than the 12-byte header.
    shortFile.resize(11);
    // Both byte orders must give the same vertices. The files with counts 1 and 201 hold exactly
    // that many points, so they are refused for the count itself and not for a wrong length.
    const std::vector<Case> cases = {
        {"little-endian", brenlowFile(941854, 4, kFour, false), kFour},
        {"big-endian", brenlowFile(941854, 4, kFour, true), kFour},
        {"count 1", brenlowFile(941854, 1, {{1, 2}}, false), {}},
        {"count 201", brenlowFile(941854, 201, Points(201, {1.0, 2.0}), true), {}},
        {"count 2", brenlowFile(941854, 2, {{1, 2}, {3, 4}}, true), {{1, 2}, {3, 4}}},
        {"other magic", brenlowFile(941855, 4, kFour, false), {}},
        {"11 bytes", shortFile, {}},
        {"cut short", truncated, {}},
        {"empty", {}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = (dir / ("poly" + std::to_string(i) + ".bin")).string();
        writeBytes(path, cases[i].bytes);
        // The old vertex (9, 9) must be gone after each read, including a failed one.
        Polygon p = polygonOf({{9, 9}});
        const Captured o = capture([&] { p.read_brenlow_file(path); });
        // A refused file is not an error report; the caller sees it only as an empty polygon.
        EXPECT_EQ(o.reports, 0) << cases[i].what;
        EXPECT_EQ(verticesOf(p), cases[i].expected) << cases[i].what;
    }

    // A missing file leaves it empty as well; a good one says what it read.
    Polygon p = polygonOf({{9, 9}});
    const Captured missing = capture([&] { p.read_brenlow_file((dir / "none.bin").string()); });
    EXPECT_EQ(missing.reports, 0);
    EXPECT_EQ(p.size(), 0);
    // The loop numbered its files by case, so poly1.bin is the big-endian one. The printed header
    // values show that they were swapped before use.
    const Captured good = capture([&] { p.read_brenlow_file((dir / "poly1.bin").string()); });
    EXPECT_NE(good.out.find("Polygon::read_brenlow_file  magic 941854 version 7 count 4\n"),
              std::string::npos)
        << good.out;
    EXPECT_NE(good.out.find("Polygon::read_brenlow_file  n 3 x -10 y 40\n"), std::string::npos);
}

TEST(Polygon, CsvFiles)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "polygon.csv").string();
    Polygon p = polygonOf(kFour);
    p.saveCSV(path);
    // One vertex per line, six decimals, no header line.
    EXPECT_EQ(readFile(path),
              "1.500000,-2.250000\n100.125000,3.000000\n50.000000,80.500000\n-10.000000,40.000000\n");
    Polygon back = polygonOf({{9, 9}});
    back.readCSV(path);
    EXPECT_EQ(verticesOf(back), kFour);

    struct Case {
        const char* what;
        std::string text;
        Points expected;
        std::string printed;
    };
    // Two vertices are too few here, although the binary reader accepts them. A malformed line is
    // dropped and printed while the lines around it are kept, so those cases still end with three
    // vertices.
    const std::vector<Case> cases = {
        {"two lines", "0,0\n1,0\n", {}, ""},
        {"empty lines skipped", "0,0\n\n1,0\n\n1,1\n", {{0, 0}, {1, 0}, {1, 1}}, ""},
        {"bad tokens", "0,0\nx,y\n1,0\n1,1\n", {{0, 0}, {1, 0}, {1, 1}},
         "Polygon::readCSV BAD TOKENS line x,y\n"},
        {"three tokens", "0,0\n1,0,5\n1,0\n1,1\n", {{0, 0}, {1, 0}, {1, 1}},
         "Polygon::readCSV BAD TOKENS line 1,0,5\n"},
        {"blanks around numbers", " 0 , 0 \n1,0\n1, 1\n", {{0, 0}, {1, 0}, {1, 1}}, ""},
        {"number and text", "0,0\n1,0\n1,1\n2,abc\n", {{0, 0}, {1, 0}, {1, 1}},
         "Polygon::readCSV BAD TOKENS line 2,abc\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string file = (dir / ("p" + std::to_string(i) + ".csv")).string();
        writeText(file, cases[i].text);
        Polygon q = polygonOf({{9, 9}});
        const Captured o = capture([&] { q.readCSV(file); });
        EXPECT_EQ(verticesOf(q), cases[i].expected) << cases[i].what;
        EXPECT_EQ(o.reports, 0) << cases[i].what;
        // An empty expectation means that the output is not checked, not that nothing was printed.
        if (!cases[i].printed.empty()) {
            EXPECT_NE(o.out.find(cases[i].printed), std::string::npos) << cases[i].what;
        }
    }
}

// ---- Line -------------------------------------------------------------------------------------

TEST(Line, RecordLayoutAndRoundTrip)
{
    Line line(1.5, 2, -3, 4.25);
    auto buffer = Buffer::instance(0);
    line.serialize(buffer);
    // Two 4-byte integers and four doubles: 8 + 32. Length and angle have no room in the record,
    // so reading must derive them from the end points.
    ASSERT_EQ(buffer->m_position, 40u);
    // 0x0008a6e3 is 567011, followed by version 1, both little-endian.
    const std::vector<unsigned char> head = {0xe3, 0xa6, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesOf(*buffer, 0, 8), head);
    double values[4];
    std::memcpy(values, buffer->m_array + 8, 32);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[2], -3.0);
    EXPECT_EQ(values[3], 4.25);

    buffer->m_position = 0;
    Line back(buffer);
    EXPECT_EQ(back.m_x1, 1.5);
    EXPECT_EQ(back.m_y2, 4.25);
    EXPECT_DOUBLE_EQ(back.m_length, line.m_length);
    EXPECT_DOUBLE_EQ(back.m_angle, line.m_angle);
}

TEST(Line, RecordsOfAnotherKindGiveTheZeroLine)
{
    // First a wrong magic with a good version, then the reverse. Unlike a polygon record, a
    // mismatch here is silent. The 5.0 values behind the header would show up in the fields if
    // they were loaded anyway.
    for (const auto& [magic, version] : std::vector<std::pair<int32_t, int32_t>>{{567012, 1}, {567011, 2}}) {
        auto buffer = Buffer::instance(0);
        buffer->putInt32(magic);
        buffer->putInt32(version);
        for (int i = 0; i < 4; ++i)
            buffer->putDouble(5.0);
        buffer->m_position = 0;
        int64_t reports = 0;
        const Captured o = capture([&] {
            Line line(buffer);
            EXPECT_EQ(line.m_x1, 0.0);
            EXPECT_EQ(line.m_y1, 0.0);
            EXPECT_EQ(line.m_x2, 0.0);
            EXPECT_EQ(line.m_y2, 0.0);
            EXPECT_EQ(line.m_length, 0.0);
        });
        reports = o.reports;
        EXPECT_EQ(reports, 0);
    }
    Line none(std::shared_ptr<Buffer>{});
    EXPECT_EQ(none.m_length, 0.0);
}

TEST(Line, Geometry)
{
    // A segment shorter than 0.1 measures from its start.
    Line tiny(0, 0, 0.05, 0);
    tiny.distanceFromLine(3, 4);
    EXPECT_DOUBLE_EQ(tiny.m_distance, 5.0);
    EXPECT_EQ(tiny.m_projection, 0.0);

    struct Case {
        double x, y;
        double projection, distance;
    };
    Line line(0, 0, 10, 0);
    // The projection is a fraction of the segment's length and is not clamped: x = 15 on a length
    // of 10 gives 1.5, and x = -5 gives -0.5. The distance is measured to the endless line and has
    // no sign, so y = -2 gives 2.
    const std::vector<Case> cases = {
        {5, 3, 0.5, 3}, {15, -2, 1.5, 2}, {-5, 1, -0.5, 1}, {10, 0, 1, 0},
    };
    for (const Case& c : cases) {
        line.distanceFromLine(c.x, c.y);
        EXPECT_DOUBLE_EQ(line.m_projection, c.projection) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(line.m_distance, c.distance) << c.x << "," << c.y;
    }

    Line diagonal(0, 0, 60, 80);
    EXPECT_DOUBLE_EQ(diagonal.m_length, 100.0);
    // The argument is a fraction of the length: 0.2 * (60, 80) shifts both ends by (12, 16).
    diagonal.moveParallel(0.2);
    EXPECT_NEAR(diagonal.m_x1, 12, 1e-12);
    EXPECT_NEAR(diagonal.m_y1, 16, 1e-12);
    EXPECT_NEAR(diagonal.m_x2, 72, 1e-12);
    EXPECT_NEAR(diagonal.m_y2, 96, 1e-12);
    EXPECT_DOUBLE_EQ(diagonal.m_length, 100.0);

    Line east(0, 0, 10, 0);
    east.movePerp(2); // to the left of east is north
    // Here the argument is a plain distance, so 2 moves the line by 2 and not by 2 * 10.
    EXPECT_NEAR(east.m_x1, 0, 1e-12);
    EXPECT_NEAR(east.m_y1, 2, 1e-12);
    EXPECT_NEAR(east.m_x2, 10, 1e-12);
    EXPECT_NEAR(east.m_y2, 2, 1e-12);

    Line l(1, 2, 4, 6);
    // The divisor is the length plus 0.001, so the full length stops just short of the end: 1 + 5
    // / 5.001 * 3 is about 3.9994.
    EXPECT_LT(l.x_usingDistance(l.m_length), 4.0);
    EXPECT_NEAR(l.x_usingDistance(l.m_length), 4.0, 1e-3);
    EXPECT_NEAR(l.y_usingDistance(2.5), 2 + 2.5 / 5.001 * 4, 1e-12);
    // The added 0.001 also keeps the divisor above zero for a segment without length, which yields
    // its start point.
    Line zero(3, 3, 3, 3);
    EXPECT_EQ(zero.x_usingDistance(10), 3.0);
}
