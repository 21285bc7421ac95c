/*
 * Checks how a SegyDictionary maps words of a 240-byte SEG-Y trace header to table columns, from
 * its CSV form through to decoded values. The file tests write, parse and re-read map rows. The
 * decoding tests place words with Header, bind the map to a one-trace gather with Decoder, call
 * populateHeaderData and read the slots back as doubles. Binding fixes the slots and the scalar
 * links, so rows have to be added or removed before the Decoder is made. Map files and Header
 * count bytes from 1, while entries and add count from 0.
 */
#include "Seismic/SegyDictionary.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"

#include "Capture.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Binary mode keeps "\r\n" and "\n" exactly as given.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A 240-byte trace header in one byte order; words are placed at 1-based byte positions.
struct Header {
    // Clearing makes words that a test does not set read as zero. m_swap has to agree with the
    // order that word() writes, or the decoder would read the bytes reversed.
    explicit Header(bool bigEndian) : buffer(Buffer::instance(240)), big(bigEndian)
    {
        buffer->clear(0);
        buffer->m_swap = bigEndian;
    }
    // Stores the low `bytes` bytes of v starting at position byte1. For four bytes the shifts run
    // 24, 16, 8, 0 in big-endian order and 0, 8, 16, 24 in little-endian. The caller keeps byte1 +
    // bytes - 1 within 240, as there is no check here.
    void word(int byte1, uint32_t v, int bytes)
    {
        for (int k = 0; k < bytes; ++k) {
            const int shift = big ? 8 * (bytes - 1 - k) : 8 * k;
            buffer->m_array[byte1 - 1 + k] = static_cast<unsigned char>(v >> shift);
        }
    }
    void i32(int byte1, int32_t v) { word(byte1, static_cast<uint32_t>(v), 4); }
    // The cast to an unsigned type of the same width keeps the two's complement bits: -100 becomes
    // 0xFF9C.
    void i16(int byte1, int16_t v) { word(byte1, static_cast<uint16_t>(v), 2); }
    void f32(int byte1, float v)
    {
        // Copies the bit pattern, so the header holds the IEEE word and not a rounded integer.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        word(byte1, bits, 4);
    }
    std::shared_ptr<Buffer> buffer;
    bool big;
};

// A map bound to a one-trace gather, ready to decode.
struct Decoder {
    // The pointer is moved into map, so the body has to use map and not m. Rows added to the map
    // afterwards get no slot in this gather until it is bound again.
    explicit Decoder(std::shared_ptr<SegyDictionary> m) : map(std::move(m)), gather(Gather::instance())
    {
        trace = gather->appendTrace();
        map->prepHeaderConnectors(gather);
    }
    // The column must exist in the gather's dictionary, since the looked-up index is used
    // unchecked. The result is a double whatever the type of the slot, which lets one helper serve
    // integer and real columns.
    double value(const std::string& table, const std::string& column)
    {
        return trace->getHeader_Double(gather->m_dictionary->index_if_exists(table, column));
    }
    std::shared_ptr<SegyDictionary> map;
    std::shared_ptr<Gather> gather;
    std::shared_ptr<Trace> trace;
};

