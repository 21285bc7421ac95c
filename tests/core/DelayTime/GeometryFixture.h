#pragma once

// Gathers of one shot or station with its far points, and the one-branch model they are checked
// against, for the position searches (the geometry-error search and the interactive analysis).

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "RefractorBranch.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace GeometryFixture {

using namespace Velmora;


// Branch 1 everywhere between the two offsets, at 2400 m/s and 20 ms.
inline std::shared_ptr<Branch> branch1(double minOffset, double maxOffset)
{
    return oneRefractorBranch(0, 0, minOffset, maxOffset, 2400, 20);
}

inline std::shared_ptr<Model_DT> model(const std::shared_ptr<Branch>& branch)
{
    return std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                      std::make_shared<ModelGrid>(), branch);
}

struct Rec {
    double farX;
    double farY;
    double pick;
    double farVelocity = 2400;
};

struct PointOptions {
    // One header ("Table.Column") left out.
    std::string skip;
    // Zero uphole and water-bottom corrections on both points.
    bool corrections = false;

    static PointOptions without(const std::string& header)
    {
        PointOptions options;
        options.skip = header;
        return options;
    }
    static PointOptions withCorrections()
    {
        PointOptions options;
        options.corrections = true;
        return options;
    }
};

// A gather of one own point (plane "Station" or "Shot", ID 77) recorded at (ownX, ownY) with
// initial position (1500, 0), one trace per far point; every point holds "DelayTime_1" 20 and
// "Velocity_1" 2400 unless the record gives the far point another velocity.
inline std::shared_ptr<Gather> pointGather(const std::string& own, double ownX, double ownY,
                                           const std::vector<Rec>& recs, const PointOptions& options = {})
{
    const std::string far = own == "Shot" ? "Station" : "Shot";
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    if (options.skip != "Trace.Pick_User")
        d.index("Trace", "Pick_User", DataType::Float64);
    for (size_t i = 0; i < recs.size(); ++i) {
        auto t = g->appendTrace();
        auto put = [&](const std::string& table, const std::string& column, double v) {
            if (options.skip != table + "." + column)
                t->putHeader_Double(d.index(table, column, DataType::Float64), v);
        };
        auto putInt = [&](const std::string& table, const std::string& column, int64_t v) {
            t->putHeader_Int64(d.index(table, column, DataType::Int64), v);
        };
        putInt(own, "LineNumber", 1);
        putInt(own, "PointNumber", 7);
        putInt(own, "PointIndex", 1);
        putInt(own, own + "ID", 77);
        putInt(far, "LineNumber", 2);
        putInt(far, "PointNumber", static_cast<int64_t>(i) + 100);
        putInt(far, "PointIndex", 1);
        put(own, "Easting", ownX);
        put(own, "Northing", ownY);
        put(own, "Easting_Initial", 1500);
        put(own, "Northing_Initial", 0);
        put(far, "Easting", recs[i].farX);
        put(far, "Northing", recs[i].farY);
        put("Trace", "Pick_User", recs[i].pick);
        for (const auto& plane : {own, far}) {
            put(plane, "DelayTime_1", 20);
            put(plane, "Velocity_1", plane == own ? 2400 : recs[i].farVelocity);
            if (options.corrections) {
                put(plane, "Correction_Uphole", 0);
                put(plane, "Correction_WaterBottom", 0);
            }
        }
    }
    return g;
}

// The pick of a far point at farX for an own point truly at trueX (both on y = 0).
inline double exactPick(double farX, double trueX)
{
    return 40 + 1000 * std::fabs(farX - trueX) / 2400;
}

// The moved station: truly at (1500, 0), recorded at 1530; shots every 100 m on y = 0 at true
// offsets 200 .. 1500.
inline std::vector<Rec> movedStationPicks()
{
    std::vector<Rec> recs;
    for (int x = 0; x <= 3000; x += 100) {
        const double offset = std::fabs(x - 1500.0);
        if (offset >= 200 && offset <= 1500)
            recs.push_back({static_cast<double>(x), 0, exactPick(x, 1500)});
    }
    return recs;
}

} // namespace GeometryFixture
