#pragma once

// Small merges for the refraction windows, made through the data library in a data root of the
// test's own: "LineA", a shot-ordered seismic merge of three shots x 24 stations (200 samples at
// 2 ms, a Ricker peak at each trace's first arrival, one trace all zeros), its station-ordered copy, and a merge of
// picks only (no samples). Merge IDs start at 1000 (shots 1000..1002, stations 1000..1023).
// Another seismic survey goes the same way from its own shot gathers (the surface-wave windows'
// line of shots, the velocity picker's shot), whose traces addTrace can write with these headers.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace QuandorTest {

class RefractionFixture {
public:
    static constexpr int ShotCount = 3;
    static constexpr int StationCount = 24;
    static constexpr int SampleCount = 200;
    static constexpr double Interval = 2;

    // The one trace whose samples are all zero: the last station of the last shot (merge IDs 1002
    // and 1023).
    static constexpr int DeadShot = 2;
    static constexpr int DeadStation = 23;

    // First arrival (ms) of station i (0-based), the same for every shot: sample-aligned.
    static double arrival(int i) { return 40.0 + 4.0 * i; }
    static double shotX(int s) { return -100.0 * (s + 1); }
    static double stationX(int i) { return 25.0 * i; }

    TempDir dir;
    std::string root = dir.str();
    Captured built;

    // kind: "Shot" (seismic, shot gathers), "Station" (seismic, station gathers), "Picks" (no
    // samples, shot gathers).
    explicit RefractionFixture(const std::string& name = "LineA", const std::string& kind = "Shot")
        : m_name(name)
    {
        std::vector<std::shared_ptr<Velmora::Gather>> gathers;
        const bool station = kind == "Station";
        if (station)
            for (int i = 0; i < StationCount; ++i)
                gathers.push_back(gather({0, 1, 2}, {i}));
        else
            for (int s = 0; s < ShotCount; ++s) {
                std::vector<int> all;
                for (int i = 0; i < StationCount; ++i)
                    all.push_back(i);
                gathers.push_back(gather({s}, all));
            }
        build(station ? "Station" : "Shot", kind != "Picks", gathers);
    }

    // A shot-ordered seismic merge of the given shot gathers.
    RefractionFixture(const std::string& name, const std::vector<std::shared_ptr<Velmora::Gather>>& shotGathers)
        : m_name(name)
    {
        build("Shot", true, shotGathers);
    }

    ~RefractionFixture()
    {
        // The cached merge goes while its folder still exists (it writes on closing).
        capture([&] {
            Velmora::Program_Merge_Collection::singleton().remove_unused();
            Velmora::QuandorAppData::singleton().path_SetQuandorData(m_previousRoot);
        });
    }

    RefractionFixture(const RefractionFixture&) = delete;
    RefractionFixture& operator=(const RefractionFixture&) = delete;

    bool ok() const { return m_built; }

    // The process's shared merge object.
    std::shared_ptr<Velmora::Program_Merge> merge() const
    {
        return Velmora::Program_Merge_Collection::singleton().merge(m_name, root);
    }

    // The store the main program hands the project window.
    std::shared_ptr<Velmora::DataStore> options() const
    {
        auto o = Velmora::DataStore::instance();
        o->value_put("Merge_Name", m_name);
        o->value_put("QuandorPath", root);
        return o;
    }

    // One trace per (shot, station) pair; "Pick_User" starts unpicked.
    static std::shared_ptr<Velmora::Gather> gather(const std::vector<int>& shots, const std::vector<int>& stations)
    {
        auto g = Velmora::Gather::instance(nullptr, nullptr, 0, Interval, SampleCount);
        std::vector<float> samples(SampleCount);
        for (int s : shots)
            for (int i : stations) {
                for (int k = 0; k < SampleCount; ++k) {
                    const double a = M_PI * 30 * (k * Interval - arrival(i)) / 1000.0;
                    samples[static_cast<size_t>(k)] = float((1 - 2 * a * a) * std::exp(-a * a));
                }
                if (s == DeadShot && i == DeadStation)
                    std::fill(samples.begin(), samples.end(), 0.0f);
                addTrace(*g, s, shotX(s), 10.0 * s, i, stationX(i), samples, Interval);
            }
        return g;
    }

    // Appends the trace of shot s (0-based: ID s + 1, line 12, point 105 + 3s) at (shotX, y) and
    // station i (ID i + 1, line 1, point i + 1) at (stationX, y), both at elevation 100.
    static void addTrace(Velmora::Gather& g, int s, double shotX, double y, int i, double stationX,
                         std::vector<float> samples, double interval)
    {
        namespace DataType = Velmora::DataType;
        auto& d = *g.m_dictionary;
        auto t = g.appendTrace();
        for (const auto& [plane, id, ln, pt, x] :
             {std::tuple{std::string("Shot"), s + 1, 12, 105 + 3 * s, shotX},
              std::tuple{std::string("Station"), i + 1, 1, i + 1, stationX}}) {
            t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
            t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), ln);
            t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), pt);
            t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
            t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
            t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), y);
            t->putHeader_Double(d.index(plane, "Elevation", DataType::Float64), 100);
        }
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), stationX - shotX);
        t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), -9999);
        t->insertArray(static_cast<unsigned long>(samples.size()), samples.data(), true);
        t->m_sampleInterval = float(interval);
    }

private:
    // The dataset of the gathers in the given order, then the merge of it.
    void build(const std::string& order, bool seismic, const std::vector<std::shared_ptr<Velmora::Gather>>& gathers)
    {
        namespace fs = std::filesystem;
        Velmora::QuandorAppData::singleton().path_SetQuandorData(root);
        fs::create_directories(dir / "datasets");
        const std::string dataset = (dir / "datasets" / m_name).string();
        built = capture([&] {
            {
                Velmora::SeismicDatasetBuilder b(dataset, order, "Meters", seismic);
                for (const auto& g : gathers)
                    b.add_gather(g);
                b.finish();
            }
            Velmora::MergeBuilder_SeismicDataset m;
            m.datasets = {dataset};
            m_built = m.build(m_name, root);
        });
    }

    std::string m_name;
    bool m_built = false;
    std::string m_previousRoot = Velmora::QuandorAppData::singleton().m_quandorPath;
};

} // namespace QuandorTest
