/*
 * Pins down the exact results of the Tools_Strings helpers: splitting and quoting of delimited
 * text, name comparison, number parsing and printing, and character and prefix filtering. Most
 * tests walk a table of inputs with expected results, and the failure message carries the row's
 * text or input so that a broken row can be found. Where a helper also prints or reports, the call
 * runs inside QuandorTest::capture and the captured text is checked along with the returned value.
 * Number printing is additionally compared with the C library, and one test repeats parsing and
 * printing under a locale whose decimal sign is a comma.
 */
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using Strings = std::vector<std::string>;

// string_vsprintf takes a va_list, so this wrapper lets the tests pass plain arguments. The result
// is held in a local because va_end has to run after the call and before the return.
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = Tools_Strings::string_vsprintf(fmt, args);
    va_end(args);
    return out;
}

// The C library's own rendering, used as the reference for toStr. 512 bytes are enough for the
// largest double at six decimals: a sign, 309 digits, the point and 6 decimals make 317
// characters. It follows the current locale, which the comma locale test relies on for its last
// check.
std::string printfFixed(double value, int precision)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.*f", precision, value);
    return buffer;
}

} // namespace

TEST(Tools_Strings, SplittersTokeniseTrimAndAppend)
{
    enum Kind { CSV, KeepEmpty, Dot, Space };
    struct Case {
        const char* what;
        Kind kind;
        std::string text;
        // What the list holds before the call; a non-empty value shows that a splitter adds to the
        // list instead of replacing it.
        Strings before;
        Strings expected;
    };
    // The same text is given to both comma splitters to show where they differ: "a,b," has an
    // empty third field that splitCSV drops and splitCSV_KeepEmpty keeps. For empty text the
    // latter still yields one empty field, while the other splitters yield none. Splitting at a
    // character drops empty pieces too, so "..x" adds just "x".
    const std::vector<Case> cases = {
        {"blanks and an empty field", CSV, " a , b ,, c ", {}, {"a", "b", "c"}},
        {"blanks and an empty field kept", KeepEmpty, " a , b ,, c ", {}, {"a", "b", "", "c"}},
        {"trailing comma", CSV, "a,b,", {}, {"a", "b"}},
        {"trailing comma kept", KeepEmpty, "a,b,", {}, {"a", "b", ""}},
        {"empty text", CSV, "", {}, {}},
        {"empty text kept", KeepEmpty, "", {}, {""}},
        {"empty text at a character", Dot, "", {}, {}},
        {"empty text at blanks", Space, "", {}, {}},
        {"all six blanks trimmed, inner ones kept", KeepEmpty, "\tx  y\r\n, \t\r\n\f\v ,\v z\f",
         {}, {"x  y", "", "z"}},
        {"CR of a CR-LF line", CSV, "1.5,2.5\r", {}, {"1.5", "2.5"}},
        {"quotes are ordinary characters", CSV, "\"x,y\",z", {}, {"\"x", "y\"", "z"}},
        {"list is appended to", CSV, "n1,n2", {"old"}, {"old", "n1", "n2"}},
        {"runs of blanks; a tab is no separator", Space, "  one   two\tthree  ", {},
         {"one", "two\tthree"}},
        {"split at a given character", Dot, "/data/run.2/a.sgy", {}, {"/data/run", "2/a", "sgy"}},
        {"leading separators", Dot, "..x", {"k"}, {"k", "x"}},
    };
    for (const Case& c : cases) {
        Strings list = c.before;
        switch (c.kind) {
        case CSV: Tools_Strings::splitCSV(c.text, list); break;
        case KeepEmpty: Tools_Strings::splitCSV_KeepEmpty(c.text, list); break;
        case Dot: Tools_Strings::splitChar(c.text, list, '.'); break;
        case Space: Tools_Strings::splitSpace(c.text, list); break;
        }
        EXPECT_EQ(list, c.expected) << c.what;
    }
}