// The exact bytes saveCSV must produce for the default map, trailing blanks in the comment lines
// included. Thirteen rows follow the comments, and their order gives the indexes used with get()
// and removeAt() below: 0 and 1 are the scalars, 5 is Shot Easting. Line and point number share
// one word, split by 1000 with Divide and Remainder.
const char* const kPrestackFile =
    "# Hash means comment!\n"
    "# Column 1: Table name, should be one of (Trace, Shot, Receiver)\n"
    "# Column 2: Column name, capitalize the first letter\n"
    "# Column 3: Byte offset, 1-based\n"
    "# Column 4: Header type, one of (ibm, ieee, int16, int32)\n"
    "# Column 5: Database type, one of (float, int32)\n"
    "# Column 6: Conversion method, one of (none, rem, div, elev, coord, time)\n"
    "# Column 7: Conversion scalar, used IFF method is rem or div\n"
    "# Column 8: Is value in header valid? One of (yes, no)\n"
    "# Column 9: Default value, used IFF not valid\n"
    "# Column 10: Azimuth definition, used IFF (Trace,Azimuth). One of (cwdeg,ccwrad,cwrad,ccwdeg)\n"
    "# Example on next line....\n"
    "# Shot, Easting, 73, int32, float, coord, 1, yes, 0, cwdeg   \n"
    "# Hash means comment!\n"
    "Scalar, ElevationScalar, 69, Int16, Int16, None, 0, yes, 0.000000, cwdeg\n"
    "Scalar, CoordinateScalar, 71, Int16, Int16, None, 0, yes, 0.000000, cwdeg\n"
    "Shot, LineNumber, 181, Int32, Int32, Divide, 1000, yes, 0.000000, cwdeg\n"
    "Shot, PointNumber, 181, Int32, Int32, Remainder, 1000, yes, 0.000000, cwdeg\n"
    "Shot, PointIndex, 9, Int32, Int32, None, 0, yes, 0.000000, cwdeg\n"
    "Shot, Easting, 73, Int32, Float64, Coordinate, 0, yes, 0.000000, cwdeg\n"
    "Shot, Northing, 77, Int32, Float64, Coordinate, 0, yes, 0.000000, cwdeg\n"
    "Shot, Elevation, 45, Int32, Float64, Elevation, 0, yes, 0.000000, cwdeg\n"
    "Station, LineNumber, 185, Int32, Int32, Divide, 1000, yes, 0.000000, cwdeg\n"
    "Station, PointNumber, 185, Int32, Int32, Remainder, 1000, yes, 0.000000, cwdeg\n"
    "Station, Easting, 81, Int32, Float64, Coordinate, 0, yes, 0.000000, cwdeg\n"
    "Station, Northing, 85, Int32, Float64, Coordinate, 0, yes, 0.000000, cwdeg\n"
    "Station, Elevation, 41, Int32, Float64, Elevation, 0, yes, 0.000000, cwdeg\n";

} // namespace

TEST(SegyDictionaryTest, DefaultMapFileIsWrittenByteForByteAndReadsBack)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "map.csv").string();
    SegyDictionary map;
    map.addPrestack();
    ASSERT_EQ(map.size(), 13u);
    EXPECT_TRUE(map.hasPreStackEntries());
    EXPECT_FALSE(map.hasPostStackEntries());
    ASSERT_TRUE(map.saveCSV(path));
    EXPECT_EQ(readFile(path), kPrestackFile);
    // Saving also records the path in the map.
    EXPECT_EQ(map.m_fileName, path);

    // Change the fields the default rows leave alone, so the round trip covers them too.
    map.get(5)->m_valid = false;
    map.get(5)->m_defaultValue = -12.5;
    map.get(6)->m_azimuthConvention = 2;
    map.get(7)->m_azimuthConvention = 3;
    map.get(8)->m_azimuthConvention = 1;
    map.get(0)->m_headerType = 5;
    map.get(1)->m_headerType = 4;
    ASSERT_TRUE(map.saveCSV(path));

    SegyDictionary back;
    back.readCSV(path);
    ASSERT_EQ(back.size(), map.size());
    for (unsigned i = 0; i < map.size(); ++i) {
        const auto& a = *map.get(i);
        const auto& b = *back.get(i);
        // Names the row in a failure message, since the loop compares many fields of many rows.
        SCOPED_TRACE(a.generateCSV());
        EXPECT_EQ(a.m_tableName, b.m_tableName);
        EXPECT_EQ(a.m_columnName, b.m_columnName);
        EXPECT_EQ(a.m_byte, b.m_byte);
        EXPECT_EQ(a.m_headerType, b.m_headerType);
        EXPECT_EQ(a.m_databaseType, b.m_databaseType);
        EXPECT_EQ(a.m_conversion, b.m_conversion);
        EXPECT_EQ(a.m_scalar, b.m_scalar);
        EXPECT_EQ(a.m_valid, b.m_valid);
        EXPECT_EQ(a.m_defaultValue, b.m_defaultValue);
        EXPECT_EQ(a.m_azimuthConvention, b.m_azimuthConvention);
        EXPECT_TRUE(b.m_parsed);
    }
}

