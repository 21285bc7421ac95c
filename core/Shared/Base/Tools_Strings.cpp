/*
 * Turns text into tokens, numbers and formatted fields, and back. The split variants funnel into
 * one loop that cuts at a separator and trims each piece, while quoted CSV has its own scanner,
 * which reads what the field writer produces. Number parsing passes through one shared C locale
 * object; printf-style formatting instead switches the calling thread's numeric locale for the
 * length of the call. Case folding and character filtering look at ASCII bytes only, so the
 * process locale has no influence on them. Functions that fill a list append to it, so a caller
 * reusing a list clears it first.
 */
#include "Shared/Base/Tools_Strings.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace Velmora {

namespace {

const char* const kSourceFile = "Shared/tools_strings";
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

// Qt sets the process locale from the user's settings; numbers in files and tables must still
// use '.' as decimal point, so parsing goes through a fixed C locale.
locale_t cLocale()
{
    // Built on the first call and kept for the life of the process, so no caller may free it. The
    // initialisation of a local static is thread-safe; a failed creation is kept too, as a null
    // locale the callers test for.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// For the length of a formatting call, makes this thread write numbers with the C conventions
// while keeping the rest of its locale (the character set matters for "%ls"). uselocale is
// per thread, so other threads are not disturbed.
class NumbersInCLocale {
public:
    NumbersInCLocale()
    {
        // The current locale may be the global one, which newlocale cannot take as a base, so a
        // real copy is made. If the copy fails, m_locale stays null and formatting runs in the
        // locale already active.
        const locale_t copy = duplocale(uselocale(locale_t(0)));
        if (copy == locale_t(0))
            return;
        // On success newlocale takes over copy, which must then not be freed separately; on
        // failure copy is still ours, hence the freelocale in that branch.
        m_locale = newlocale(LC_NUMERIC_MASK, "C", copy);
        if (m_locale == locale_t(0)) {
            freelocale(copy);
            return;
        }
        m_previous = uselocale(m_locale);
    }
    ~NumbersInCLocale()
    {
        if (m_locale == locale_t(0))
            return;
        // The previous locale goes back first: freeing a locale that the thread still uses is
        // undefined.
        uselocale(m_previous);
        freelocale(m_locale);
    }
    // A copy would restore and free the same locale a second time.
    NumbersInCLocale(const NumbersInCLocale&) = delete;
    NumbersInCLocale& operator=(const NumbersInCLocale&) = delete;

private:
    locale_t m_locale = locale_t(0);
    locale_t m_previous = locale_t(0);
};

// The result is a view into the caller's characters, valid only as long as they are; a token of
// nothing but white space gives an empty view.
std::string_view trimmed(std::string_view token)
{
    const size_t first = token.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = token.find_last_not_of(kWhiteSpace);
    return token.substr(first, last - first + 1);
}

// Plain range tests instead of isalnum, which depends on the locale and is undefined for negative
// char values such as UTF-8 bytes.
bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

// Trimming comes before the test for emptiness, so a token of blanks counts as empty. With ',' the
// text " a, ,b," gives "a", "", "b", "" when empties are kept, and "a", "b" otherwise.
void Tools_Strings::split(const std::string& text, std::vector<std::string>& list, char separator,
                          bool keepEmpty)
{
    // A token follows every separator, so a trailing separator yields a final empty token and
    // an empty text yields one empty token; only the keep-empty variant shows them.
    const std::string_view all(text);
    size_t start = 0;
    while (true) {
        const size_t stop = all.find(separator, start);
        const std::string_view token =
            trimmed(all.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
        if (keepEmpty || !token.empty())
            list.emplace_back(token);
        if (stop == std::string_view::npos)
            break;
        // After a trailing separator start equals the length, which find and substr both accept;
        // the next round then sees the empty last token and ends.
        start = stop + 1;
    }
}

void Tools_Strings::splitCSV(const std::string& text, std::vector<std::string>& list)
{
    split(text, list, ',', false);
}

void Tools_Strings::splitCSV_KeepEmpty(const std::string& text, std::vector<std::string>& list)
{
    split(text, list, ',', true);
}

void Tools_Strings::splitChar(const std::string& text, std::vector<std::string>& list, char separator)
{
    split(text, list, separator, false);
}

// Runs of spaces act as one separator because the empty tokens between them are dropped. Only the
// space separates: a tab inside a token stays, so "a\tb c" gives two tokens.
void Tools_Strings::splitSpace(const std::string& text, std::vector<std::string>& list)
{
    split(text, list, ' ', false);
}

// Only A-Z and a-z are folded; all other bytes, accented letters in UTF-8 among them, must match
// exactly.
bool Tools_Strings::compareIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool Tools_Strings::startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Tools_Strings::endsWith(const std::string& text, const std::string& suffix)
{
    // The length test must come first: the subtraction below is unsigned and would wrap for a
    // suffix longer than the text.
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int Tools_Strings::getEndingInteger(const std::string& text)
{
    if (text.empty())
        return -999;
    const char last = text.back();
    // One character decides, so "a12" gives 2, not 12.
    return (last >= '1' && last <= '9') ? last - '0' : -9999;
}

std::string Tools_Strings::to_upper(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

std::string Tools_Strings::to_lower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

int Tools_Strings::toInt(const std::string& text, int defaultValue, int minimum, int maximum)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol saturates beyond the range of long, and the result is clamped below, so an
    // oversized number gives a bound instead of an error.
    const long long value = strtoll_C(start, &end);
    // No digits were consumed. Text after a number does not matter: "12abc" gives 12.
    if (end == start)
        return defaultValue;
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    // The value now lies between two int bounds, so the narrowing loses nothing.
    return int(value);
}

double Tools_Strings::toDouble(const std::string& text, double defaultValue, double minimum, double maximum)
{
    if (text.empty())
        return defaultValue;
    // These two words match in lower case only and return before the clamping, whatever the bounds
    // are.
    if (text == "true")
        return 1.0;
    if (text == "false")
        return 0.0;
    const char* start = text.c_str();
    char* end = nullptr;
    // Overflow gives an infinity, which the clamping turns into a bound.
    const double value = strtod_C(start, &end);
    // Unlike an empty text, which gives the default silently, a text without a leading number is
    // also printed.
    if (end == start) {
        Errors::printLine("Tools_Strings::toDouble EXCEPTION " + text);
        return defaultValue;
    }
    // Every comparison with NaN is false, so without this test the last line would turn NaN into
    // maximum.
    if (std::isnan(value))
        return value;
    if (value < minimum)
        return minimum;
    return value < maximum ? value : maximum;
}

double Tools_Strings::strtod_C(const char* text, char** end)
{
    const locale_t locale = cLocale();
    // Should the C locale not exist, the plain function is the fallback, and the decimal point
    // then follows the active locale.
    return locale != locale_t(0) ? strtod_l(text, end, locale) : std::strtod(text, end);
}

long long Tools_Strings::strtoll_C(const char* text, char** end)
{
    const locale_t locale = cLocale();
    return locale != locale_t(0) ? strtoll_l(text, end, 10, locale) : std::strtoll(text, end, 10);
}

// Only 1 to 4 decimals are honoured; any other count, 0 included, means 6. So 2.5 gives "2.50"
// with 2 decimals and "2.500000" with 0.
std::string Tools_Strings::toStr(double value, int decimals)
{
    // to_chars with a precision writes exactly what printf("%.Nf") writes in the C locale.
    const int precision = (decimals >= 1 && decimals <= 4) ? decimals : 6;
    char buffer[512]; // the largest double has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return std::string();
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

// Groups the digits in threes with commas. It works on the written text rather than on a negated
// value, so the smallest int64_t, whose negation would overflow, needs no special case.
std::string Tools_Strings::toStrI64(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    const std::string_view plain(buffer, size_t(result.ptr - buffer));
    const size_t signLength = (value < 0) ? 1 : 0;
    const size_t digits = plain.size() - signLength;

    std::string out(plain.substr(0, signLength));
    out.reserve(plain.size() + digits / 3);
    for (size_t i = 0; i < digits; ++i) {
        // A comma goes in wherever a multiple of three digits remains. For 1234567 that is at i =
        // 4 with three left and at i = 1 with six left, giving "1,234,567"; i > 0 prevents a
        // leading comma in 123456.
        if (i > 0 && (digits - i) % 3 == 0)
            out += ',';
        out += plain[signLength + i];
    }
    return out;
}

// Formats in two passes, the first only measuring the length. The second consumes args itself, so
// the caller must not read further arguments from it, only end it.
std::string Tools_Strings::string_vsprintf(const char* format, va_list args)
{
    std::string out;
    int written = -1;
    {
        // The inner block limits the switch: the thread's own locale is back before the error
        // report below runs.
        NumbersInCLocale numbers;
        va_list measure;
        // A va_list can be walked only once, so the measuring pass gets a copy.
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length >= 0) {
            out.assign(size_t(length), '\0');
            // The extra byte is the terminating zero, which lands on the string's own terminator.
            written = std::vsnprintf(out.data(), size_t(length) + 1, format, args);
        }
    }
    if (written < 0) {
        Errors::handle("string_vsprintf encoding error", __LINE__, kSourceFile);
        return std::string();
    }
    return out;
}

// The field a"b,c is written as "a""b,c". Separators between fields are left to the caller.
void Tools_Strings::appendCSVField(std::string& out, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string Tools_Strings::csvField(const std::string& field)
{
    std::string out;
    appendCSVField(out, field);
    return out;
}

// For the line "a,b" x, c the tokens are a,b and c. Quoted fields keep their inner blanks and are
// kept even when empty. On false, the fields completed before the open quote have already been
// appended.
bool Tools_Strings::splitCSV_Quoted(const std::string& text, std::vector<std::string>& tokens)
{
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        // Blanks are skipped first so that a quote after them still opens a quoted field.
        while (i < n && kWhiteSpace.find(text[i]) != std::string_view::npos)
            ++i;
        if (i < n && text[i] == '"') {
            std::string field;
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (text[i] == '"') {
                    // The doubled quote must be tested before the closing one, or the field would
                    // end at its first inner quote.
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            tokens.push_back(std::move(field));
            // Whatever stands between the closing quote and the separator is dropped.
            const size_t comma = text.find(',', i);
            if (comma == std::string::npos)
                return true;
            i = comma + 1;
        } else {
            const size_t comma = text.find(',', i);
            const std::string_view field = trimmed(std::string_view(text).substr(
                i, comma == std::string::npos ? std::string_view::npos : comma - i));
            if (!field.empty())
                tokens.emplace_back(field);
            if (comma == std::string::npos)
                return true;
            i = comma + 1;
        }
    }
}

std::string Tools_Strings::removeCrap(const std::string& text, const std::vector<char>& allowed)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isAsciiLetterOrDigit(c)) {
            out += c;
            continue;
        }
        for (const char a : allowed) {
            if (a == c) {
                out += c;
                // Without the break, a character listed twice in allowed would be written twice.
                break;
            }
        }
    }
    return out;
}

// Slashes are among the kept characters, so directories in a path survive, while blanks and
// brackets go: "my file(1).txt" becomes "myfile1.txt".
std::string Tools_Strings::removeCrap_File(const std::string& text)
{
    static const std::vector<char> fileCharacters{'.', '/', '_', '-'};
    return removeCrap(text, fileCharacters);
}

// Keeps order and duplicates; an empty prefix lets every entry through.
std::vector<std::string> Tools_Strings::filter_using_prefix(const std::vector<std::string>& list,
                                                            const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& entry : list)
        if (startsWith(entry, prefix))
            out.push_back(entry);
    return out;
}

std::vector<std::string> Tools_Strings::intersection(const std::vector<std::string>& a,
                                                     const std::vector<std::string>& b,
                                                     const std::string& prefix)
{
    // Testing the prefix on a alone is enough, since an entry of b passes only if it equals one of
    // these. Repeats in a collapse here, but repeats in b stay: {x1, y1} and {x1, x1, y1} with
    // prefix "x" give {x1, x1}.
    std::set<std::string> inA;
    for (const std::string& entry : a)
        if (prefix.empty() || startsWith(entry, prefix))
            inA.insert(entry);

    std::vector<std::string> out;
    for (const std::string& entry : b)
        if (inA.count(entry) > 0)
            out.push_back(entry);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Velmora
