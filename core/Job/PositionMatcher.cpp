/*
 * Turns a pair of positions into the trace that fits them best. Points::of() groups a geometry
 * table's rows into places and indexes them by ID; the constructor lays a grid over the shot
 * places and another over the station places. match() then combines the near shots with the near
 * stations and keeps the lowest score among pairs found in the sorted trace list.
 */
#include "Job/PositionMatcher.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace Velmora {

PositionMatcher::Points PositionMatcher::Points::of(const std::shared_ptr<Table>& table, const std::string& idName)
{
    Points out;
    const int32_t id = table->column_indexIfValid(idName, -1);
    const int32_t x = table->column_indexIfValid(WG::Easting, -1);
    const int32_t y = table->column_indexIfValid(WG::Northing, -1);
    // A table without a northing still works, with every y taken as 0.
    if (id < 0 || x < 0)
        return out;
    for (size_t r = 0; r < table->row_count(); ++r) {
        out.ids.push_back(table->getInt64(r, size_t(id)));
        out.xy.push_back({table->getDouble(r, size_t(x)), y < 0 ? 0.0 : table->getDouble(r, size_t(y))});
    }
    out.places = PlaceSet::of(out.xy);
    for (size_t p = 0; p < out.places.members.size(); ++p) {
        for (size_t& m : out.places.members[p]) {
            // The row index is used for the ID lookup before the next line replaces it with the ID
            // itself.
            out.placeOf.push_back({out.ids[m], p});
            m = size_t(out.ids[m]);
        }
        // Compared as signed numbers, so that a negative ID stored as size_t still sorts first.
        std::sort(out.places.members[p].begin(), out.places.members[p].end(),
                  [](size_t a, size_t b) { return int64_t(a) < int64_t(b); });
    }
    std::sort(out.placeOf.begin(), out.placeOf.end());
    return out;
}

// Both grids are filled once here, so the places must not change afterwards.
PositionMatcher::PositionMatcher(const Points& shots, const Points& stations, const std::vector<Key>& traces,
                                 double tolerance)
    : m_shots(shots), m_stations(stations), m_traces(traces), m_shotGrid(shots.places.at, tolerance),
      m_stationGrid(stations.places.at, tolerance)
{
}

bool PositionMatcher::match(double sx, double sy, double rx, double ry, Key& found) const
{
    const auto nearShots = m_shotGrid.near(sx, sy);
    const auto nearStations = m_stationGrid.near(rx, ry);
    if (nearShots.empty() || nearStations.empty())
        return false;
    size_t stationIds = 0;
    for (const auto& s : nearStations)
        stationIds += m_stations.places.members[s.second].size();
    bool any = false;
    std::tuple<double, int64_t, int64_t> best{};
    auto consider = [&](double score, int64_t shot, int64_t station) {
        const std::tuple<double, int64_t, int64_t> t{score, shot, station};
        // Tuples compare by score, then shot ID, then station ID, which settles ties the same way
        // on each run.
        if (!any || t < best) {
            best = t;
            any = true;
        }
    };
    for (const auto& [ds, shotPlace] : nearShots) {
        // Shots come nearest first, so no later one can win. An equal distance goes on, since a
        // smaller ID may still win the tie.
        if (any && ds > std::get<0>(best))
            break;
        for (size_t member : m_shots.places.members[shotPlace]) {
            const int64_t shot = int64_t(member);
            const auto first =
                std::lower_bound(m_traces.begin(), m_traces.end(), Key{shot, std::numeric_limits<int64_t>::min()});
            auto last = first;
            while (last != m_traces.end() && last->first == shot)
                ++last;
            const size_t count = size_t(last - first);
            if (count == 0)
                continue;
            // Compares the cost of binary searches with that of a walk. With 1000 traces, 3
            // station IDs cost about 30 steps and are searched; 200 would cost about 1993, so the
            // traces are walked.
            if (double(stationIds) * std::log2(double(count) + 1) <= double(count)) {
                for (const auto& [dr, stationPlace] : nearStations) {
                    if (any && ds + dr > std::get<0>(best))
                        break;
                    for (size_t s : m_stations.places.members[stationPlace])
                        if (std::binary_search(first, last, Key{shot, int64_t(s)})) {
                            consider(ds + dr, shot, int64_t(s));
                            // The IDs of a place ascend, so the first hit is the smallest and the
                            // rest cannot improve on it.
                            break;
                        }
                }
                continue;
            }
            for (auto t = first; t != last; ++t) {
                const auto p = std::lower_bound(m_stations.placeOf.begin(), m_stations.placeOf.end(),
                                                std::pair<int64_t, size_t>{t->second, 0});
                // A trace whose station ID is not among the points is passed over.
                if (p == m_stations.placeOf.end() || p->first != t->second)
                    continue;
                for (const auto& [dr, stationPlace] : nearStations)
                    if (stationPlace == p->second) {
                        consider(ds + dr, shot, t->second);
                        break;
                    }
            }
        }
    }
    // The caller's key is left untouched when nothing matched.
    if (any)
        found = {std::get<1>(best), std::get<2>(best)};
    return any;
}

} // namespace Velmora
