#include "WellLog/WellLogParser.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"
#include "WellLog/WellLogCurve.h"
#include "WellLog/WellLogParameter.h"
#include "WellLog/WellLogSection.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Velmora {

namespace {

const char* const kFile = "WellLog/welllogparser";

// A number read from the start of the text; false (value untouched) when it holds none.
bool number(std::string_view text, double& value)
{
    // The common case, fast and locale-free; signs, blanks and other forms go the long way.
    const char* first = text.data();
    const char* last = first + text.size();
    double fast = 0;
    const auto parsed = std::from_chars(first, last, fast);
    if (parsed.ec == std::errc() && parsed.ptr != first) {
        value = fast;
        return true;
    }
    const std::string copy(text);
    const char* start = copy.c_str();
    char* end = nullptr;
    const double v = Tools_Strings::strtod_C(start, &end);
    if (end == start)
        return false;
    value = v;
    return true;
}

// A row field of the plain form [-]digits[.digits] read without a library call; false for any
// other text, which goes to number(). An integer below 2^53 over an exact power of ten up to
// 1e19 is one correctly rounded division: the very double std::from_chars gives.
bool plainNumber(std::string_view text, double& value)
{
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    const char* const digits = p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == digits)
        return false;
    const char* const point = p;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10u)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        if (p == point + 1)
            return false;
    }
    // More than 19 digits may have wrapped the integer: those go the long way too.
    const auto decimals = static_cast<size_t>(p > point ? p - point - 1 : 0);
    if (p != end || static_cast<size_t>(point - digits) + decimals > 19 || mantissa > (uint64_t(1) << 53))
        return false;
    const double v = static_cast<double>(mantissa) / kPow10[decimals];
    value = negative ? -v : v;
    return true;
}

// The blanks a field is trimmed of (those of std::isspace in the C locale).
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Moves [a, b) in past the blanks at both its ends.
inline void trimBlanks(const char*& a, const char*& b)
{
    while (a < b && isBlank(*a))
        ++a;
    while (b > a && isBlank(b[-1]))
        --b;
}

} // namespace

WellLogParser::WellLogParser() : Track(Table::instance("Track"))
{
    setFileName("");
}

void WellLogParser::setFileName(const std::string& path)
{
    Valid = false;
    FileName = path;
    Sections.clear();
    RawLines.clear();
    TrimmedLines.clear();
    m_text.reset();
    auto text = std::make_shared<std::string>();
    if (path.empty() || !QuandorFileSystem::singleton().ascii_read_text(path, *text))
        return;
    m_text = text;
    // Lines as ascii_read gives them (split at '\n', empty ones dropped), but as views: a copy of
    // each costs more than the parse of its numbers.
    const char* const begin = text->data();
    const char* const end = begin + text->size();
    size_t lineCount = 1;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
         ++p)
        ++lineCount;
    RawLines.reserve(lineCount);
    TrimmedLines.reserve(lineCount);
    for (const char* p = begin; p < end;) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!stop)
            stop = end;
        if (stop > p) {
            RawLines.emplace_back(p, static_cast<size_t>(stop - p));
            const char* a = p;
            const char* b = stop;
            trimBlanks(a, b);
            TrimmedLines.emplace_back(a, static_cast<size_t>(b - a));
        }
        if (stop == end)
            break;
        p = stop + 1;
    }
    if (Verbose)
        Errors::printLine("WellLogParser::setFileName  FileName " + path + " RawLines.size() "
                          + std::to_string(RawLines.size()));
    if (Verbose)
        Errors::printLine(" TrimmedLines.size() " + std::to_string(TrimmedLines.size()));
    // Each section's lists sized at once: the data section holds millions of lines.
    std::vector<size_t> sectionLines;
    for (const auto& line : TrimmedLines) {
        if (!line.empty() && line[0] == '~')
            sectionLines.push_back(0);
        if (!sectionLines.empty() && !line.empty())
            ++sectionLines.back();
    }
    std::shared_ptr<WellLogSection> section;
    for (const auto& line : TrimmedLines) {
        if (!line.empty() && line[0] == '~') {
            section = std::make_shared<WellLogSection>(m_text);
            section->RawLines.reserve(sectionLines[Sections.size()]);
            section->TrimmedLines.reserve(sectionLines[Sections.size()]);
            Sections.push_back(section);
            section->addTextLine(line);
            if (Verbose)
                Errors::printLine("WellLogParser::setFileName NEW SECTION  line " + std::string(line)
                                  + "    section->Key  " + section->Key);
            continue;
        }
        if (section)
            section->addTextLine(line);
    }
    if (Verbose)
        Errors::printLine(" Sections.size() " + std::to_string(Sections.size()));
    if (section_exists("~V") && section_exists("~W") && section_exists("~C") && section_exists("~A")) {
        if (Verbose)
            Errors::printLine("WellLogParser::setFileName has sections!  Sections.size() "
                              + std::to_string(Sections.size()));
        extractInfo();
        curves_generate();
        Valid = true;
    }
}