TEST(SegyDictionaryTest, ReadingKeepsOnlyParsedLinesAndDuplicates)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "map.csv").string();
    std::string comments(kPrestackFile);
    // Cuts the text just before the first data row, leaving nothing but comment lines.
    comments = comments.substr(0, comments.find("Scalar, Elevation"));
    writeFile(path, comments);
    SegyDictionary map;
    // The map starts with thirteen rows, so a size of 0 after reading shows that readCSV replaces
    // the contents instead of adding to them.
    map.addPrestack();
    map.readCSV(path);
    EXPECT_EQ(map.size(), 0u);

    // Empty lines and "\r\n" ends are tolerated; duplicated pairs are both kept, in file order.
    writeFile(path, "\nShot,Easting,73,int32,float64,Coordinate,0,YES,0,cwdeg\r\n\n"
                    "shot,easting,77,int32,float64,None,0,no,1.5,ccwrad\n"
                    "Shot,Easting,,int32,float64,Coordinate,0,YES,0,cwdeg\n");
    std::vector<std::string> reports = capture([&] { map.readCSV(path); }).messages();
    ASSERT_EQ(map.size(), 2u);
    // Position 73 in the file becomes offset 72 in the entry.
    EXPECT_EQ(map.get(0)->m_byte, 72);
    EXPECT_EQ(map.get(0)->m_azimuthConvention, 0);
    EXPECT_EQ(map.get(1)->m_byte, 76);
    EXPECT_EQ(map.get(1)->m_azimuthConvention, 3);
    EXPECT_DOUBLE_EQ(map.get(1)->m_defaultValue, 1.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Bad tokens: Shot,Easting,,int32,float64,Coordinate,0,YES,0,cwdeg");

    // A missing file leaves an empty map, silently.
    reports = capture([&] { map.readCSV((dir / "none.csv").string()); }).messages();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(reports.empty());
}

// A line has one of three outcomes: it is parsed, passed over silently, or rejected with a report.
// Comment lines and the short text without commas take the second way; a wrong number of columns,
// a malformed number or a byte position outside 1 to 240 takes the third.
TEST(SegyDictionaryTest, MapFileLines)
{
    struct Case {
        const char* line;
        bool parsed;
        bool reported;
        // Expected codes after parsing, with byte already zero-based. For lines that are not
        // parsed the values are placeholders and are not compared.
        int byte, headerType, databaseType, conversion, scalar;
        bool valid;
        const char* written; // nullptr: not checked
    };
    // Unknown words do not reject a line but fall back: type "IBM" to Int32, conversion "divide"
    // to None, validity "maybe" to no, azimuth "other" to cwdeg. Type names match in any letter
    // case, conversion names only exactly. The written text shows the fallback, so "IBM" comes
    // back as Int32.
    const std::vector<Case> cases = {
        {"Shot,Easting,73,int32,float64,Coordinate,0,YES,0,cwdeg", true, false, 72, 1, 6, 1, 0, true,
         "Shot, Easting, 73, Int32, Float64, Coordinate, 0, yes, 0.000000, cwdeg"},
        // The comment's example without "#": "float" and "coord" are no names of the parser.
        {"Shot, Easting, 73, int32, float, coord, 1, yes, 0, cwdeg   ", true, false, 72, 1, 1, 0, 1, true,
         "Shot, Easting, 73, Int32, Int32, None, 1, yes, 0.000000, cwdeg"},
        {"Trace,Weight,1,IBM,FLOAT_IEEE,Divide,-3,no,2.25,cwrad", true, false, 0, 1, 4, 5, -3, false,
         "Trace, Weight, 1, Int32, Float_IEEE, Divide, -3, no, 2.250000, cwrad"},
        {"Trace, Weight, 1, float_ibm, float_ieee, Divide, -3, no, 2.25, cwrad", true, false, 0, 5, 4, 5, -3, false,
         "Trace, Weight, 1, Float_IBM, Float_IEEE, Divide, -3, no, 2.250000, cwrad"},
        {"Trace, Weight, 240, int16, int32, divide, 2, maybe, 0, other", true, false, 239, 2, 1, 0, 2, false,
         "Trace, Weight, 240, Int16, Int32, None, 2, no, 0.000000, cwdeg"},
        {"123456789", false, false, 0, 0, 0, 0, 0, false, nullptr},
        {"# Shot, Easting, 73, int32, float, coord, 1, yes, 0, cwdeg   ", false, false, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,73,int32,float64,Coordinate,0,YES,0,cwdeg,extra", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,x73,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,73,int32,float64,Coordinate,one,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,73,int32,float64,Coordinate,0,YES,zero,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,0,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,-5,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,241,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false, nullptr},
        {"Shot,Easting,99999999999,int32,float64,Coordinate,0,YES,0,cwdeg", false, true, 0, 0, 0, 0, 0, false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::shared_ptr<SegyDictionaryEntry> e;
        // Parsing happens in the constructor, so the construction itself has to run inside
        // capture. The pointer is declared outside to keep the entry for the checks that follow.
        const auto reports = capture([&] { e = std::make_shared<SegyDictionaryEntry>(c.line); }).messages();
        EXPECT_EQ(e->m_parsed, c.parsed);
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0], std::string("Bad tokens: ") + c.line);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // Stops before the field checks, where written is nullptr for unparsed lines and must not
        // be compared with a std::string.
        if (!c.parsed)
            continue;
        EXPECT_EQ(e->m_byte, c.byte);
        EXPECT_EQ(e->m_headerType, c.headerType);
        EXPECT_EQ(e->m_databaseType, c.databaseType);
        EXPECT_EQ(e->m_conversion, c.conversion);
        EXPECT_EQ(e->m_scalar, c.scalar);
        EXPECT_EQ(e->m_valid, c.valid);
        EXPECT_EQ(e->generateCSV(), c.written);
    }
}

