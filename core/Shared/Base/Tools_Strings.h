#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

// Stateless text helpers: tokenising lines of CSV and column files, name comparison, tolerant
// number parsing and number formatting. Numbers are always read and written with the C
// conventions ('.' as decimal point) whatever locale the process runs in.
class Tools_Strings {
public:
    Tools_Strings() = default;

    // Splitting appends to the caller's list; it is not emptied first. Tokens are trimmed of
    // " \t\n\r\f\v" at both ends; there is no quoting.
    static void splitCSV(const std::string& text, std::vector<std::string>& list);
    static void splitCSV_KeepEmpty(const std::string& text, std::vector<std::string>& list);
    static void splitChar(const std::string& text, std::vector<std::string>& list, char separator);
    static void splitSpace(const std::string& text, std::vector<std::string>& list);

    static bool compareIgnoreCase(const std::string& a, const std::string& b);
    static bool startsWith(const std::string& text, const std::string& prefix);
    static bool endsWith(const std::string& text, const std::string& suffix);

    // The last character as a digit 1..9; -9999 for any other last character, -999 for "".
    static int getEndingInteger(const std::string& text);

    static std::string to_upper(const std::string& text);
    static std::string to_lower(const std::string& text);

    // Leading number clamped to [minimum, maximum]; text without a number gives the default
    // unclamped. Never throws: numbers beyond the range of the type clamp as well.
    static int toInt(const std::string& text, int defaultValue, int minimum, int maximum);
    static double toDouble(const std::string& text, double defaultValue, double minimum, double maximum);

    // strtod/strtoll in the C locale, whatever the process locale: same results, same end
    // pointer, same errno. A null end is allowed.
    static double strtod_C(const char* text, char** end);
    static long long strtoll_C(const char* text, char** end);

    static std::string toStr(double value, int decimals);
    static std::string toStrI64(int64_t value);

    static std::string string_vsprintf(const char* format, va_list args);

    // CSV fields (RFC 4180): a field holding a comma, a quote or a line end is written in
    // quotes with its quotes doubled, so that it reads back as one field.
    static std::string csvField(const std::string& field);
    static void appendCSVField(std::string& out, const std::string& field);
    // Splits a line that may hold quoted fields: a field that starts with '"' runs to the
    // closing quote ("" inside stands for one quote) and whatever follows it up to the next
    // comma is dropped; other fields are trimmed, and empty unquoted fields are dropped as
    // splitCSV drops them. Appends to tokens; false when the text ends inside a quoted field.
    static bool splitCSV_Quoted(const std::string& text, std::vector<std::string>& tokens);

    static std::string removeCrap(const std::string& text, const std::vector<char>& allowed);
    static std::string removeCrap_File(const std::string& text);

    static std::vector<std::string> filter_using_prefix(const std::vector<std::string>& list,
                                                        const std::string& prefix);
    static std::vector<std::string> intersection(const std::vector<std::string>& a,
                                                 const std::vector<std::string>& b,
                                                 const std::string& prefix);

private:
    static void split(const std::string& text, std::vector<std::string>& list, char separator,
                      bool keepEmpty);
};

} // namespace Velmora
