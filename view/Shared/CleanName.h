#pragma once

// The model name of the new-model dialogs as typed, with every tab, line feed, carriage return,
// space and hyphen removed; all other characters stay, in order. And the dialogs' refusal of a
// name that cannot become a model folder, which says what a name may hold.

#include "Shared/Base/QuandorFileSystem.h"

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

// Empty for a cleaned name that can become a model folder; else the message to show, with the
// dialog kept open so that nothing typed is lost.
inline std::string modelNameRefusal(const std::string& cleaned)
{
    if (cleaned.size() >= 2 && QuandorFileSystem::name_valid(cleaned))
        return {};
    return "Model name not valid\n\nA model name needs at least two characters once blanks and hyphens are left "
           "out; it may not hold '/', '\\' or control characters, nor be '.' or '..'.";
}

} // namespace Velmora
