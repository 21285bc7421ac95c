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

// The blanks a field is trimmed of (those of std::isspace in the C locale).
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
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
    if (path.empty() || !QuandorFileSystem::singleton().ascii_read(path, RawLines, false))
        return;
    if (Verbose)
        Errors::printLine("WellLogParser::setFileName  FileName " + path + " RawLines.size() "
                          + std::to_string(RawLines.size()));
    TrimmedLines.reserve(RawLines.size());
    for (const auto& line : RawLines) {
        const size_t first = line.find_first_not_of(" \t\n\r\f\v");
        if (first == std::string::npos)
            TrimmedLines.emplace_back();
        else
            TrimmedLines.emplace_back(line, first, line.find_last_not_of(" \t\n\r\f\v") - first + 1);
    }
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
            section = std::make_shared<WellLogSection>();
            section->RawLines.reserve(sectionLines[Sections.size()]);
            section->TrimmedLines.reserve(sectionLines[Sections.size()]);
            Sections.push_back(section);
            section->addLine(line);
            if (Verbose)
                Errors::printLine("WellLogParser::setFileName NEW SECTION  line " + line + "    section->Key  "
                                  + section->Key);
            continue;
        }
        if (section)
            section->addLine(line);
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
        const std::string& row = data->RawLines[static_cast<size_t>(i) + 1];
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
            while (a < b && isBlank(*a))
                ++a;
            while (b > a && isBlank(b[-1]))
                --b;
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
            if (!number(fields[j], v))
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
