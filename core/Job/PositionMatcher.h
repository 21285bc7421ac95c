#pragma once

// Shot and station positions to traces: the shot and the station within the tolerance, nearest
// first (the sum of their squared distances, then the smaller IDs), that share a trace. A shot's
// traces are looked up station by station, or walked, whichever is fewer steps, so that many
// stations at one place cost no more than the shot's traces. The points and the traces are held
// by reference and must outlive the matcher.

#include "Job/PlaceGrid.h"
#include "Job/PlaceSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Table;

class PositionMatcher {
public:
    using Key = std::pair<int64_t, int64_t>; // shot ID, station ID

    // The merge's shots or stations: IDs and positions, grouped into places (each place's
    // members are IDs here, in increasing order: the smallest is taken first among equals).
    struct Points {
        std::vector<int64_t> ids;
        std::vector<std::pair<double, double>> xy;
        PlaceSet places;
        std::vector<std::pair<int64_t, size_t>> placeOf; // ID -> place, by ID

        // Of a geometry table with the ID column idName and the position columns; empty when
        // it has no ID or no easting.
        static Points of(const std::shared_ptr<Table>& table, const std::string& idName);
    };

    // traces: the (shot, station) pairs that have a trace, sorted.
    PositionMatcher(const Points& shots, const Points& stations, const std::vector<Key>& traces, double tolerance);

    // The trace of a shot at (sx, sy) and a station at (rx, ry); false when none lies within the
    // tolerance of both.
    bool match(double sx, double sy, double rx, double ry, Key& found) const;

private:
    const Points& m_shots;
    const Points& m_stations;
    const std::vector<Key>& m_traces;
    PlaceGrid m_shotGrid;
    PlaceGrid m_stationGrid;
};

} // namespace Velmora
