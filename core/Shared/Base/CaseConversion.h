#pragma once

#include <map>
#include <string>
#include <vector>

namespace Velmora {

// The standard column names, and a lookup from each name in lower case to its standard spelling.
class CaseConversion {
public:
    CaseConversion();

    std::vector<std::string> m_names;
    std::map<std::string, std::string> m_lookup;
};

} // namespace Velmora