TEST(Tools_Strings, NameComparisons)
{
    enum Kind { IgnoreCase, Starts, Ends };
    struct Case {
        Kind kind;
        std::string a;
        std::string b;
        bool expected;
    };
    // Prefix and suffix tests are case sensitive, unlike compareIgnoreCase. An empty prefix or
    // suffix matches, and one longer than the text does not match, even when the text is a part of
    // it, as with "gy" and "sgy".
    const std::vector<Case> cases = {
        {IgnoreCase, "ShotID", "shotid", true},
        {IgnoreCase, "Shot", "Shots", false},
        {IgnoreCase, "", "", true},
        {IgnoreCase, "Trace_1", "TRACE_1", true},
        {IgnoreCase, "\xC9t", "\xE9t", false}, // only ASCII letters fold
        {IgnoreCase, "a", "b", false},
        {Starts, "Pick_A", "Pick", true},
        {Starts, "pick_b", "Pick", false},
        {Starts, "abc", "", true},
        {Starts, "", "", true},
        {Starts, "ab", "abc", false},
        {Ends, "line.sgy", ".sgy", true},
        {Ends, "line.SGY", ".sgy", false},
        {Ends, "abc", "", true},
        {Ends, "gy", "sgy", false},
    };
    for (const Case& c : cases) {
        bool got = false;
        switch (c.kind) {
        case IgnoreCase: got = Tools_Strings::compareIgnoreCase(c.a, c.b); break;
        case Starts: got = Tools_Strings::startsWith(c.a, c.b); break;
        case Ends: got = Tools_Strings::endsWith(c.a, c.b); break;
        }
        EXPECT_EQ(got, c.expected) << "kind " << c.kind << " '" << c.a << "' '" << c.b << "'";
    }
}

TEST(Tools_Strings, EndingIntegerAndCaseConversion)
{
    // Only a lone final digit is read: "Layer3" gives 3, but "Layer10" gives -9999, not 10 or 0. A
    // blank after the digit also gives -9999. Empty text has a different value, -999, so a caller
    // that tests for failure has to know both.
    const std::vector<std::pair<std::string, int>> endings = {
        {"Layer3", 3}, {"9", 9}, {"Layer10", -9999}, {"Layer", -9999}, {"Layer3 ", -9999}, {"", -999},
    };
    for (const auto& [text, expected] : endings)
        EXPECT_EQ(Tools_Strings::getEndingInteger(text), expected) << "'" << text << "'";

    // The last byte lies outside ASCII and must come through unchanged, in both directions.
    EXPECT_EQ(Tools_Strings::to_upper("update Shot set x=1 \xE9"), "UPDATE SHOT SET X=1 \xE9");
    EXPECT_EQ(Tools_Strings::to_lower("Probability_MODEL \xC9"), "probability_model \xC9");
}

