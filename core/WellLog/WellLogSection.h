#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora {

class Table;
class WellLogParameter;

// One "~" section of a LAS file: its lines and, unless it holds the data rows, its parameters
// (all of them in order, and the last of each mnemonic by name). Its lines are views: into the
// file's text it shares with the parser, or into its own copy of a line given by addLine.
class WellLogSection {
public:
    WellLogSection();
    // A section whose lines lie in the text (see addTextLine).
    explicit WellLogSection(std::shared_ptr<const std::string> text);

    // The section keeps a copy of the line.
    void addLine(const std::string& line);
    // The line must lie in the text the section was made with: the data section holds millions
    // of lines, and a copy of each would cost more than reading them.
    void addTextLine(std::string_view line);
    bool hasParameter(const std::string& key) const;
    // Key, Units, Description and Value of every parameter in order.
    std::shared_ptr<Table> parameterTable(const std::string& name) const;

    std::vector<std::string_view> RawLines;
    std::vector<std::string_view> TrimmedLines;
    std::string Key;
    bool AsciiData = false;
    std::vector<std::shared_ptr<WellLogParameter>> Parameters;
    std::map<std::string, std::shared_ptr<WellLogParameter>> ParameterMap;

private:
    // What the line views point into; a deque keeps each copy in place as more are added.
    std::shared_ptr<const std::string> m_text;
    std::deque<std::string> m_ownLines;
};

} // namespace Velmora
