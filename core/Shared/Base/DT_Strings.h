#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Velmora {

// The one maker of the per-refractor column, header and grid names of the delay-time method
// ("DelayTime_1", "Velocity_0", ...), so that every user spells them alike. Filled once on first
// use and only read afterwards, so any thread may ask it.
class DT_Strings {
public:
    static DT_Strings& singleton();

    // The name of attribute key 0..20 for branch 0..7; any other pair is reported and gives
    // "BadColumn".
    std::string name(int32_t key, int32_t branch) const;

    DT_Strings();
    ~DT_Strings();

    DT_Strings(const DT_Strings&) = delete;
    DT_Strings& operator=(const DT_Strings&) = delete;

    static constexpr int32_t KeyCount = 21;
    static constexpr int32_t BranchCount = 8;

    std::map<int32_t, std::string> m_baseNames;
    std::map<std::pair<int32_t, int32_t>, std::string> m_names;
};

} // namespace Velmora
