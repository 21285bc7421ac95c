#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Table;
class WellLogParameter;

// One "~" section of a LAS file: its lines and, unless it holds the data rows, its parameters
// (all of them in order, and the last of each mnemonic by name).
class WellLogSection {
public:
    WellLogSection();

    void addLine(const std::string& line);
    bool hasParameter(const std::string& key) const;
    // Key, Units, Description and Value of every parameter in order.
    std::shared_ptr<Table> parameterTable(const std::string& name) const;

    std::vector<std::string> RawLines;
    std::vector<std::string> TrimmedLines;
    std::string Key;
    bool AsciiData = false;
    std::vector<std::shared_ptr<WellLogParameter>> Parameters;
    std::map<std::string, std::shared_ptr<WellLogParameter>> ParameterMap;
};

} // namespace Velmora