TEST(SegyDictionaryTest, DecodesTheDefaultMapInBothByteOrders)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        auto map = SegyDictionary::instance();
        map->addPrestack();
        Decoder d(map);

        Header h(big);
        // Divide and Remainder with 1000 give 1234 and 567. The negative word below splits toward
        // zero into -1234 and -567, so both parts keep the sign.
        h.i32(181, 1234567);
        h.i32(185, -1234567);
        h.i32(73, 5000000);
        h.i32(77, -250);
        h.i32(81, 7);
        h.i32(45, 1234);
        h.i32(41, -10);
        h.i32(9, 77);
        // A negative scalar divides and a positive one multiplies: with -100 the easting 5000000
        // becomes 50000, and with 10 the elevation 1234 becomes 12340.
        h.i16(71, -100);
        h.i16(69, 10);
        map->populateHeaderData(d.trace, h.buffer, false);
        EXPECT_EQ(d.value("Shot", "LineNumber"), 1234);
        EXPECT_EQ(d.value("Shot", "PointNumber"), 567);
        EXPECT_EQ(d.value("Station", "LineNumber"), -1234);
        EXPECT_EQ(d.value("Station", "PointNumber"), -567);
        EXPECT_EQ(d.value("Shot", "PointIndex"), 77);
        EXPECT_DOUBLE_EQ(d.value("Shot", "Easting"), 50000.0);
        EXPECT_DOUBLE_EQ(d.value("Shot", "Northing"), -2.5);
        EXPECT_DOUBLE_EQ(d.value("Station", "Easting"), 0.07);
        EXPECT_DOUBLE_EQ(d.value("Shot", "Elevation"), 12340.0);
        EXPECT_DOUBLE_EQ(d.value("Station", "Elevation"), -100.0);

        // Scalar 0 means 1.
        h.i16(71, 0);
        // The verbose line carries the zero-based offset 180 and the raw word 1234567, before the
        // division by 1000.
        const std::string verbose = capture([&] { map->populateHeaderData(d.trace, h.buffer, true); }).out;
        EXPECT_NE(verbose.find("SegyDictionary::populateHeaderData Shot LineNumber 180 1234567\n"), std::string::npos);
        EXPECT_NE(verbose.find("SegyDictionary::populateHeaderData tempDouble "), std::string::npos);
        EXPECT_DOUBLE_EQ(d.value("Shot", "Easting"), 5000000.0);
    }

    // Without a CoordinateScalar row coordinates are taken whole.
    auto map = SegyDictionary::instance();
    map->addPrestack();
    // Row 1 is CoordinateScalar. It has to go before the Decoder is built, because binding is what
    // sets m_coordinateScalar.
    map->removeAt(1);
    EXPECT_FALSE(map->exists("Scalar", "CoordinateScalar"));
    Decoder d(map);
    EXPECT_EQ(map->m_coordinateScalar, nullptr);
    EXPECT_NE(map->m_elevationScalar, nullptr);
    Header h(true);
    h.i32(73, 5000000);
    // The scalar word is still in the header, which shows that without its row the value has no
    // effect on the coordinates.
    h.i16(71, -100);
    map->populateHeaderData(d.trace, h.buffer, false);
    EXPECT_DOUBLE_EQ(d.value("Shot", "Easting"), 5000000.0);
}

