#pragma once

// The synthetic line's delay-time model made ready for statics: one refractor 15 below the
// surface, a depth column and a killed station; and the one-refractor static it should give.

#include "Capture.h"
#include "SyntheticMergeFixture.h"

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {


constexpr double kV0 = 800, kV1 = 2000;

// The line's model with one refractor 15 below the surface, a depth column (one station 20 deep,
// one negative) and one killed station.
inline void prepareModel(Velmora::Model_DT& m)
{
    for (const auto& t : {m.m_shotTable, m.m_stationTable}) {
        const auto e = static_cast<size_t>(t->column_index("Elevation", Velmora::DataType::Float64));
        const auto e1 = static_cast<size_t>(t->column_index("Elevation_1", Velmora::DataType::Float64));
        const auto v1 = static_cast<size_t>(t->column_index("Velocity_1", Velmora::DataType::Float64));
        const auto d1 = static_cast<size_t>(t->column_index("DelayTime_1", Velmora::DataType::Float64));
        const auto depth = static_cast<size_t>(t->column_index("Depth", Velmora::DataType::Float64));
        const auto v0 = static_cast<size_t>(t->column_index("Velocity_0", Velmora::DataType::Float64));
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            t->putDouble(r, e1, t->getDouble(r, e) - 15);
            t->putDouble(r, v1, kV1);
            t->putDouble(r, d1, 10);
            t->putDouble(r, v0, kV0);
            t->putDouble(r, depth, r == 0 ? 20 : (r == 1 ? -5 : 0));
        }
    }
    const auto k = static_cast<size_t>(m.m_stationTable->column_index("Killed", Velmora::DataType::Int32));
    m.m_stationTable->putInt32(3, k, 1);
    // Solved from picks, as the statics shortcut needs: a dozen picks under every row.
    for (const auto& t : {m.m_shotTable, m.m_stationTable})
        t->column_cleardouble("Count_1", 12);
    for (const char* c : {"Elevation_1", "Velocity_1", "DelayTime_1", "Depth", "Velocity_0", "Killed", "Count_1"})
        m.geom_columnSave(c);
}

// The one-refractor static of a row before any tie.
inline double expectedStatic(Velmora::Table& t, uint64_t r, double di, double df, double v)
{
    auto get = [&](const char* c) { return t.getDouble(r, static_cast<size_t>(t.column_indexIfValid(c, -1))); };
    const double a = get("Elevation") - std::clamp(get("Depth"), 0.0, 2000.0);
    const double e1 = get("Elevation_1");
    const double T = a <= e1 ? 1000 * (di - a) / kV1 : -((e1 - di) * 1000 / kV1 + (a - e1) * 1000 / kV0);
    return T + (df - di) * 1000 / v;
}

inline double liveMean(Velmora::Table& t1, Velmora::Table& t2, const std::string& column)
{
    double sum = 0, n = 0;
    for (Velmora::Table* t : {&t1, &t2}) {
        const int32_t c = t->column_indexIfValid(column, -1), k = t->column_indexIfValid("Killed", -1);
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double v = t->getDouble(r, static_cast<size_t>(c));
            if ((k >= 0 && t->getInt32(r, static_cast<size_t>(k)) != 0) || v < -999 || v > 1999)
                continue;
            sum += v;
            n += 1;
        }
    }
    return sum / n;
}

inline std::vector<std::string> history(Velmora::Model_Base& m)
{
    return m.history_read();
}

// The model as a window opens it: its own tables, read from its folder (the fixture's model shares
// the merge's tables in memory).
inline std::shared_ptr<Velmora::Model_DT> prepared(SyntheticMergeFixture& f)
{
    std::shared_ptr<Velmora::Model_DT> m;
    capture([&] {
        prepareModel(*f.model);
        m = std::make_shared<Velmora::Model_DT>(f.modelPath(), f.merge->geometry_Shot(), f.merge->geometry_Station());
    });
    return m;
}

inline bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const auto& l : lines)
        if (at < wanted.size() && l.find(wanted[at]) != std::string::npos)
            ++at;
    return at == wanted.size();
}


} // namespace QuandorTest
