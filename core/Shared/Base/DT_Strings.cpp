#include "Shared/Base/DT_Strings.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {
const char* const kSource = "DelayTime/delaytime_strings";
} // namespace

DT_Strings& DT_Strings::singleton()
{
    static DT_Strings strings;
    return strings;
}

DT_Strings::DT_Strings()
{
    m_baseNames = {
        {0, WG::DelayTime},
        {1, WG::Velocity},
        {2, WG::Anisotropy_Percent},
        {3, WG::Anisotropy_Azimuth},
        {4, WG::Elevation},
        {5, WG::Error},
        {6, WG::Count},
        {7, "SumW"},
        {8, "SumDT"},
        {9, "SumV"},
        {10, "SumErr"},
        {11, "SumXV"},
        {12, "SumXX"},
        {13, "SumX"},
        {14, "Gradient"},
        {18, WG::MinOffset},
        {19, WG::MaxOffset},
        {20, WG::Anisotropy_Fold},
    };
    for (int32_t branch = 0; branch < BranchCount; ++branch) {
        for (int32_t key = 0; key < KeyCount; ++key) {
            // Keys 15..17 have no quantity: their names are "_" and the branch alone.
            const std::string& base = m_baseNames[key];
            m_names[{key, branch}] = base + "_" + std::to_string(branch);
        }
    }
}

DT_Strings::~DT_Strings() = default;

std::string DT_Strings::name(int32_t key, int32_t branch) const
{
    const auto found = m_names.find({key, branch});
    if (found == m_names.end()) {
        std::cout << "ERROR DT_Strings::name  " << key << " " << branch << std::endl;
        Errors::handle("bad key", __LINE__, kSource);
        return "BadColumn";
    }
    return found->second;
}

} // namespace Velmora
