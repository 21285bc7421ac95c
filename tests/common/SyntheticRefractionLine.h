#pragma once

// A synthetic two-layer refraction line for the delay-time tests: 121 stations every 25 units
// along y = 0, a shot at every fourth station, a surface E(x) = 100 + 6 sin(2πx/1500) over a flat
// refractor at 80, weathering velocity 800 over refractor velocity 2400, and the exact head-wave
// pick of every shot-station pair with offset 200 to 1500. Header-only: the test main does not
// link the data library, every test executable that uses it does.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace QuandorTest {

class SyntheticRefractionLine {
public:
    struct Pick {
        int shot;    // index into shotX
        int station; // index into stationX
        double time; // ms
    };

    static constexpr double Vw = 800;
    static constexpr double Vr = 2400;
    static constexpr double RefractorElevation = 80;

    SyntheticRefractionLine()
    {
        for (int i = 0; i <= 120; ++i)
            stationX.push_back(25.0 * i);
        for (int i = 0; i <= 120; i += 4)
            shotX.push_back(25.0 * i);
        for (int s = 0; s < static_cast<int>(shotX.size()); ++s)
            for (int r = 0; r < static_cast<int>(stationX.size()); ++r) {
                const double x = std::fabs(stationX[static_cast<size_t>(r)] - shotX[static_cast<size_t>(s)]);
                if (x >= 200 && x <= 1500)
                    picks.push_back({s, r, delay(shotX[static_cast<size_t>(s)]) +
                                               delay(stationX[static_cast<size_t>(r)]) + 1000 * x / Vr});
            }
    }

    static double surface(double x) { return 100 + 6 * std::sin(2 * std::numbers::pi * x / 1500); }
    // The true delay time (ms) of a point at x.
    static double delay(double x)
    {
        return 1000 * (surface(x) - RefractorElevation) * std::sqrt(Vr * Vr - Vw * Vw) / (Vr * Vw);
    }
    // The true refraction static (ms) from the surface to a flat datum through the weathering,
    // below the refractor at the replacement velocity.
    static double trueStatic(double x, double datum, double replacementVelocity)
    {
        return -1000 * ((surface(x) - RefractorElevation) / Vw + (RefractorElevation - datum) / replacementVelocity);
    }

    // The shot ("Shot") or station ("Station") table: IDs from 1, line 1, points from 1.
    std::shared_ptr<Velmora::Table> table(const std::string& name) const
    {
        const auto& xs = name == "Shot" ? shotX : stationX;
        auto t = Velmora::Table::instance(name, xs.size());
        const auto id = static_cast<size_t>(t->column_index(name + "ID", Velmora::DataType::Int64));
        const auto line = static_cast<size_t>(t->column_index("LineNumber", Velmora::DataType::Int64));
        const auto point = static_cast<size_t>(t->column_index("PointNumber", Velmora::DataType::Int64));
        const auto index = static_cast<size_t>(t->column_index("PointIndex", Velmora::DataType::Int64));
        const auto e = static_cast<size_t>(t->column_index("Easting", Velmora::DataType::Float64));
        t->column_index("Northing", Velmora::DataType::Float64);
        const auto z = static_cast<size_t>(t->column_index("Elevation", Velmora::DataType::Float64));
        for (size_t r = 0; r < xs.size(); ++r) {
            t->putInt64(r, id, static_cast<int64_t>(r) + 1);
            t->putInt64(r, line, 1);
            t->putInt64(r, point, static_cast<int64_t>(r) + 1);
            t->putInt64(r, index, 1);
            t->putDouble(r, e, xs[r]);
            t->putDouble(r, z, surface(xs[r]));
        }
        return t;
    }

    // The gather of one station (or one shot): a trace per pick at that point, with IDs, line,
    // point and index headers of both ends, positions and "Pick_User".
    std::shared_ptr<Velmora::Gather> gather(bool ofStation, int index) const
    {
        auto g = std::make_shared<Velmora::Gather>();
        auto& d = *g->m_dictionary;
        for (const auto& p : picks) {
            if ((ofStation ? p.station : p.shot) != index)
                continue;
            auto t = g->appendTrace();
            for (const auto& [plane, i, xs] : {std::tuple{std::string("Shot"), p.shot, &shotX},
                                               std::tuple{std::string("Station"), p.station, &stationX}}) {
                t->putHeader_Int64(d.index(plane, plane + "ID", Velmora::DataType::Int64), i + 1);
                t->putHeader_Int64(d.index(plane, "LineNumber", Velmora::DataType::Int64), 1);
                t->putHeader_Int64(d.index(plane, "PointNumber", Velmora::DataType::Int64), i + 1);
                t->putHeader_Int64(d.index(plane, "PointIndex", Velmora::DataType::Int64), 1);
                t->putHeader_Double(d.index(plane, "Easting", Velmora::DataType::Float64), (*xs)[static_cast<size_t>(i)]);
                t->putHeader_Double(d.index(plane, "Northing", Velmora::DataType::Float64), 0);
            }
            t->putHeader_Double(d.index("Trace", "Offset", Velmora::DataType::Float64), std::fabs(stationX[static_cast<size_t>(p.station)] -
                                                                         shotX[static_cast<size_t>(p.shot)]));
            t->putHeader_Double(d.index("Trace", "Pick_User", Velmora::DataType::Float64), p.time);
        }
        return g;
    }

    std::vector<double> stationX;
    std::vector<double> shotX;
    std::vector<Pick> picks;
};

} // namespace QuandorTest
