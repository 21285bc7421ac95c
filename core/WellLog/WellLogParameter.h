#pragma once

#include <memory>
#include <string>

namespace Velmora {

// Remove from the end (rtrim) or the start (ltrim) of the text, in place, every character of the
// set; return the text.
std::string& rtrim(std::string& text, const std::string& characters = " \t\n\r\f\v");
std::string& ltrim(std::string& text, const std::string& characters = " \t\n\r\f\v");

// One LAS parameter line, MNEMONIC.UNITS DATA : DESCRIPTION. Lines without that form (comments,
// headers, text) are not Valid and carry only their trimmed Line.
class WellLogParameter {
public:
    explicit WellLogParameter(const std::string& line);

    bool Valid = false;
    std::string Line;
    std::string Key;
    std::string Units;
    std::string Data;
    std::string Description;
};

} // namespace Velmora
