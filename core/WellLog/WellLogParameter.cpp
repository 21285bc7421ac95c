/*
 * Cuts a header line into fields at its first '.', its last ':' and the first space after the dot,
 * and sets Valid only when a key remains.
 */
#include "WellLog/WellLogParameter.h"

namespace Velmora {

namespace {
const char* const kBlanks = " \t\n\r\f\v";
}

std::string& rtrim(std::string& text, const std::string& characters)
{
    if (characters.empty())
        return text;
    const size_t last = text.find_last_not_of(characters);
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string& ltrim(std::string& text, const std::string& characters)
{
    if (characters.empty())
        return text;
    const size_t first = text.find_first_not_of(characters);
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

WellLogParameter::WellLogParameter(const std::string& line) : Line(line)
{
    ltrim(rtrim(Line, kBlanks), kBlanks);
    // Decimals and colons inside the data survive these cuts: "STRT.M 100.5 : TOP" gives key STRT,
    // units M, data 100.5 and description " TOP", its leading space kept.
    const size_t colon = Line.rfind(':');
    const size_t dot = Line.find('.');
    if (colon == std::string::npos || dot == std::string::npos || dot == 0 || Line[0] == '#' || Line[0] == '~')
        return;
    Key = Line.substr(0, dot);
    ltrim(rtrim(Key, kBlanks), kBlanks);
    Description = Line.substr(colon + 1);
    const std::string middle = colon > dot ? Line.substr(dot + 1, colon - dot - 1) : Line.substr(dot + 1);
    const size_t blank = middle.find(' ');
    // Only a space separates units from data, so "DEPT.M:Depth" is refused; a space right after
    // the dot means empty units.
    if (middle.empty() || blank == std::string::npos) {
        Key.clear();
        Description.clear();
        return;
    }
    Units = middle.substr(0, blank);
    ltrim(rtrim(Units, kBlanks), kBlanks);
    Data = middle.substr(blank + 1);
    ltrim(rtrim(Data, kBlanks), kBlanks);
    Valid = !Key.empty();
}

} // namespace Velmora