TEST(Tools_Strings, ToIntReadsLeadingNumberClampsAndNeverThrows)
{
    struct Case {
        std::string text;
        int defaultValue;
        int minimum;
        int maximum;
        int expected;
    };
    // Reading stops at the first character that cannot continue the number, and the bounds apply
    // to what was read. "- 5" has a blank after its sign, so no number is found and the default
    // comes back. 99999999999 does not fit in 32 bits and must end at the maximum instead of
    // wrapping round; the 27-digit rows exceed 64 bits as well and still end at the matching
    // limit.
    const std::vector<Case> cases = {
        {"42abc", -1, 0, 100, 42},
        {"500", -1, 0, 100, 100},
        {"-50", -1, 0, 100, 0},
        {"abc", -1, 0, 100, -1},
        {"abc", 500, 0, 100, 500}, // the default is not clamped
        {"", -1, 0, 100, -1},
        {"true", 7, 0, 100, 7},
        {"- 5", 3, -10, 10, 3},
        {" \t+7", -1, -10, 10, 7},
        {"0x1A", -1, -100, 100, 0}, // base 10 only
        {"12.9", -1, -100, 100, 12},
        {"99999999999", -9999, -2000000000, 2000000000, 2000000000},
        {"-99999999999", -9999, -2000000000, 2000000000, -2000000000},
        {"999999999999999999999999999", -9999, INT_MIN, INT_MAX, INT_MAX},
        {"-999999999999999999999999999", -9999, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tools_Strings::toInt(c.text, c.defaultValue, c.minimum, c.maximum), c.expected)
            << "'" << c.text << "'";
}

TEST(Tools_Strings, ToDoubleReadsLeadingNumberClampsAndReportsNonNumbers)
{
    struct Case {
        std::string text;
        double defaultValue;
        double minimum;
        double maximum;
        double expected;
        // Whether the call is expected to print its exception line; the rows without it must print
        // nothing.
        bool printsException;
    };
    // Bounds apply after the number is read: "-3e2" is -300 and becomes -100, and "1e999"
    // overflows and becomes the maximum, 1e20. "0x1p3" is hexadecimal, 1 times 2 to the power 3,
    // hence 8. Empty text returns the default silently, whereas a single blank returns it with the
    // printed line. The words true and false are matched in lower case only, so "TRUE" counts as
    // no number.
    const std::vector<Case> cases = {
        {"true", 5, 10, 20, 1.0, false}, // bypasses the bounds
        {"false", 5, 10, 20, 0.0, false},
        {"", 5, 10, 20, 5, false},
        {"-3e2", 0, -100, 100, -100, false},
        {"250", 0, -100, 100, 100, false},
        {" 1.5 m", 0, -100, 100, 1.5, false},
        {"0x1p3", 0, -100, 100, 8, false},
        {"1e999", -9999, -1e20, 1e20, 1e20, false},
        {"-1e999", -9999, -1e20, 1e20, -1e20, false},
        {"1e-400", -9999, -1e20, 1e20, 0.0, false},
        {"inf", -9999, -1e20, 1e20, 1e20, false},
        {"TRUE", -9999, -1e20, 1e20, -9999, true},
        {"abc", 50, 0, 10, 50, true}, // the default is not clamped
        {" ", 3, 0, 10, 3, true},
    };
    for (const Case& c : cases) {
        double got = 0;
        // The value is stored from inside the lambda, so one call supplies both the result and the
        // text it printed.
        const std::string printed =
            QuandorTest::capture([&] { got = Tools_Strings::toDouble(c.text, c.defaultValue, c.minimum, c.maximum); })
                .out;
        EXPECT_EQ(got, c.expected) << "'" << c.text << "'";
        EXPECT_EQ(printed, c.printsException ? "Tools_Strings::toDouble EXCEPTION " + c.text + "\n" : "")
            << "'" << c.text << "'";
    }
    // NaN passes through the bounds unchanged. It stands outside the table because NaN is unequal
    // to itself, so EXPECT_EQ would fail even on the right result.
    EXPECT_TRUE(std::isnan(Tools_Strings::toDouble("nan", 0, -1, 1)));
}

TEST(Tools_Strings, ToStrWritesFixedDecimalsAsPrintfDoes)
{
    // Decimals from 1 to 4 are used as given; the other counts tried, 0, 5 and negative ones, fall
    // back to six. That is why 3.14159 with 5 decimals prints as 3.141590.
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {2.5, 0, "2.500000"},
        {3.14159, 2, "3.14"},
        {3.14159, 5, "3.141590"},
        {3.14159, 4, "3.1416"},
        {-1.0, -3, "-1.000000"},
        {1.25, 1, "1.2"},   // ties of exact binary values round to even
        {2.675, 2, "2.67"}, // 2.675 is stored just below
        {1e20, 3, "100000000000000000000.000"},
        {-0.0, 1, "-0.0"},
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(Tools_Strings::toStr(value, decimals), expected) << value << " " << decimals;

    // Against the C library over magnitudes, signs, halves and the extremes.
    const std::vector<double> values = {0.0, 0.5, 0.05, 0.0005, 1e-7, 123.456789, -987654.3215,
                                        1.0 / 3.0, 5e-324, 1e300, std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN()};
    // Pairs of the decimals handed to toStr and the precision printf needs for the same text;
    // counts outside 1 to 4 map to 6.
    const std::vector<std::pair<int, int>> decimalsToPrecision = {{0, 6}, {1, 1}, {2, 2}, {3, 3},
                                                                  {4, 4}, {5, 6}, {12, 6}, {-1, 6}};
    // Every value meets every pair, 13 times 8 comparisons. Comparing text rather than numbers
    // lets NaN, infinity and the sign of zero be checked like the rest.
    for (double value : values)
        for (const auto& [decimals, precision] : decimalsToPrecision)
            EXPECT_EQ(Tools_Strings::toStr(value, decimals), printfFixed(value, precision))
                << value << " " << decimals;
}

TEST(Tools_Strings, ToStrI64GroupsDigitsByThree)
{
    // The sign does not count as a digit, so -123456 is "-123,456" with no comma after the minus.
    // The smallest int64_t is included because its magnitude does not fit in an int64_t, so simply
    // negating the value would overflow.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-123, "-123"},
        {-9999, "-9,999"},
        {-123456, "-123,456"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Tools_Strings::toStrI64(value), expected) << value;
}

TEST(Tools_Strings, StringVsprintfSizesExactlyAndReportsEncodingErrors)
{
    EXPECT_EQ(format("%s=%d %.2f", "n", 42, 0.125), "n=42 0.12");
    EXPECT_EQ(format(""), "");
    // A result of 701 characters, 700 from the zero-padded width and one for the bar, to exercise
    // long output. Its last seven characters start at index 694.
    const std::string wide = format("%0700d|", 7);
    ASSERT_EQ(wide.size(), 701u);
    EXPECT_EQ(wide.substr(694), "000007|");
    // The terminating null that C formatting writes must not be counted in the string's length.
    EXPECT_EQ(wide.find('\0'), std::string::npos);

    // A wide character that the C locale's character set cannot write.
    std::string failed;
    // The conversion fails after "x" could already have been written, so the empty result below
    // shows that no partial text is returned.
    const auto got = QuandorTest::capture([&] { failed = format("x%lsy", L"\u00e9"); });
    const std::string& printed = got.out;
    EXPECT_EQ(failed, "");
    EXPECT_EQ(got.reports, 1);
    EXPECT_NE(printed.find("FILE: Shared/tools_strings"), std::string::npos) << printed;
    EXPECT_NE(printed.find("MESSAGE: string_vsprintf encoding error"), std::string::npos) << printed;
}

TEST(Tools_Strings, NumbersUseThePointUnderACommaLocale)
{
    QuandorTest::CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    // Proves that the comma locale is really in force: strtod stops at the point and yields 1.
    // Otherwise the checks below could pass without testing anything.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the C library now reads the comma locale";

    EXPECT_EQ(Tools_Strings::toDouble("1.5", 0, -10, 10), 1.5);
    EXPECT_EQ(Tools_Strings::toDouble("-2.25e1", 0, -100, 100), -22.5);
    EXPECT_EQ(Tools_Strings::toStr(1.5, 0), "1.500000");
    EXPECT_EQ(Tools_Strings::toStr(-2.25, 2), "-2.25");
    EXPECT_EQ(format("%f,%.1f,%ld", 1.5, 2.25, 1234567L), "1.500000,2.2,1234567");
    EXPECT_EQ(Tools_Strings::toStrI64(1234567), "1,234,567");

    // The strtod/strtoll stand-ins read the point and report where they stopped and overflow
    // as strtod/strtoll do.
    const std::string text = "2.5;x";
    char* end = nullptr;
    EXPECT_EQ(Tools_Strings::strtod_C(text.c_str(), &end), 2.5);
    // Three characters were consumed, so the end pointer stands on the semicolon.
    EXPECT_EQ(end, text.c_str() + 3);
    EXPECT_EQ(Tools_Strings::strtod_C("abc", nullptr), 0.0);
    // strtod sets errno on overflow but does not clear it on success, so it is zeroed first to
    // keep an older ERANGE from satisfying the check.
    errno = 0;
    EXPECT_TRUE(std::isinf(Tools_Strings::strtod_C("1e999", nullptr)));
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(Tools_Strings::strtoll_C(" -42.9", &end), -42);
    EXPECT_STREQ(end, ".9");
    // Twenty nines exceed the long long range, and the result stays at its maximum.
    EXPECT_EQ(Tools_Strings::strtoll_C("99999999999999999999", nullptr), LLONG_MAX);
    // The thread's own locale is back after formatting.
    EXPECT_EQ(printfFixed(1.5, 1), "1,5");
}

TEST(Tools_Strings, CsvFieldsQuoteOnlyWhenNeededAndReadBackWhole)
{
    // A comma, a quote, a line feed or a carriage return makes a field quoted, and inner quotes
    // are doubled. Outer blanks alone do not, so " spaced " is written bare and would lose its
    // blanks when read by splitCSV_Quoted.
    const struct {
        std::string field;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" spaced ", " spaced "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Tools_Strings::csvField(c.field), c.written);
        // The text already present shows that appendCSVField adds to the end and writes no
        // separator itself; the caller supplies the comma.
        std::string out = "x,";
        Tools_Strings::appendCSVField(out, c.field);
        EXPECT_EQ(out, "x," + c.written);
    }

    // Round trip of quoted fields; unquoted ones are trimmed and empty ones dropped.
    Strings tokens{"kept"};
    // The first field carries a comma, quotes and a line feed, so it must survive as one token. "
    // plain " is trimmed and the empty field after it is dropped, while " x, y " keeps its blanks
    // because its comma forced quotes. The earlier "kept" shows that tokens are appended.
    EXPECT_TRUE(Tools_Strings::splitCSV_Quoted(Tools_Strings::csvField("a,\"b\"\nc") + ", plain ,," +
                                                   Tools_Strings::csvField(" x, y "),
                                               tokens));
    EXPECT_EQ(tokens, (Strings{"kept", "a,\"b\"\nc", "plain", " x, y "}));

    // Text after a closing quote up to the comma is dropped; an unclosed quote is reported.
    tokens.clear();
    EXPECT_TRUE(Tools_Strings::splitCSV_Quoted("\"q\"junk,last", tokens));
    EXPECT_EQ(tokens, (Strings{"q", "last"}));
    tokens.clear();
    EXPECT_FALSE(Tools_Strings::splitCSV_Quoted("first,\"open", tokens));
    // Fields completed before the unclosed quote stay in the list and the open one is not added,
    // so the return value is the sign that the list is incomplete.
    EXPECT_EQ(tokens, (Strings{"first"}));
}

