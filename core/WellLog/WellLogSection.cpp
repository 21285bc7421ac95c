/*
 * Sorts the lines of one section into line views and, outside the data section, parsed parameters.
 * Both ways of adding a line end in addTextLine, which lets a '~' line set the key and thereby
 * decides how the lines after it are treated. The header therefore has to be added first.
 */
#include "WellLog/WellLogSection.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"
#include "WellLog/WellLogParameter.h"

namespace Velmora {

WellLogSection::WellLogSection() = default;

WellLogSection::WellLogSection(std::shared_ptr<const std::string> text) : m_text(std::move(text)) {}

void WellLogSection::addLine(const std::string& line)
{
    // The view must be taken from the stored copy, not from the argument, which may be gone once
    // the call returns.
    m_ownLines.push_back(line);
    addTextLine(m_ownLines.back());
}

void WellLogSection::addTextLine(std::string_view line)
{
    // Trimmed by hand: a set search per end costs more than a data row's other work.
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t first = 0;
    size_t last = line.size();
    while (first < last && blank(line[first]))
        ++first;
    // Blank lines are dropped here, which also guarantees that the loop below meets a non-blank
    // character and stops.
    if (first == last)
        return;
    while (blank(line[last - 1]))
        --last;
    // Both lists grow together, so an index means the same line in each. The header takes index 0,
    // which is why the parser reads sample i from line i + 1.
    RawLines.push_back(line);
    TrimmedLines.push_back(line.substr(first, last - first));
    const std::string_view trimmed = TrimmedLines.back();
    if (trimmed[0] == '~' && trimmed.size() > 1) {
        // Two characters identify a section, so "~Curve" and "~C" both give "~C"; case counts.
        Key = std::string(trimmed.substr(0, 2));
        AsciiData = Key == "~A";
        if (AsciiData)
            return;
    }
    if (AsciiData)
        return;
    auto parameter = std::make_shared<WellLogParameter>(std::string(trimmed));
    if (!parameter->Valid)
        return;
    Parameters.push_back(parameter);
    // A repeated key replaces the earlier entry here, while Parameters keeps both.
    ParameterMap[parameter->Key] = parameter;
}

bool WellLogSection::hasParameter(const std::string& key) const
{
    return ParameterMap.count(key) > 0;
}

std::shared_ptr<Table> WellLogSection::parameterTable(const std::string& name) const
{
    auto table = Table::instance(name);
    const auto cKey = static_cast<size_t>(table->column_index(WellLog::Key, DataType::Text));
    const auto cUnits = static_cast<size_t>(table->column_index(WellLog::Units, DataType::Text));
    const auto cDescription = static_cast<size_t>(table->column_index(WellLog::Description, DataType::Text));
    const auto cValue = static_cast<size_t>(table->column_index(WellLog::Value, DataType::Text));
    for (const auto& p : Parameters) {
        const auto row = static_cast<size_t>(table->row_add());
        table->putString(row, cKey, p->Key);
        table->putString(row, cUnits, p->Units);
        table->putString(row, cDescription, p->Description);
        table->putString(row, cValue, p->Data);
    }
    return table;
}

} // namespace Velmora