TEST(SegyDictionaryTest, WordTypesStoresAndConversions)
{
    using Op = SegyTraceHeaderOperations;
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        auto map = SegyDictionary::instance();
        // Offsets given to add are zero-based, so offset 0 here is the word that h.f32(1, ...)
        // writes below. Halves round away from zero, in both directions.
        map->add("Trace", "Up", 0, DataType::FloatIEEE, DataType::Int32, 0, Op::None);          // IEEE 2.5 -> Int32 3
        map->add("Trace", "Down", 4, DataType::FloatIEEE, DataType::Int32, 0, Op::None);        // IEEE -2.5 -> Int32 -3
        map->add("Trace", "Ibm", 8, DataType::FloatIBM, DataType::Float64, 0, Op::None);         // IBM word in the file's order
        map->add("Trace", "Last", 238, DataType::Int32, DataType::Float64, 0, Op::None);      // reads bytes 239-240 and zeros
        // Three rows read the same word, -7: divided by 4 into a real slot it gives -1.75, divided
        // by 1 it stays -7, and its remainder by 1 is 0.
        map->add("Trace", "Half", 12, DataType::Int32, DataType::Float64, 4, Op::Divide);     // real division into a double slot
        map->add("Trace", "Whole", 12, DataType::Int32, DataType::Int32, 0, Op::Divide);    // scalar 0 becomes 1
        map->add("Trace", "Rest", 12, DataType::Int32, DataType::Int32, -2, Op::Remainder); // scalar -2 becomes 1
        map->add("Trace", "Long", 12, DataType::Int64, DataType::Float64, 0, Op::Coordinate); // Int64 words are not decoded: 0
        map->add("Trace", "Short", 16, DataType::Int16, DataType::Int32, 0, Op::None);      // Int16 sign-extended
        map->add("Trace", "RealDiv", 0, DataType::FloatIEEE, DataType::Float64, 2, Op::Divide);   // IEEE divided by the scalar
        map->add("Trace", "RealRem", 0, DataType::FloatIEEE, DataType::Float64, 2, Op::Remainder); // left whole
        map->add("Trace", "Skip", 0, DataType::FloatIEEE, DataType::Int16, 0, Op::None);        // Int16 slots store nothing
        Decoder d(map);
        // Storing 42 first distinguishes a slot that is left alone from one that is overwritten
        // with 0.
        d.trace->putHeader_Double(d.gather->m_dictionary->index_if_exists("Trace", "Skip"), 42.0);

        Header h(big);
        h.f32(1, 2.5f);
        h.f32(5, -2.5f);
        // IBM -118.625 is C2 76 A0 00, most significant first.
        h.word(9, 0xC276A000u, 4);
        h.buffer->m_array[238] = big ? 0x01 : 0x02;
        h.buffer->m_array[239] = big ? 0x02 : 0x01;
        h.i32(13, -7);
        h.i16(17, -3);
        map->populateHeaderData(d.trace, h.buffer, false);

        EXPECT_EQ(d.value("Trace", "Up"), 3);
        EXPECT_EQ(d.value("Trace", "Down"), -3);
        EXPECT_DOUBLE_EQ(d.value("Trace", "Ibm"), -118.625);
        // Two bytes remain at offset 238 and the rest of the word counts as zero. In big-endian
        // order 01 02 00 00 is 0x01020000; in little-endian order 02 01 00 00 is 0x0102.
        EXPECT_DOUBLE_EQ(d.value("Trace", "Last"), big ? double(0x01020000) : double(0x0102));
        EXPECT_DOUBLE_EQ(d.value("Trace", "Half"), -1.75);
        EXPECT_EQ(d.value("Trace", "Whole"), -7);
        EXPECT_EQ(d.value("Trace", "Rest"), 0);
        EXPECT_EQ(d.value("Trace", "Long"), 0);
        EXPECT_EQ(d.value("Trace", "Short"), -3);
        EXPECT_DOUBLE_EQ(d.value("Trace", "RealDiv"), 1.25);
        EXPECT_DOUBLE_EQ(d.value("Trace", "RealRem"), 2.5);
        EXPECT_EQ(d.value("Trace", "Skip"), 42);
        // Entries 5 and 6 are Whole and Rest. The replacement scalar stays in the entry itself, so
        // it outlasts the decoding.
        EXPECT_EQ(map->get(5)->m_scalar, 1);
        EXPECT_EQ(map->get(6)->m_scalar, 1);
    }
}

