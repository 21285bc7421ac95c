#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Velmora {

// The attribute keys of the delay-time names: which per-branch quantity a column, header, grid or
// wrapper plane holds. Keys 15..17 are the geometry-error sums, whose names are "_<branch>".
// Stored column names are made from these numbers, so they never change.
namespace DT_Key {
enum Key : int32_t {
    DelayTime = 0,
    Velocity = 1,
    Anisotropy_Percent = 2,
    Anisotropy_Azimuth = 3,
    Elevation = 4,
    Error = 5,
    Count = 6,
    SumW = 7,
    SumDT = 8,
    SumV = 9,
    SumErr = 10,
    SumXV = 11,
    SumXX = 12,
    SumX = 13,
    Gradient = 14,
    Geom1 = 15,
    Geom2 = 16,
    GeomN = 17,
    MinOffset = 18,
    MaxOffset = 19,
    Anisotropy_Fold = 20,
};
} // namespace DT_Key

// The sum slots a large-merge delay-time pass collects per branch and row: each worker fills its
// own, and the job adds the slots a pass used into its wrappers after the join.
namespace DT_Sum {
enum Slot : int32_t {
    Count = 0,
    SumW = 1,
    SumDT = 2,
    SumV = 3,
    SumErr = 4,
    SumXV = 5,
    SumXX = 6,
    SumX = 7,
    GeomX = 8,
    GeomY = 9,
    GeomN = 10,
};
} // namespace DT_Sum

// The one maker of the per-refractor column, header and grid names of the delay-time method
// ("DelayTime_1", "Velocity_0", ...), so that every user spells them alike. Filled once on first
// use and only read afterwards, so any thread may ask it.
class DT_Strings {
public:
    static DT_Strings& singleton();

    // The name of attribute key (a DT_Key) for branch 0..7; any other pair is reported and gives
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
