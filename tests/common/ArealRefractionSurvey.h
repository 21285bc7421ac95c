#pragma once

// An areal refraction survey for the delay-time job tests: 17 x 17 stations every 150 units over
// 0..2400 in both directions, 8 x 8 shots every 300 units from (150, 150), a gently varying delay
// time at every point and a refractor whose velocity depends on the direction of travel,
// 2500 (1 + 0.04 cos 2(θ - 30°)) with θ the shot-to-station direction from east; the exact pick
// of every shot-station pair with offset 200 to 1500. As a SyntheticSurvey: its shot gathers,
// one branch (a location at the centre, offsets 150 to 2000) and a 53 x 53 model grid of
// spacing 50 from (-100, -100). Header-only.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"

#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace QuandorTest {

class ArealRefractionSurvey {
public:
    static constexpr double Velocity = 2500;
    static constexpr double Magnitude = 0.04;
    static constexpr double FastAzimuthDegrees = 30;
    static constexpr double MinOffset = 200;
    static constexpr double MaxOffset = 1500;

    struct Point {
        double x;
        double y;
        int line;
        int point;
    };

    ArealRefractionSurvey()
    {
        for (int j = 0; j <= 16; ++j)
            for (int i = 0; i <= 16; ++i)
                stations.push_back({150.0 * i, 150.0 * j, j + 1, i + 1});
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                shots.push_back({150 + 300.0 * i, 150 + 300.0 * j, j + 1, i + 1});
    }

    // The true delay time (ms) of a point.
    static double delay(double x, double y)
    {
        return 12 + 3 * std::sin(2 * std::numbers::pi * x / 2400) * std::cos(2 * std::numbers::pi * y / 2400);
    }
    // The refractor velocity along the direction theta (radians from east).
    static double velocity(double theta)
    {
        return Velocity * (1 + Magnitude * std::cos(2 * (theta - FastAzimuthDegrees * std::numbers::pi / 180)));
    }
    // The pick time (ms) of a shot-station pair.
    static double pick(const Point& shot, const Point& station)
    {
        const double dx = station.x - shot.x;
        const double dy = station.y - shot.y;
        return delay(shot.x, shot.y) + delay(station.x, station.y) +
               1000 * std::hypot(dx, dy) / velocity(std::atan2(dy, dx));
    }

    // The gather of shot s: a trace per station at offset 200 to 1500.
    std::shared_ptr<Velmora::Gather> shotGather(int s) const
    {
        auto g = std::make_shared<Velmora::Gather>();
        auto& d = *g->m_dictionary;
        const Point& shot = shots[static_cast<size_t>(s)];
        for (size_t r = 0; r < stations.size(); ++r) {
            const Point& station = stations[r];
            const double offset = std::hypot(station.x - shot.x, station.y - shot.y);
            if (offset < MinOffset || offset > MaxOffset)
                continue;
            auto t = g->appendTrace();
            for (const auto& [plane, id, p] : {std::tuple{std::string("Shot"), s + 1, &shot},
                                               std::tuple{std::string("Station"), static_cast<int>(r) + 1, &station}}) {
                t->putHeader_Int64(d.index(plane, plane + "ID", Velmora::DataType::Int64), id);
                t->putHeader_Int64(d.index(plane, "LineNumber", Velmora::DataType::Int64), p->line);
                t->putHeader_Int64(d.index(plane, "PointNumber", Velmora::DataType::Int64), p->point);
                t->putHeader_Int64(d.index(plane, "PointIndex", Velmora::DataType::Int64), 1);
                t->putHeader_Double(d.index(plane, "Easting", Velmora::DataType::Float64), p->x);
                t->putHeader_Double(d.index(plane, "Northing", Velmora::DataType::Float64), p->y);
                t->putHeader_Double(d.index(plane, "Elevation", Velmora::DataType::Float64), 100);
            }
            t->putHeader_Double(d.index("Trace", "Offset", Velmora::DataType::Float64), offset);
            t->putHeader_Double(d.index("Trace", "Pick_User", Velmora::DataType::Float64), pick(shot, station));
        }
        return g;
    }

    // One refractor: a location at the centre, offsets 150 to the given maximum, 2000 and 10 ms.
    static std::shared_ptr<Velmora::Branch> branch(double maxOffset = 2000)
    {
        return SyntheticMergeFixture::refractorBranch(1200, 1200, 150, maxOffset);
    }

    // The survey for SyntheticMergeFixture; the survey object must outlive the fixture's building.
    SyntheticSurvey survey(double maxOffset = 2000) const
    {
        SyntheticSurvey s;
        s.shotCount = static_cast<int>(shots.size());
        s.shotGather = [this](int shot) { return shotGather(shot); };
        s.branch = branch(maxOffset);
        s.gridX0 = -100;
        s.gridY0 = -100;
        s.gridSpacing = 50;
        s.gridNX = 53;
        s.gridNY = 53;
        return s;
    }

    std::vector<Point> stations;
    std::vector<Point> shots;
};

} // namespace QuandorTest