TEST(SegyDictionaryTest, WordsOutsideTheHeaderAndUnboundEntriesAreSkipped)
{
    auto map = SegyDictionary::instance();
    // Offset -1 lies before the header and 240 is one past its last byte, index 239; both rows
    // still get slots when bound.
    map->add("Trace", "Before", -1, DataType::Int32, DataType::Float64, 0, 0);
    map->add("Trace", "After", 240, DataType::Int32, DataType::Float64, 0, 0);
    Decoder d(map);
    // Added after binding, so this row has no slot and the gather's dictionary never learns of the
    // column.
    map->add("Trace", "Unbound", 0, DataType::Int32, DataType::Float64, 0, 0);
    d.trace->putHeader_Double(d.gather->m_dictionary->index_if_exists("Trace", "Before"), 5.0);
    d.trace->putHeader_Double(d.gather->m_dictionary->index_if_exists("Trace", "After"), 6.0);
    Header h(true);
    // With all bytes set, a word read by mistake would decode as nonzero and overwrite the 5 or 6
    // stored above.
    h.buffer->clear(0xFF);
    const auto reports = capture([&] { map->populateHeaderData(d.trace, h.buffer, false); }).messages();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(d.value("Trace", "Before"), 5.0);
    EXPECT_EQ(d.value("Trace", "After"), 6.0);
    EXPECT_FALSE(d.gather->m_dictionary->exists("Trace", "Unbound"));
    // A null trace or buffer does nothing.
    map->populateHeaderData(nullptr, h.buffer, false);
    map->populateHeaderData(d.trace, nullptr, false);
}

TEST(SegyDictionaryTest, ScalarFactors)
{
    SegyDictionary map;
    auto i16 = map.add("Scalar", "CoordinateScalar", 70, DataType::Int16, DataType::Int16, 0, 0);
    auto i32 = map.add("Scalar", "ElevationScalar", 0, DataType::Int32, DataType::Int16, 0, 0);
    auto ieee = map.add("Scalar", "TimeScalar", 4, DataType::FloatIEEE, DataType::Int16, 0, 0);
    Header h(true);
    h.i16(71, -100);
    h.i32(1, 25);
    h.f32(5, 3.0f);
    // The factor multiplies the value: -100 gives 1/100 and 25 gives 25. A floating-point scalar
    // word is not used and yields 1, whatever it holds.
    EXPECT_DOUBLE_EQ(map.getScalar(i16, h.buffer), 0.01);
    EXPECT_DOUBLE_EQ(map.getScalar(i32, h.buffer), 25.0);
    EXPECT_DOUBLE_EQ(map.getScalar(ieee, h.buffer), 1.0);
    // No entry is an ordinary case and gives 1 silently; a null buffer also gives 1 but is
    // reported.
    EXPECT_DOUBLE_EQ(map.getScalar(nullptr, h.buffer), 1.0);
    double missing = 0;
    const auto reports = capture([&] { missing = map.getScalar(i16, nullptr); }).messages();
    EXPECT_DOUBLE_EQ(missing, 1.0);
    EXPECT_EQ(reports, std::vector<std::string>{"bad buff"});

    // Binding finds the three links by exact names; the last such entry wins.
    auto gather = Gather::instance();
    // add finds the existing row in any letter case and overwrites its names too. Binding compares
    // names exactly, so the renamed row no longer supplies m_timeScalar.
    map.add("scalar", "timescalar", 8, DataType::Int16, DataType::Int16, 0, 0); // updates TimeScalar, now in lower case
    map.prepHeaderConnectors(gather);
    EXPECT_EQ(map.m_coordinateScalar, i16);
    EXPECT_EQ(map.m_elevationScalar, i32);
    EXPECT_EQ(map.m_timeScalar, nullptr);
    EXPECT_GE(i16->m_headerSlot, 0);
    // The entry's database type is Int16, yet binding creates the column as Int32.
    EXPECT_EQ(gather->m_dictionary->dataType("Scalar", "CoordinateScalar", DataType::Float64), DataType::Int32);
}

