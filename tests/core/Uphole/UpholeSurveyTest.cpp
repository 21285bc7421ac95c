/*
 * Checks the binary records of surveys and locations against bytes assembled by hand, so that
 * writer and reader cannot drift together unnoticed, and then how a survey folder is opened or
 * created. The helpers build on each other: doubles makes one list, locationRecord places four
 * such lists in a store, and surveyRecord puts locations behind a description. bufferOf hands the
 * bytes to the reader and written fetches what serialize produced, so a round trip is a comparison
 * of two strings. Damaged records are expected to bring a report and leave an object that can
 * still be used.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Uphole/UpholeSurvey.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

// Little-endian record bytes written field by field, as the layouts give them.
struct Bytes {
    std::string b;

    // The appending methods return the object, so a chain of calls reads in the order of the
    // fields.
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& i64(int64_t v) { return raw(&v, 8); }
    Bytes& f64(double v) { return raw(&v, 8); }
    // The length is a 32-bit count of characters, and no terminator follows them.
    Bytes& str(const std::string& s)
    {
        i32(837449).i32(static_cast<int32_t>(s.size()));
        b += s;
        return *this;
    }
    // Unlike str, this block carries its length in 64 bits.
    Bytes& nested(const std::string& payload)
    {
        i32(20097655).i64(static_cast<int64_t>(payload.size()));
        b += payload;
        return *this;
    }
    Bytes& add(const Bytes& other)
    {
        b += other.b;
        return *this;
    }
    // Copies the value as it lies in memory, so the bytes are little-endian because the host is.
    Bytes& raw(const void* p, size_t n)
    {
        b.append(static_cast<const char*>(p), n);
        return *this;
    }
};

// The count sits 4 bytes into the list, right after its magic; a test below overwrites it there.
std::string doubles(const std::vector<double>& values)
{
    Bytes out;
    out.i32(398226).i32(static_cast<int32_t>(values.size()));
    for (const double v : values)
        out.f64(v);
    return out.b;
}

// A store record with values only.
Bytes valueStore(const std::vector<std::pair<std::string, std::string>>& values)
{
    Bytes out;
    out.i32(30922109).i32(1000).i32(static_cast<int32_t>(values.size()));
    for (const auto& [key, value] : values)
        out.str(key).str(value);
    // Three zero counts close the store. As locationRecord shows, the last two belong to child
    // stores and to nested buffers.
    out.i32(0).i32(0).i32(0);
    return out;
}

struct Samples {
    std::vector<double> depth, measured, corrected, vint;
};

// A location record; keys in the order the store writes them (sorted).
Bytes locationRecord(const std::string& name, const std::string& type, const Samples& s, bool withChild,
                     int32_t magic = 2666801, int32_t version = 1001)
{
    // Magic and version default to the values the reader accepts; tests of bad headers pass their
    // own and leave the rest of the record intact.
    Bytes out;
    out.i32(magic).i32(version);
    out.i32(30922109).i32(1000);
    out.i32(5)
        .str("Easting").str("1000.500000")
        .str("Name").str(name)
        .str("Northing").str("2000.250000")
        .str("Offset").str("3.000000")
        .str("UpholeType").str(type);
    out.i32(0);
    if (withChild)
        out.i32(1).str("CompMethod1").add(valueStore({{"CompMethod1_Range", "25.000000"}}));
    else
        out.i32(0);
    // The sorted names put m_input_vint second and corrected before measured, which differs from
    // the field order of Samples.
    out.i32(4)
        .str("m_depth").nested(doubles(s.depth))
        .str("m_input_vint").nested(doubles(s.vint))
        .str("m_time_corrected").nested(doubles(s.corrected))
        .str("m_time_measured").nested(doubles(s.measured));
    return out;
}

// count is passed apart from the list so that a record can claim more locations than it holds, or
// a negative number. The description still states the real number.
Bytes surveyRecord(const std::string& name, const std::vector<Bytes>& locations, int32_t count)
{
    Bytes out;
    out.i32(37366451).i32(1000);
    out.add(valueStore({{"Count", std::to_string(locations.size())}, {"Time", "Mon Mar 04 10:00:00 2024"}}));
    out.str(name).i32(count);
    for (const auto& location : locations)
        out.add(location);
    return out;
}

std::shared_ptr<Buffer> bufferOf(const std::string& bytes)
{
    // An empty string takes its own path, which gives the reader a buffer with nothing in it.
    if (bytes.empty())
        return Buffer::instance(0);
    return std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string written(const std::shared_ptr<Buffer>& buffer)
{
    // Cuts at m_position, because the buffer may be larger than the record.
    return std::string(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
}

// The times agree with the velocities: 10 / 500 * 1000 = 20, then 20 / 1000 * 1000 = 20 more.
const Samples kVint{{0, 10, 30}, {0, 20, 40}, {0, 20, 40}, {500, 500, 1000}};
// Measured and corrected times differ here, so a reader or writer that swaps them is caught.
const Samples kTime{{0, 5}, {0, 4.5}, {0, 4.25}, {-9999, -9999}};

} // namespace

TEST(UpholeSurveyRecords, LocationRecordReadsAndRoundTripsUnchanged)
{
    const std::string record = locationRecord("UH-1", "UpholeType_DepthVint", kVint, true).b;
    auto buffer = bufferOf(record);
    UpholeSurvey_Location location(buffer);
    // The reader must stop exactly at the end of its record, since locations in a survey follow
    // each other without a gap.
    EXPECT_EQ(buffer->m_position, record.size());
    EXPECT_EQ(location.m_name, "UH-1");
    EXPECT_DOUBLE_EQ(location.m_x, 1000.5);
    EXPECT_DOUBLE_EQ(location.m_y, 2000.25);
    EXPECT_DOUBLE_EQ(location.m_offset, 3.0);
    EXPECT_TRUE(location.m_isDepthVint);
    EXPECT_FALSE(location.m_isDepthTime);
    EXPECT_EQ(location.m_depth, kVint.depth);
    EXPECT_EQ(location.m_time_measured, kVint.measured);
    EXPECT_EQ(location.m_time_corrected, kVint.corrected);
    EXPECT_EQ(location.m_input_vint, kVint.vint);

    // The buffer starts out smaller than the record, so serialize also has to make room.
    auto out = Buffer::instance(100);
    location.serialize(out);
    EXPECT_EQ(written(out), record) << "the store, its child result included, travels unchanged";
}

TEST(UpholeSurveyRecords, SurveyRecordReadsAndRoundTripsUnchanged)
{
    const std::string record =
        surveyRecord("North", {locationRecord("A", "UpholeType_DepthVint", kVint, false),
                               locationRecord("B", "UpholeType_DepthTime", kTime, true)},
                     2)
            .b;
    // The file form: zeros after the record are ignored.
    auto buffer = bufferOf(record + std::string(500, '\0'));
    UpholeSurvey survey(buffer);
    EXPECT_EQ(survey.m_name, "North");
    EXPECT_EQ(survey.m_description->value_get("Count", ""), "2");
    ASSERT_EQ(survey.m_locations.size(), 2u);
    EXPECT_EQ(survey.m_locations[1]->m_name, "B");
    EXPECT_TRUE(survey.m_locations[1]->m_isDepthTime);
    EXPECT_EQ(survey.m_locations[1]->m_time_corrected, kTime.corrected);
    // A survey read from a buffer has no folder and hence no file paths.
    EXPECT_EQ(survey.m_folder, "");
    EXPECT_EQ(survey.m_dataFile, "");
    EXPECT_FALSE(survey.m_selected);

    auto out = Buffer::instance(2000);
    survey.serialize(out);
    EXPECT_EQ(written(out), record);

    // unserialize appends to the list it has.
    out->m_position = 0;
    survey.unserialize(out);
    EXPECT_EQ(survey.m_locations.size(), 4u);
}

// Each damaged survey must bring exactly one report and keep the locations read before the damage.
TEST(UpholeSurveyRecords, BadRecordsAreReportedAndLeaveEmptyObjects)
{
    const Bytes good = locationRecord("A", "UpholeType_DepthVint", kVint, false);
    struct Case {
        const char* label;
        std::string survey;
        const char* message;
        size_t locations;
    };
    Bytes wrongVersion;
    wrongVersion.i32(37366451).i32(999);
    // The search for a message is case-sensitive: a survey says "bad version", a location "Bad
    // version". When the second of three locations is damaged, the intact third is not read
    // either, so one remains.
    const Case cases[] = {
        {"survey magic", Bytes().i32(1).i32(1000).b, "Bad magic", 0},
        {"survey version", wrongVersion.b, "bad version", 0},
        {"empty buffer", std::string(), "Bad magic", 0},
        {"count beyond the bytes", surveyRecord("S", {good}, 1000000000).b, "bad count", 0},
        {"negative count", surveyRecord("S", {}, -1).b, "bad count", 0},
        {"second location damaged",
         surveyRecord("S", {good, locationRecord("B", "x", kVint, false, 77), good}, 3).b, "Bad magic", 1},
        {"second location of another version",
         surveyRecord("S", {good, locationRecord("B", "x", kVint, false, 2666801, 1000), good}, 3).b,
         "Bad version", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::shared_ptr<UpholeSurvey> survey;
        const auto r = QuandorTest::capture([&] { survey = std::make_shared<UpholeSurvey>(bufferOf(c.survey)); });
        EXPECT_EQ(r.reports, 1);
        EXPECT_THAT(r.out, testing::HasSubstr(std::string("MESSAGE: ") + c.message));
        EXPECT_EQ(survey->m_locations.size(), c.locations);
        // Code that uses a survey reads the description without a check, so it must exist even
        // after a failed read.
        ASSERT_TRUE(survey->m_description);
    }

    // A location of another magic or version is empty, with coordinates 0.
    for (const auto& [magic, version, message] :
         {std::tuple{1, 1001, "Bad magic"}, std::tuple{2666801, 7, "Bad version"}}) {
        SCOPED_TRACE(message);
        std::shared_ptr<UpholeSurvey_Location> location;
        const auto r = QuandorTest::capture([&] {
            location = std::make_shared<UpholeSurvey_Location>(
                bufferOf(locationRecord("A", "UpholeType_DepthVint", kVint, false, magic, version).b));
        });
        EXPECT_EQ(r.reports, 1);
        EXPECT_THAT(r.out, testing::HasSubstr(std::string("MESSAGE: ") + message));
        // Neither type flag is set, unlike a location with an unknown type text, which becomes
        // depth-time.
        EXPECT_FALSE(location->m_isDepthTime || location->m_isDepthVint);
        EXPECT_TRUE(location->m_depth.empty());
        EXPECT_EQ(location->m_x, 0.0);
        EXPECT_TRUE(location->m_store->value_keys().empty());
    }
}

TEST(UpholeSurveyRecords, LocationTypeAndSampleListsAreMadeConsistent)
{
    // Any other type text is a depth-time location, and the store says so afterwards.
    UpholeSurvey_Location other(bufferOf(locationRecord("A", "Something", kTime, false).b));
    EXPECT_TRUE(other.m_isDepthTime);
    EXPECT_EQ(other.m_store->value_get("UpholeType", ""), "UpholeType_DepthTime");

    // Lists of unequal length keep only whole samples.
    Samples uneven = kVint;
    // Corrected times now hold 2 values and the other lists 3. The shortest one decides, so the
    // third sample goes from each list.
    uneven.corrected.pop_back();
    std::shared_ptr<UpholeSurvey_Location> cut;
    auto r = QuandorTest::capture([&] {
        cut = std::make_shared<UpholeSurvey_Location>(bufferOf(locationRecord("A", "UpholeType_DepthVint", uneven, false).b));
    });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(cut->m_depth, (std::vector<double>{0, 10}));
    EXPECT_EQ(cut->m_input_vint, (std::vector<double>{500, 500}));

    // A list count beyond its bytes is refused, not allocated.
    std::string record = locationRecord("A", "UpholeType_DepthVint", kVint, false).b;
    const std::string depth = doubles(kVint.depth);
    const size_t at = record.find(depth);
    ASSERT_NE(at, std::string::npos);
    const int32_t huge = 0x7fffffff;
    // The list really holds 3 values. Its magic takes the first 4 bytes, and the count behind it
    // is replaced by the largest 32-bit number.
    std::memcpy(record.data() + at + 4, &huge, 4);
    r = QuandorTest::capture([&] { cut = std::make_shared<UpholeSurvey_Location>(bufferOf(record)); });
    // At least one, because an empty depth list beside three full ones may also be reported as
    // unequal.
    EXPECT_GE(r.reports, 1);
    EXPECT_THAT(r.out, testing::HasSubstr("MESSAGE: bad count"));
    EXPECT_TRUE(cut->m_depth.empty());

    // A list of another magic is not read as doubles.
    record = locationRecord("A", "UpholeType_DepthVint", kVint, false).b;
    const size_t vint = record.find(doubles(kVint.vint));
    ASSERT_NE(vint, std::string::npos);
    // One more than the right value, which is enough for the list to be refused.
    const int32_t otherMagic = 398227;
    std::memcpy(record.data() + vint, &otherMagic, 4);
    r = QuandorTest::capture([&] { cut = std::make_shared<UpholeSurvey_Location>(bufferOf(record)); });
    EXPECT_THAT(r.out, testing::HasSubstr("MESSAGE: Bad magic"));
    EXPECT_TRUE(cut->m_input_vint.empty());
    // The depths themselves were intact, but with no velocities there are no whole samples left.
    EXPECT_TRUE(cut->m_depth.empty());
}

TEST(UpholeSurveyFolder, OpensOrCreatesTheSurveyFolder)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();
    const std::string folder = P + "/UpholeSurveys/North";

    std::shared_ptr<UpholeSurvey> survey;
    auto r = QuandorTest::capture([&] { survey = std::make_shared<UpholeSurvey>(P, "North"); });
    EXPECT_EQ(r.reports, 0);
    // The whole output is compared, so an extra line printed while opening a folder fails here.
    EXPECT_EQ(r.out, "UpholeSurvey::UpholeSurvey exit \n");
    EXPECT_EQ(survey->m_name, "North");
    EXPECT_EQ(survey->m_projectPath, P);
    EXPECT_EQ(survey->m_folder, folder);
    EXPECT_EQ(survey->m_dataFile, folder + "/data");
    EXPECT_EQ(survey->m_descriptionFile, folder + "/Description.file");
    EXPECT_TRUE(survey->m_locations.empty());
    // Creating a survey writes its description only; the data file is not there until something is
    // saved.
    EXPECT_FALSE(fs::exists(folder + "/data"));
    EXPECT_EQ(fs::file_size(folder + "/Description.file"), 1000u);
    auto description = QuandorFileSystem::singleton().dataStore_read(folder + "/Description.file");
    EXPECT_EQ(description->value_get("Count", ""), "0");
    // The pattern asks for a two-digit day, as in "Mon Mar 04 10:00:00 2024".
    EXPECT_TRUE(std::regex_match(description->value_get("Time", ""),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}")))
        << description->value_get("Time", "");

    // With a record under "data": the locations come from it, the description from its file.
    const std::string record =
        surveyRecord("North", {locationRecord("A", "UpholeType_DepthVint", kVint, false)}, 1).b;
    auto buffer = bufferOf(record);
    QuandorFileSystem::singleton().buffer_save(folder + "/data", buffer, false);
    // The data file holds 1 location, so a count of 7 can come from nowhere but the description
    // file.
    description->value_put("Count", "7");
    QuandorFileSystem::singleton().dataStore_save(folder + "/Description.file", description);
    r = QuandorTest::capture([&] { survey = std::make_shared<UpholeSurvey>(P, "North"); });
    ASSERT_EQ(survey->m_locations.size(), 1u);
    EXPECT_EQ(survey->m_locations[0]->m_name, "A");
    EXPECT_EQ(survey->m_description->value_get("Count", ""), "7");

    // A bad name touches no file.
    for (const char* bad : {"", "..", "a/b"}) {
        r = QuandorTest::capture([&] { survey = std::make_shared<UpholeSurvey>(P + "/other", bad); });
        EXPECT_EQ(r.reports, 1) << bad;
        EXPECT_EQ(survey->m_folder, "");
        EXPECT_EQ(survey->m_dataFile, "");
    }
    EXPECT_FALSE(fs::exists(P + "/other"));
}
