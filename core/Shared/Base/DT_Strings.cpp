/*
 * Joins each quantity's base name with each branch number up front, 21 x 8 = 168 entries, so that
 * a request is only a map search. The constructor does all the writing; name() changes neither
 * map.
 */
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
    // The language runs this initialisation once even when several threads arrive together; later
    // calls get the same object.
    static DT_Strings strings;
    return strings;
}

DT_Strings::DT_Strings()
{
    m_baseNames = {
        {DT_Key::DelayTime, WG::DelayTime},
        {DT_Key::Velocity, WG::Velocity},
        {DT_Key::Anisotropy_Percent, WG::Anisotropy_Percent},
        {DT_Key::Anisotropy_Azimuth, WG::Anisotropy_Azimuth},
        {DT_Key::Elevation, WG::Elevation},
        {DT_Key::Error, WG::Error},
        {DT_Key::Count, WG::Count},
        {DT_Key::SumW, "SumW"},
        {DT_Key::SumDT, "SumDT"},
        {DT_Key::SumV, "SumV"},
        {DT_Key::SumErr, "SumErr"},
        {DT_Key::SumXV, "SumXV"},
        {DT_Key::SumXX, "SumXX"},
        {DT_Key::SumX, "SumX"},
        {DT_Key::Gradient, "Gradient"},
        {DT_Key::MinOffset, WG::MinOffset},
        {DT_Key::MaxOffset, WG::MaxOffset},
        {DT_Key::Anisotropy_Fold, WG::Anisotropy_Fold},
    };
    for (int32_t branch = 0; branch < BranchCount; ++branch) {
        // operator[] adds an empty base name for a key the table above lacks, which gives keys 15
        // to 17 their bare names: key 7, branch 2 becomes "SumW_2", key 15, branch 2 just "_2".
        for (int32_t key = 0; key < KeyCount; ++key) {
            // Keys Geom1..GeomN have no quantity: their names are "_" and the branch alone.
            const std::string& base = m_baseNames[key];
            m_names[{key, branch}] = base + "_" + std::to_string(branch);
        }
    }
}

DT_Strings::~DT_Strings() = default;

std::string DT_Strings::name(int32_t key, int32_t branch) const
{
    // find() inserts nothing for an unknown pair, so concurrent readers never alter the map.
    const auto found = m_names.find({key, branch});
    if (found == m_names.end()) {
        std::cout << "ERROR DT_Strings::name  " << key << " " << branch << std::endl;
        Errors::handle("bad key", __LINE__, kSource);
        return "BadColumn";
    }
    return found->second;
}

} // namespace Velmora