TEST(SegyDictionaryTest, EditingAndLookup)
{
    SegyDictionary map;
    map.addPrestack();
    auto shotEasting = map.get(5);
    // An existing pair is updated in place, so the same entry comes back, the size stays at 13 and
    // pointers held by callers remain valid.
    auto same = map.add("shot", "easting", 100, DataType::FloatIBM, DataType::FloatIEEE, 3, 2);
    EXPECT_EQ(same, shotEasting);
    EXPECT_EQ(map.size(), 13u);
    EXPECT_EQ(same->m_tableName, "shot");
    EXPECT_EQ(same->m_columnName, "easting");
    EXPECT_EQ(same->m_byte, 100);
    EXPECT_EQ(same->m_headerType, DataType::FloatIBM);
    EXPECT_EQ(same->m_databaseType, DataType::FloatIEEE);
    EXPECT_EQ(same->m_scalar, 3);
    EXPECT_EQ(same->m_conversion, 2);
    EXPECT_TRUE(map.exists("SHOT", "EASTING"));
    EXPECT_EQ(map.indexInHeader("shot", "easting"), 5);
    // exists ignores letter case but indexInHeader does not, and returns -9999 when nothing
    // matches. After the rename the old spelling is no longer found.
    EXPECT_EQ(map.indexInHeader("Shot", "Easting"), -9999);

    SegyDictionary other;
    other.addPrestack();
    EXPECT_TRUE(other.exists("shot", "easting"));
    EXPECT_EQ(other.indexInHeader("shot", "easting"), -9999);
    EXPECT_EQ(other.indexInHeader("Shot", "Easting"), 5);

    auto fresh = map.add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 0, 0);
    EXPECT_EQ(map.get(13), fresh);
    EXPECT_TRUE(fresh->m_valid);
    EXPECT_TRUE(fresh->m_parsed);
    EXPECT_EQ(fresh->m_azimuthConvention, 0);
    map.add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 0, 0);
    map.add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 0, 1);
    // Inline, Crossline and CdpX are not enough; the answer turns true once CdpY is added.
    EXPECT_FALSE(map.hasPostStackEntries());
    map.add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 0, 1);
    EXPECT_TRUE(map.hasPostStackEntries());

    // A bad index is reported and answered with a blank entry, not a null pointer. That entry is
    // not added to the map, whose size stays at 13 + 4 = 17.
    std::shared_ptr<SegyDictionaryEntry> outside;
    const auto reports = capture([&] { outside = map.get(99); }).messages();
    EXPECT_EQ(reports, std::vector<std::string>{"bad index"});
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->m_tableName.empty());
    EXPECT_EQ(map.size(), 17u);

    // Unlike get, removing at a bad index has no result to give and simply leaves the map as it
    // was.
    map.removeAt(99);
    EXPECT_EQ(map.size(), 17u);
    map.removeAt(0);
    EXPECT_FALSE(map.exists("Scalar", "ElevationScalar"));
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_FALSE(map.hasPreStackEntries());
}

TEST(SegyDictionaryTest, ConversionNames)
{
    const auto& ops = SegyTraceHeaderOperations::singleton();
    // The position in the list is the conversion code, from None = 0 to Divide = 5. Map files
    // store the names and entries store the codes, so reordering or renaming would change how
    // saved maps are read.
    EXPECT_EQ(ops.list(),
              (std::vector<std::string>{"None", "Coordinate", "Elevation", "Time", "Remainder", "Divide"}));
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(ops.operation(ops.description(code)), code);
    // Unknown codes and unknown names both end at None, and names are compared with their letter
    // case, so "divide" gives 0.
    EXPECT_EQ(ops.description(9), "None");
    EXPECT_EQ(ops.description(-1), "None");
    EXPECT_EQ(ops.operation("divide"), 0);
    EXPECT_EQ(ops.operation("Divide"), 5);
    EXPECT_EQ(&ops, &SegyTraceHeaderOperations::singleton());
}