bool WellLogParser::section_exists(const std::string& key) const
{
    for (const auto& section : Sections)
        if (section->Key == key)
            return true;
    return false;
}

std::shared_ptr<WellLogSection> WellLogParser::section_get(const std::string& key) const
{
    for (const auto& section : Sections)
        if (section->Key == key)
            return section;
    Errors::handle("Key not found", __LINE__, kFile);
    return nullptr;
}

void WellLogParser::extractInfo()
{
    API.clear();
    UWI.clear();
    Date.clear();
    Label.clear();
    ElevationKB = 0;
    Start = Stop = Step = WellX = WellY = -999999;
    auto section = section_get("~W");
    if (!section)
        return;
    for (const auto& p : section->Parameters) {
        if (Verbose)
            Errors::printLine("WellLogParser::extractInfo  p->Key " + p->Key);
        const std::string key = Tools_Strings::to_upper(p->Key);
        if (key == "STRT")
            number(p->Data, Start);
        else if (key == "STOP")
            number(p->Data, Stop);
        else if (key == "STEP")
            number(p->Data, Step);
        else if (key == "WELLX")
            number(p->Data, WellX);
        else if (key == "WELLY")
            number(p->Data, WellY);
        else if (key == "EKB")
            number(p->Data, ElevationKB);
        else if (key == "DATE")
            Date = p->Data;
        else if (key == "LABL")
            Label = p->Data;
        else if (key == "API")
            API = p->Data;
        else if (key == "UWI")
            UWI = p->Data;
        else if (key == "NULL") {
            NullText = p->Data;
            ltrim(rtrim(NullText));
            number(NullText, NullValue);
        }
    }
}

bool WellLogParser::curves_generate()
{
    Curves.clear();
    CurveNames.clear();
    auto data = section_get("~A");
    auto curves = section_get("~C");
    SampleCount = data ? static_cast<int32_t>(data->RawLines.size()) - 1 : 0;
    if (SampleCount < 0)
        SampleCount = 0;
    if (curves) {
        for (const auto& p : curves->Parameters) {
            if (!CurveNames.empty())
                CurveNames += ",";
            CurveNames += p->Key;
            Curves.push_back(std::make_shared<WellLogCurve>(SampleCount, p->Key, p->Units, p->Data, p->Description));
            if (p->Key == "DTC" || p->Key == "DT")
                Errors::printLine("WellLogParser::curves_generate()  FileName " + FileName + " p->Key " + p->Key
                                  + " p->Units " + p->Units + " p->Data " + p->Data + " p->Description "
                                  + p->Description);
        }
    }
    if (!data)
        return true;
    // Fields split at blanks as splitSpace does (trimmed, empty ones dropped), without copies:
    // the data section runs to millions of rows.
    std::vector<std::string_view> fields;
    const std::string_view nullText = NullText;
    std::vector<double*> values;
    std::vector<bool*> valid;
    for (const auto& curve : Curves) {
        values.push_back(curve->Values->data());
        valid.push_back(curve->ValueValid->m_data);
    }
    for (int32_t i = 0; i < SampleCount; ++i) {
        fields.clear();
        const std::string_view row = data->RawLines[static_cast<size_t>(i) + 1];
        // One pass over the characters: a field runs to the next ' ', and loses the other
        // blanks at its ends. A call per field would cost more than the field's few bytes.
        const char* p = row.data();
        const char* const end = p + row.size();
        for (;;) {
            const char* stop = p;
            while (stop < end && *stop != ' ')
                ++stop;
            const char* a = p;
            const char* b = stop;
            trimBlanks(a, b);
            if (a < b)
                fields.emplace_back(a, static_cast<size_t>(b - a));
            if (stop == end)
                break;
            p = stop + 1;
        }
        if (fields.size() != Curves.size())
            continue;
        for (size_t j = 0; j < fields.size(); ++j) {
            // Fields are never empty; the first character before the whole text, as most
            // fields differ there.
            if (fields[j].size() == nullText.size() && fields[j][0] == nullText[0] && fields[j] == nullText)
                continue;
            double v = 0;
            // Text that holds no number is an absent sample too.
            if (!plainNumber(fields[j], v) && !number(fields[j], v))
                continue;
            values[j][i] = v;
            valid[j][i] = true;
        }
    }
    return true;
}

std::shared_ptr<Table> WellLogParser::curves_table() const
{
    if (!Valid || Curves.empty() || SampleCount <= 0)
        return Table::instance("Curves");
    auto table = Table::instance("Curves", static_cast<size_t>(SampleCount));
    for (const auto& curve : Curves) {
        const auto c = static_cast<size_t>(table->column_index_ignore_case(curve->Name, DataType::Text));
        for (int32_t i = 0; i < SampleCount; ++i) {
            if (curve->ValueValid->get(i)) {
                // "%f" in the C locale, whatever the user's settings.
                table->putString(static_cast<size_t>(i), c, Tools_Strings::toStr(curve->Values->get(i), 6));
            } else {
                table->putString(static_cast<size_t>(i), c, " ");
            }
        }
    }
    return table;
}

} // namespace Velmora
