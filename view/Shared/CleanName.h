#pragma once

// The model name of the new-model dialogs as typed, with every tab, line feed, carriage return,
// space and hyphen removed; all other characters stay, in order.

#include <string>

namespace Velmora {

inline std::string clean(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '-')
            out.push_back(c);
    return out;
}

} // namespace Velmora