TEST(Tools_Strings, RemoveCrapKeepsLettersDigitsAndAllowed)
{
    struct Case {
        std::string text;
        std::vector<char> allowed;
        std::string expected;
    };
    // The minus is dropped unless allowed, so "-12.5" loses its sign. Bytes outside ASCII are not
    // letters here, and both bytes of each UTF-8 character go, unless such a byte is listed as
    // allowed. The literal is split before "e" because that letter would otherwise be read as part
    // of the hex escape.
    const std::vector<Case> cases = {
        {"-12.5, 3\t;x", {',', '.'}, "12.5,3x"},
        {"a b_c", {}, "abc"},
        {"Gr\xC3\xBC\xC3\x9F" "e 2", {}, "Gre2"},
        {"\xE9t\xE9", {'\xE9'}, "\xE9t\xE9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tools_Strings::removeCrap(c.text, c.allowed), c.expected) << c.text;

    // The file variant also keeps the slash, hyphen, point and underscore, so folder parts and
    // extensions survive, while blanks, parentheses, colons and wildcards are removed.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"My Data (copy)/run-1.csv", "MyDatacopy/run-1.csv"},
        {"Profile (single)", "Profilesingle"},
        {"Shot/Station stacks", "Shot/Stationstacks"},
        {"a_b.c:d*e?", "a_b.cde"},
    };
    for (const auto& [text, expected] : files)
        EXPECT_EQ(Tools_Strings::removeCrap_File(text), expected) << text;
}

TEST(Tools_Strings, PrefixFilterAndIntersection)
{
    const Strings picks = {"Pick_A", "pick_b", "Pick_C"};
    // Matches keep their input order, and "pick_b" is left out because case counts.
    EXPECT_EQ(Tools_Strings::filter_using_prefix(picks, "Pick_"), (Strings{"Pick_A", "Pick_C"}));
    EXPECT_EQ(Tools_Strings::filter_using_prefix(picks, ""), picks);
    EXPECT_EQ(Tools_Strings::filter_using_prefix(picks, "Q"), Strings{});

    struct Case {
        Strings a;
        Strings b;
        std::string prefix;
        Strings expected;
    };
    // "A1" stands once in the first list and twice in the second, and comes out twice, so
    // duplicates are not merged. The result does not follow the second list's order, where "X"
    // comes first. A non-empty prefix further narrows the common names, which removes "X" in the
    // second row.
    const std::vector<Case> cases = {
        {{"B1", "A1", "X"}, {"X", "A1", "A1", "Q"}, "", {"A1", "A1", "X"}},
        {{"B1", "A1", "X"}, {"X", "A1", "A1", "Q"}, "A", {"A1", "A1"}},
        {{"a1"}, {"A1"}, "", {}}, // exact match only
        {{}, {"A1"}, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tools_Strings::intersection(c.a, c.b, c.prefix), c.expected) << "prefix " << c.prefix;
}
