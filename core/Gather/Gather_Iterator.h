#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Velmora {

class DataStore;
class Gather;
class Polygon;
class Trace;

// Walks the traces of a gather once, loading the shot and station geometry, the pick, the kill
// state, the delay-time values and the derived offset, azimuth and midpoint of each trace into
// public members, and skipping the traces that the offset and polygon filters reject. Header
// slots are looked up once, at construction: slots created later are not seen. No lock: the
// gather must not change its trace list during the walk.
class Gather_Iterator {
public:
    explicit Gather_Iterator(std::shared_ptr<Gather> gather);
    virtual ~Gather_Iterator();

    Gather_Iterator(const Gather_Iterator&) = delete;
    Gather_Iterator& operator=(const Gather_Iterator&) = delete;

    static std::shared_ptr<Gather_Iterator> instance(std::shared_ptr<Gather> gather);

    // "Offset_Method" (1 inside [min, max], 2 outside (min, max)), "MinOffset", "MaxOffset".
    void prepareOffsetRangeOptions(std::shared_ptr<DataStore> options);
    // "Polygon_ShotMethod", "Polygon_StationMethod", "Polygon_CdpMethod" (1 inside, 2 outside);
    // a polygon of fewer than three vertices leaves the polygon filters as they were.
    void preparePolygonOptions(std::shared_ptr<Polygon> polygon, std::shared_ptr<DataStore> options);

    // True when the iterator stands on the next accepted trace.
    bool next();
    // Loads and tests the trace at m_index.
    void checkStuff();
    // Per-trace hook for derived iterators; runs before the filters.
    virtual void extra() {}

    // Delay-time values are kept for branches 0 .. 9; the column names exist for 0 .. 7 only.
    static constexpr int32_t BranchSlots = 10;
    static constexpr int32_t LastNamedBranch = 7;
    static constexpr int32_t Missing = -9999;

    std::shared_ptr<Gather> m_gather;
    int32_t m_index = -1;
    std::shared_ptr<Trace> m_trace;
    bool m_killed = false;
    bool m_traceKilled = false;
    int32_t m_branchCount = 0;
    bool m_shotKilled = false;
    int32_t m_shotID = Missing;
    double m_shotX = Missing;
    double m_shotY = Missing;
    double m_shotZ = Missing;
    double m_shotDepth = 0;
    double m_shotUphole = 0;
    int32_t m_shotLine = Missing;
    int32_t m_shotPoint = Missing;
    int32_t m_shotPointIndex = 1;
    std::array<double, BranchSlots> m_shotDelayTime{};
    std::array<double, BranchSlots> m_shotVelocity{};
    double m_shotUpholeCorrection = 0;
    double m_shotWaterBottomCorrection = 0;
    double m_staticsSum = 0;
    double m_stationUpholeCorrection = 0;
    double m_stationWaterBottomCorrection = 0;
    int32_t m_stationLine = Missing;
    int32_t m_stationPoint = Missing;
    int32_t m_stationPointIndex = 1;
    std::array<double, BranchSlots> m_stationDelayTime{};
    std::array<double, BranchSlots> m_stationVelocity{};
    bool m_stationKilled = false;
    int32_t m_stationID = Missing;
    double m_stationX = Missing;
    double m_stationY = Missing;
    double m_stationZ = Missing;
    double m_stationDepth = 0;
    int32_t m_branch = Missing;
    double m_pick = Missing;
    double m_dx = 0;
    double m_dy = 0;
    double m_dz = 0;
    double m_offset = 0;
    double m_distance = 0;
    double m_azimuth = 0;
    double m_midX = 0;
    double m_midY = 0;
    bool m_offsetInside = false;
    bool m_offsetOutside = false;
    double m_minOffset = 0;
    double m_maxOffset = 0;
    std::shared_ptr<Polygon> m_polygon;
    bool m_shotInside = false;
    bool m_shotOutside = false;
    bool m_stationInside = false;
    bool m_stationOutside = false;
    bool m_midInside = false;
    bool m_midOutside = false;
    bool m_accepted = false;

    // Header slots, -9999 where the gather has no such header.
    int32_t m_slotTraceBranch = Missing;
    int32_t m_slotTracePick = Missing;
    int32_t m_slotTraceKilled = Missing;

    int32_t m_slotStationKilled = Missing;
    int32_t m_slotStationID = Missing;
    int32_t m_slotStationX = Missing;
    int32_t m_slotStationY = Missing;
    int32_t m_slotStationZ = Missing;
    int32_t m_slotStationDepth = Missing;
    int32_t m_slotStationLine = Missing;
    int32_t m_slotStationPoint = Missing;
    int32_t m_slotStationPointIndex = Missing;
    int32_t m_slotStationUpholeCorrection = Missing;
    int32_t m_slotStationWaterBottomCorrection = Missing;

    int32_t m_slotShotKilled = Missing;
    int32_t m_slotShotID = Missing;
    int32_t m_slotShotX = Missing;
    int32_t m_slotShotY = Missing;
    int32_t m_slotShotZ = Missing;
    int32_t m_slotShotDepth = Missing;
    int32_t m_slotShotUphole = Missing;
    int32_t m_slotShotLine = Missing;
    int32_t m_slotShotPoint = Missing;
    int32_t m_slotShotPointIndex = Missing;
    int32_t m_slotShotUpholeCorrection = Missing;
    int32_t m_slotShotWaterBottomCorrection = Missing;

    std::array<int32_t, BranchSlots> m_slotShotDelayTime;
    std::array<int32_t, BranchSlots> m_slotShotVelocity;
    std::array<int32_t, BranchSlots> m_slotStationDelayTime;
    std::array<int32_t, BranchSlots> m_slotStationVelocity;

private:
    void lookUpSlots();
    double readDouble(int32_t slot, double missing);
    int32_t readInt32(int32_t slot, int32_t missing);
    bool polygonFiltersUsable();
};

} // namespace Velmora
