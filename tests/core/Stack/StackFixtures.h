/*
 * Builds the small tables, gathers and the do-nothing stream item that the stack tests feed to the
 * code under test. sites turns literal rows into a geometry table and finishes it with prepMapID,
 * while flatGather registers its header words in the gather's dictionary first and then writes
 * them by index on each appended trace. PassItem hands its input gather straight back, so a
 * sequence that holds it takes the processing path without altering a sample.
 */
#pragma once

// Geometry tables and flattened gathers for the stack tests.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

struct Site {
    int64_t id;
    double x, y;
};

// A table "Shot" or "Station" with <name>ID, Easting and Northing.
inline std::shared_ptr<Velmora::Table> sites(const std::string& name, const std::vector<Site>& rows)
{
    auto t = Velmora::Table::instance(name);
    const auto ci = static_cast<size_t>(t->column_index(name + "ID", Velmora::DataType::Int64));
    const auto ce = static_cast<size_t>(t->column_index("Easting", Velmora::DataType::Float64));
    const auto cn = static_cast<size_t>(t->column_index("Northing", Velmora::DataType::Float64));
    for (const auto& s : rows) {
        // row_add comes first because the row it returns is the one the three puts write to.
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt64(k, ci, s.id);
        t->putDouble(k, ce, s.x);
        t->putDouble(k, cn, s.y);
    }
    // Called once after the last row, so that it sees every ID.
    t->prepMapID();
    return t;
}

// One flattened trace: shot and station IDs, branch, kill flag, polarities and samples on an
// axis from time0 at interval.
struct FlatTrace {
    int64_t shot, station;
    int branch;
    bool killed;
    int shotPolarity, stationPolarity;
    float time0, interval;
    std::vector<float> samples;
};

inline std::shared_ptr<Velmora::Gather> flatGather(const std::vector<FlatTrace>& traces)
{
    auto g = Velmora::Gather::instance();
    auto& d = *g->m_dictionary;
    // The indexes are fetched once, before any trace exists, and serve every trace. The type given
    // here must agree with the putHeader call that uses the index. Polarity is registered twice,
    // under Shot and under Station, and so has two indexes.
    const int32_t shot = d.index("Shot", "ShotID", Velmora::DataType::Int64), station = d.index("Station", "StationID", Velmora::DataType::Int64);
    const int32_t branch = d.index("Trace", "Branch", Velmora::DataType::Int32), killed = d.index("Trace", "Killed", Velmora::DataType::Int32);
    const int32_t shotPol = d.index("Shot", "Polarity", Velmora::DataType::Int32), stationPol = d.index("Station", "Polarity", Velmora::DataType::Int32);
    for (const auto& f : traces) {
        auto t = g->appendTrace();
        t->putHeader_Int64(shot, f.shot);
        t->putHeader_Int64(station, f.station);
        t->putHeader_Int32(branch, f.branch);
        t->putHeader_Int32(killed, f.killed ? 1 : 0);
        t->putHeader_Int32(shotPol, f.shotPolarity);
        t->putHeader_Int32(stationPol, f.stationPolarity);
        // f is const, so a local copy supplies the writable pointer that data() returns here.
        auto samples = f.samples;
        t->insertArray(samples.size(), samples.data(), true);
        t->m_initialTime0 = f.time0;
        // With no shift, time0 alone places the trace: for time0 100 and interval 4, sample 5 lies
        // at 120.
        t->m_timeShift = 0;
        t->m_sampleInterval = f.interval;
    }
    return g;
}

// Returns the gather unchanged: a sequence that is not empty but processes nothing.
class PassItem : public Velmora::StreamItem {
public:
    PassItem()
        : StreamItem(std::make_shared<Velmora::StreamSharedData>(), Velmora::DataStore::instance(), "Test_Pass",
                     "Amplitude", "Pass")
    {
    }
    // The item has no settings of its own, so a newly built one is as good as a copy.
    std::shared_ptr<Velmora::StreamItem> clone() override { return std::make_shared<PassItem>(); }
    std::shared_ptr<Velmora::Gather> process(std::shared_ptr<Velmora::Gather> gather) override { return gather; }
    void appendDescription(std::vector<std::string>&) override {}
};

} // namespace QuandorTest
