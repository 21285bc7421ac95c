/*
 * Checks how LAS text becomes sections, parameters and curve samples. Most cases write text to a
 * temporary file and call setFileName, which does the whole parse; afterwards the parser's fields
 * are plain results to compare. Header lines go through WellLogParameter, which splits key, units,
 * data and description, and the ~A rows fill Values and ValueValid of the curves declared under
 * ~C. The two arrays belong together: an absent sample has a false flag and -9999 as its value.
 * Some cases also use the parameter, section and trim functions without a file.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "WellLog/WellLogCurve.h"
#include "WellLog/WellLogParameter.h"
#include "WellLog/WellLogParser.h"
#include "WellLog/WellLogSection.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>

using namespace Velmora;

namespace {

// Depth falls from 1670 to 1669.5 in steps of -0.125, which makes five rows. The null value
// appears in two spellings, -999.25 and -999.2500, because the parser tells them apart. The DT
// line carries text in its data field, and the line starting with # must not become a parameter.
const char* const kLas = R"(~Version information
 VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.   NO  : ONE LINE PER DEPTH STEP
~Well information
#MNEM.UNIT   DATA            : DESCRIPTION
 STRT.M      1670.0000       : START DEPTH
 STOP.M      1669.5000       : STOP DEPTH
 STEP.M      -0.1250         : STEP
 NULL.       -999.25         : NULL VALUE
 WELLX.M     5000.5          : X
 WELLY.M     6000.25         : Y
 EKB.M       123.4           : KELLY BUSHING
 API.        12-345-67890    : API NUMBER
 UWI.        100123456789W500 : UNIQUE WELL ID
 LABL.       Test well       : LABEL
 DATE.       13-DEC-86       : LOG DATE
~Curve information
 DEPT.M                      : 1  DEPTH
 DT.US/M     60 520 32 00    : 2  SONIC TRANSIT TIME
 GR.GAPI                     : 3  GAMMA RAY
~Parameter information
 BHT.DEGC    35.5000         : BOTTOM HOLE TEMPERATURE
~Other information
 Free text here.
~A  DEPTH     DT       GR
1670.000   123.450   -999.25
1669.875   -999.2500 46.2
1669.750   123.450   47.0
1669.625   123.450   48.0
1669.500   123.450   49.0
)";

// Expects text with bare line feeds; text that already has CRLF would get a second carriage
// return.
std::string withCrLf(const std::string& text)
{
    return std::regex_replace(text, std::regex("\n"), "\r\n");
}

std::string writeFile(const QuandorTest::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = (dir / name).string();
    // Binary mode keeps the line ends exactly as given on each platform. The temporary stream is
    // closed at the end of the statement, so the file is complete when the parser opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(WellLogParser, ReadsAComplete20File)
{
    QuandorTest::TempDir dir;
    // Both line-end styles have to give identical results, down to the trimmed strings; a carriage
    // return left at a line end would show up in the text comparisons.
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        const std::string path = writeFile(dir, "a.las", crlf ? withCrLf(kLas) : std::string(kLas));
        WellLogParser p;
        auto r = QuandorTest::capture([&] { p.setFileName(path); });
        EXPECT_EQ(r.reports, 0);
        // A curve line with data in it is printed but not reported as an error, hence zero reports
        // above.
        EXPECT_TRUE(r.printed("WellLogParser::curves_generate()  FileName " + path
                              + " p->Key DT p->Units US/M p->Data 60 520 32 00 p->Description  2  SONIC TRANSIT TIME"));
        ASSERT_TRUE(p.Valid);
        EXPECT_EQ(p.Start, 1670);
        EXPECT_EQ(p.Stop, 1669.5);
        EXPECT_EQ(p.Step, -0.125);
        EXPECT_EQ(p.WellX, 5000.5);
        EXPECT_EQ(p.WellY, 6000.25);
        EXPECT_DOUBLE_EQ(p.ElevationKB, 123.4);
        EXPECT_EQ(p.API, "12-345-67890");
        EXPECT_EQ(p.UWI, "100123456789W500");
        EXPECT_EQ(p.Label, "Test well");
        EXPECT_EQ(p.Date, "13-DEC-86");
        // The null is kept twice: the text is what samples are compared with, the number is its
        // parsed form.
        EXPECT_EQ(p.NullText, "-999.25");
        EXPECT_EQ(p.NullValue, -999.25);
        EXPECT_EQ(p.SampleCount, 5);
        EXPECT_EQ(p.CurveNames, "DEPT,DT,GR");
        ASSERT_EQ(p.Curves.size(), 3u);
        // Row 0 of GR holds exactly the NULL text, so the sample is absent and its value is the
        // filler -9999.
        EXPECT_FALSE(p.Curves[2]->ValueValid->get(0));
        EXPECT_EQ(p.Curves[2]->Values->get(0), -9999);
        // The null test compares text, not numbers: -999.2500 differs from -999.25 as a string and
        // therefore counts as a real sample.
        EXPECT_TRUE(p.Curves[1]->ValueValid->get(1));
        EXPECT_EQ(p.Curves[1]->Values->get(1), -999.25);
        EXPECT_EQ(p.Curves[0]->Values->get(4), 1669.5);
        EXPECT_EQ(p.Sections.size(), 6u);
        EXPECT_EQ(p.RawLines.size(), p.TrimmedLines.size());

        auto curves = p.curves_table();
        EXPECT_EQ(curves->name(), "Curves");
        ASSERT_EQ(curves->row_count(), 5u);
        EXPECT_EQ(curves->column_names(), (std::vector<std::string>{"DEPT", "DT", "GR"}));
        EXPECT_EQ(curves->getString(0, 1), "123.450000");
        // An absent sample becomes a single blank in the table, not the filler number, while
        // present ones are written with six decimals.
        EXPECT_EQ(curves->getString(0, 2), " ");

        auto parameters = p.section_get("~W")->parameterTable("W");
        const std::vector<std::string> order{"Key", "Units", "Description", "Value"};
        ASSERT_EQ(parameters->column_count(), 4u);
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(parameters->column_name(c), order[c]);
        // Eleven parameters, STRT to DATE; the # line among them is not counted.
        ASSERT_EQ(parameters->row_count(), 11u);
        EXPECT_EQ(parameters->getString(0, 0), "STRT");
        EXPECT_EQ(parameters->getString(0, 1), "M");
        EXPECT_EQ(parameters->getString(0, 2), " START DEPTH");
        EXPECT_EQ(parameters->getString(0, 3), "1670.0000");

        auto bounds = Bounds::instance();
        // The absent first sample is left out of the range. Had the filler been used, the minimum
        // would be -9999 instead of 46.2.
        p.Curves[2]->range(bounds);
        EXPECT_EQ(bounds->m_min, 46.2);
        EXPECT_EQ(bounds->m_max, 49.0);
        // A null bounds pointer has to be tolerated; the call only needs to return.
        p.Curves[2]->range(nullptr);
    }
}

TEST(WellLogParser, ParameterLines)
{
    // The first dot ends the key, so A.B.C has the key A and the units B.C. Units run up to the
    // next blank, and the colon inside 12:30 does not end the data. Key and data are trimmed,
    // while the description keeps its leading blank. A line that does not fit the pattern is
    // marked invalid.
    const struct {
        const char* line;
        bool valid;
        const char *key, *units, *data, *description;
    } cases[] = {
        {"STRT.M        1670.0000 : START DEPTH", true, "STRT", "M", "1670.0000", " START DEPTH"},
        {"A.B.C 10 : x", true, "A", "B.C", "10", " x"},
        {"TIME. 12:30 : x", true, "TIME", "", "12:30", " x"},
        {"UWI .      : UNIQUE WELL ID", true, "UWI", "", "", " UNIQUE WELL ID"},
        {"STRT.M:1670", false, "", "", "", ""},
        {"# xyz : 1.2", false, "", "", "", ""},
        {"~W", false, "", "", "", ""},
        {".M 1 : leading dot", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WellLogParameter p(c.line);
        EXPECT_EQ(p.Valid, c.valid);
        // The strings of an invalid line are not checked, so nothing here fixes what they hold.
        if (!c.valid)
            continue;
        EXPECT_EQ(p.Key, c.key);
        EXPECT_EQ(p.Units, c.units);
        EXPECT_EQ(p.Data, c.data);
        EXPECT_EQ(p.Description, c.description);
    }

    // Both functions change their argument, so each line works on the result of the one before.
    // The second argument is a set of characters, not a suffix: trimming abc by the set abc leaves
    // an empty string, and an empty set trims nothing.
    std::string text = "xxabcxx";
    EXPECT_EQ(rtrim(text, "x"), "xxabc");
    EXPECT_EQ(ltrim(text, "x"), "abc");
    EXPECT_EQ(ltrim(text, ""), "abc");
    EXPECT_EQ(rtrim(text, "abc"), "");
}

TEST(WellLogParser, EdgeCases)
{
    QuandorTest::TempDir dir;
    // Each call overwrites the same file. That works because setFileName has read the whole text
    // by the time it returns, and earlier parsers are not asked to read again.
    auto parse = [&](const std::string& text) {
        auto p = std::make_shared<WellLogParser>();
        const std::string path = writeFile(dir, "x.las", text);
        QuandorTest::capture([&] { p->setFileName(path); });
        return p;
    };
    const std::string V = "~V\nVERS. 2.0 : v\n";
    const std::string C = "~C\nDEPT.M : d\nGR.GAPI : g\n";

    // Comment row in ~A: counted and skipped; lower-case strt; repeated mnemonic; bad STRT.
    auto p = parse(V + "~W\nstrt.M 10 : s\nSTOP.M abc : s\nAPI. 1 : a\nAPI. 2 : a\nNULL. -1 : n\n" + C
                   + "~A\n10 1\n# comment row\n11 -1\n12 x\n");
    ASSERT_TRUE(p->Valid);
    EXPECT_EQ(p->Start, 10);
    // A value without a number leaves the field at -999999, the same mark that an absent
    // coordinate has.
    EXPECT_EQ(p->Stop, -999999);
    // The later API line wins both in the field and in ParameterMap, whereas the Parameters list
    // keeps both lines and so has five entries.
    EXPECT_EQ(p->API, "2");
    EXPECT_EQ(p->section_get("~W")->Parameters.size(), 5u);
    EXPECT_EQ(p->section_get("~W")->ParameterMap.at("API")->Data, "2");
    // The comment row takes up sample index 1, so the rows after it keep their line positions: 11
    // is at index 2 and 12 at index 3.
    EXPECT_EQ(p->SampleCount, 4);
    EXPECT_FALSE(p->Curves[1]->ValueValid->get(1));
    EXPECT_FALSE(p->Curves[1]->ValueValid->get(2)) << "the NULL text";
    EXPECT_FALSE(p->Curves[1]->ValueValid->get(3)) << "no number";
    // Samples of one row are judged separately; the bad text in GR does not invalidate the depth
    // beside it.
    EXPECT_TRUE(p->Curves[0]->ValueValid->get(3));

    // Fields run between spaces and lose the other blanks at their ends; a tab inside one does
    // not split it, and a row of the wrong field count gives no samples.
    p = parse(V + "~W\nSTRT.M 10 : s\n" + C + "~A\n  10   1  \r\n11\t 2\n12\t3 4\n13\t4\n");
    ASSERT_TRUE(p->Valid);
    ASSERT_EQ(p->SampleCount, 4);
    // In row 2 the fields are "12\t3" and "4": the tab does not split, so the first reads as its
    // leading number 12. Row 3 has no space at all and is a single field where two are needed, so
    // it is checked as absent after the loop.
    const double depth[] = {10, 11, 12};
    const double gamma[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(p->Curves[0]->ValueValid->get(i) && p->Curves[1]->ValueValid->get(i)) << i;
        EXPECT_EQ(p->Curves[0]->Values->get(i), depth[i]) << i;
        EXPECT_EQ(p->Curves[1]->Values->get(i), gamma[i]) << i;
    }
    EXPECT_FALSE(p->Curves[0]->ValueValid->get(3));

    // Only the ~A header: no samples and an empty table.
    p = parse(V + "~W\nSTRT.M 10 : s\n" + C + "~ASCII\n");
    ASSERT_TRUE(p->Valid);
    EXPECT_EQ(p->SampleCount, 0);
    // The table has no columns at all here, although two curves are declared.
    EXPECT_EQ(p->curves_table()->column_count(), 0u);
    EXPECT_EQ(p->curves_table()->row_count(), 0u);

    // Lower-case data header: not accepted.
    p = parse(V + "~W\n" + C + "~a\n1 2\n");
    EXPECT_FALSE(p->Valid);

    // Missing file, and a key no section has.
    WellLogParser q;
    // A file that cannot be read leaves the parser invalid, and setFileName returns normally.
    q.setFileName((dir / "missing.las").string());
    EXPECT_FALSE(q.Valid);
    std::shared_ptr<WellLogSection> s;
    // An unknown section key gives a null pointer plus an error report, so callers must test the
    // result.
    auto r = QuandorTest::capture([&] { s = p->section_get("~X"); });
    EXPECT_FALSE(s);
    EXPECT_TRUE(r.reported("Key not found"));
}

TEST(WellLogParser, RowFieldsReadAsNumbers)
{
    // Each field as the second value of a row, after a tab and a space, every other row ending in
    // '\r': the value is the correctly rounded one (what a literal gives), a prefix number counts,
    // and text with none or the NULL text is an absent sample.
    const struct {
        const char* text;
        bool valid;
        double value;
    } cases[] = {
        {"0", true, 0.0},
        {"-0", true, -0.0},
        {"-0.000", true, -0.0},
        {"1670.000", true, 1670.0},
        {"0.1", true, 0.1},
        {"0.3", true, 0.3},
        {"123.450", true, 123.45},
        {"-999.2500", true, -999.25},
        {"00012.5000", true, 12.5},
        {"2.3100", true, 2.31},
        {"9007199254740992", true, 9007199254740992.0},
        {"9007199254740993", true, 9007199254740993.0},
        {"12345678901234567890", true, 12345678901234567890.0},
        {"0.30000000000000004", true, 0.30000000000000004},
        {"3.14159265358979323846", true, 3.14159265358979323846},
        {"-123456789.123456789", true, -123456789.123456789},
        {"0.0000000000000000001", true, 0.0000000000000000001},
        {"1e5", true, 1e5},
        {"1.5E-3", true, 1.5e-3},
        {"+5", true, 5.0},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"12x", true, 12.0},
        {"1.2.3", true, 1.2},
        {"inf", true, std::numeric_limits<double>::infinity()},
        {"x", false, 0},
        {"-", false, 0},
        {"-999.25", false, 0},
    };
    std::string text = "~V\nVERS. 2.0 : v\n~W\nNULL. -999.25 : n\n~C\nDEPT.M : d\nX.U : x\n~A\n";
    int i = 0;
    for (const auto& c : cases) {
        // The row number doubles as the depth, which lets the first curve prove that no row was
        // shifted or lost. Odd rows end in a carriage return, so number reading is tried with and
        // without one.
        text += std::to_string(i) + "\t " + c.text + (i % 2 ? "\r\n" : "\n");
        ++i;
    }
    QuandorTest::TempDir dir;
    const std::string path = writeFile(dir, "rows.las", text);
    auto p = std::make_shared<WellLogParser>();
    QuandorTest::capture([&] { p->setFileName(path); });
    ASSERT_TRUE(p->Valid);
    ASSERT_EQ(p->SampleCount, static_cast<int32_t>(std::size(cases)));
    i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(p->Curves[0]->ValueValid->get(i));
        EXPECT_EQ(p->Curves[0]->Values->get(i), i);
        ASSERT_EQ(p->Curves[1]->ValueValid->get(i), c.valid);
        if (c.valid) {
            const double v = p->Curves[1]->Values->get(i);
            EXPECT_EQ(v, c.value);
            // -0.0 and 0.0 compare equal, so the sign bit is checked separately; otherwise a lost
            // minus on zero would pass unnoticed.
            EXPECT_EQ(std::signbit(v), std::signbit(c.value));
        } else {
            EXPECT_EQ(p->Curves[1]->Values->get(i), -9999);
        }
        ++i;
    }

    // The line lists hold what the file's lines are: as read, and trimmed; the sections' lines
    // stay readable after the parser is gone.
    std::vector<std::string> lines;
    // Reads the same file independently of the parser, which gives the line lists something to be
    // compared with.
    ASSERT_TRUE(QuandorFileSystem::singleton().ascii_read(path, lines, false));
    ASSERT_EQ(p->RawLines.size(), lines.size());
    ASSERT_EQ(p->TrimmedLines.size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(p->RawLines[k], lines[k]);
        std::string trimmed = lines[k];
        // Trims in place: rtrim hands back the string it changed, and ltrim goes on with that same
        // string.
        ltrim(rtrim(trimmed));
        EXPECT_EQ(p->TrimmedLines[k], trimmed);
    }
    auto data = p->section_get("~A");
    // The section is held by its own pointer while the parser goes away. If its lines merely
    // pointed into text freed with the parser, the reads below would touch dead memory.
    p.reset();
    // One more than the number of cases, because the ~A header line belongs to the section. Index
    // 2 is therefore the second case, the -0 row, without its carriage return.
    ASSERT_EQ(data->RawLines.size(), std::size(cases) + 1);
    EXPECT_EQ(data->RawLines[2], "1\t -0") << "the line as the parser trimmed it";
    EXPECT_EQ(data->TrimmedLines.back(), std::to_string(std::size(cases) - 1) + "\t -999.25");

    // A line handed in as text is the section's own copy.
    WellLogSection section;
    {
        std::string line = "  STRT.M 10 : s  ";
        section.addLine(line);
        // Overwrites the caller's characters without changing the length, so a section that only
        // referred to the string would now show x's.
        line.assign(line.size(), 'x');
    }
    ASSERT_EQ(section.RawLines.size(), 1u);
    EXPECT_EQ(section.RawLines[0], "  STRT.M 10 : s  ");
    EXPECT_EQ(section.TrimmedLines[0], "STRT.M 10 : s");
    // addLine also parses the line, so the parameter can be looked up at once.
    EXPECT_EQ(section.ParameterMap.at("STRT")->Data, "10");
}
