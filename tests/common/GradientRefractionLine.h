#pragma once

// A synthetic 2-D refraction line whose refractor velocity changes along the line, with its
// true solution, for measuring the delay-time jobs against truth: stations every 25 units on
// y = 0 from 0 to 4800, a shot at every fourth station, each shot recorded from 1000 behind it to
// 1600 ahead of it (an asymmetric spread), first breaks at offsets of at least 200. A weathering
// layer of velocity 800 lies over a refractor of varying thickness (11 to 33) whose velocity is
// V2(x) = 2200 + g·x, g given in units per second per km. The true first break of a pair is
// D(shot) + D(station) + the time along the refractor, ∫ dx / V2(x), with the delay time
// D(x) = 1000·h(x)·sqrt(V2² − V1²) / (V2·V1) from the local thickness and velocity.
//
// The line reaches a merge the way a user's survey does: a shot-sorted SEG-Y file written through
// the system's own writer, the runner's SEG-Y import, and the picks written into the merge shot
// by shot as a picking window writes them (GradientRefractionRoad below). Header-only; the test
// executable links the data library.

#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "RefractorBranch.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

class GradientRefractionLine {
public:
    struct Pick {
        int shot;    // index into shotX
        int station; // index into stationX
        double time; // ms
    };

    static constexpr double V1 = 800;
    static constexpr double V0 = 2200;
    static constexpr double Length = 4800;
    static constexpr double Spacing = 25;
    static constexpr double Behind = 1000;
    static constexpr double Ahead = 1600;
    static constexpr double MinOffset = 200;
    // Positions this far from either end of the line count as interior: their spreads are whole.
    static constexpr double EndZone = 1000;

    explicit GradientRefractionLine(double gradientPerKm)
        : m_gradient(gradientPerKm / 1000)
    {
        const int stations = static_cast<int>(Length / Spacing) + 1;
        for (int i = 0; i < stations; ++i)
            stationX.push_back(Spacing * i);
        for (int i = 0; i < stations; i += 4)
            shotX.push_back(Spacing * i);
        for (int s = 0; s < static_cast<int>(shotX.size()); ++s)
            for (int r = 0; r < stations; ++r) {
                const double xs = shotX[static_cast<size_t>(s)], xr = stationX[static_cast<size_t>(r)];
                if (inSpread(xs, xr) && std::fabs(xr - xs) >= MinOffset)
                    picks.push_back({s, r, delay(xs) + delay(xr) + refractorTime(xs, xr)});
            }
    }

    static bool inSpread(double xs, double xr) { return xr >= xs - Behind && xr <= xs + Ahead; }
    static bool interior(double x) { return x >= EndZone && x <= Length - EndZone; }

    static double surface(double x) { return 100 + 6 * std::sin(2 * std::numbers::pi * x / 1500); }
    static double thickness(double x)
    {
        return 22 + 6 * std::sin(2 * std::numbers::pi * x / 1500) + 5 * std::cos(2 * std::numbers::pi * x / 2100);
    }
    double v2(double x) const { return V0 + m_gradient * x; }
    // The true delay time (ms) at x.
    double delay(double x) const
    {
        const double v = v2(x);
        return 1000 * thickness(x) * std::sqrt(v * v - V1 * V1) / (v * V1);
    }
    // The time (ms) along the refractor from a to b.
    double refractorTime(double a, double b) const
    {
        if (std::fabs(m_gradient) < 1e-12)
            return 1000 * std::fabs(b - a) / V0;
        return 1000 * std::fabs(std::log(v2(b) / v2(a))) / m_gradient;
    }
    // The true refraction static (ms) from a surface at elevation e to a flat datum through the
    // weathering, and below the refractor at the local refractor velocity.
    double trueStatic(double x, double e, double datum) const
    {
        const double h = thickness(x);
        return -1000 * (h / V1 + (e - h - datum) / v2(x));
    }

    double gradientPerKm() const { return m_gradient * 1000; }

    std::vector<double> stationX;
    std::vector<double> shotX;
    std::vector<Pick> picks;

private:
    double m_gradient; // per unit of distance
};

// The road of a gradient line into a merge of the data root, and the jobs run on it as the
// delay-time window starts them. Needs the built runner (QUANDOR_RUNNER).
#ifdef QUANDOR_RUNNER
class GradientRefractionRoad {
public:
    GradientRefractionRoad(const GradientRefractionLine& line, std::string root, std::string mergeName)
        : m_line(line), m_root(std::move(root)), m_mergeName(std::move(mergeName))
    {
    }

    // SEG-Y file, runner import, picks; an empty text when every step worked, else what failed.
    std::string build(EventReader& reader)
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(m_root) / ("segy_" + m_mergeName);
        fs::create_directories(folder);
        const std::string file = (folder / "line.sgy").string();
        auto map = Velmora::SegyDictionary::instance();
        map->addPrestack();
        if (!writeSegy(map, file))
            return "the SEG-Y writer refused the line";
        const std::string dictionary = (folder / "prestack.csv").string();
        if (!map->saveCSV(dictionary))
            return "the header-word map was not saved";
        auto import = Velmora::DataStore::instance();
        import->value_put("ClassName", "SegyImportHDF5");
        import->list_put("Files", {file});
        import->value_put("leMergeName", m_mergeName);
        import->value_put("cmbQuandorData", m_root);
        import->value_put("Dictionary", dictionary);
        const RunnerResult imported = runRunner(import, reader);
        if (imported.status != 0)
            return "import: " + imported.out.substr(0, 4000);
        return writePicks();
    }

    std::shared_ptr<Velmora::Program_Merge> merge() const
    {
        return std::make_shared<Velmora::Program_Merge>(m_mergeName, m_root);
    }

    // A new delay-time model of the merge as the analysis window makes one: one refractor at the
    // line's centre for offsets 150 to 2000, weathering velocity 800, the model grid 50 apart.
    void createModel(const std::string& name) const
    {
        auto m = merge();
        const std::string folder = m->path_sub("DelayTime") + "/" + name;
        std::filesystem::create_directories(folder);
        auto grid = std::make_shared<Velmora::ModelGrid>();
        grid->set(-100, -100, 50, 0, static_cast<int32_t>((GradientRefractionLine::Length + 200) / 50) + 1, 5);
        auto model = std::make_shared<Velmora::Model_DT>(folder, name, m->geometry_Shot(), m->geometry_Station(), grid);
        model->branch_set(oneRefractorBranch(GradientRefractionLine::Length / 2, 0, 150, 2000, 2000, 10));
        model->geom_columnInit("Velocity_0", GradientRefractionLine::V1);
        model->save_all();
    }

    // The options of the window's standard analysis as its dialog first shows them, with the
    // smoothing percent given; "DelayTimeJob_Grid" takes the gridded sequence's. The single-table
    // job, which no window starts, gets the same keys and its own smoothing key.
    std::shared_ptr<Velmora::DataStore> standardOptions(const std::string& model, const std::string& className,
                                                        const std::string& smoothPercent) const
    {
        const bool grid = className == "DelayTimeJob_Grid";
        auto o = Velmora::DataStore::instance();
        auto written = Velmora::Buffer::instance(0);
        Velmora::DelayTime_VelocityLimits().serialize(written);
        auto record = std::make_shared<Velmora::Buffer>(written->m_array, written->m_position);
        record->m_position = 0;
        o->buffer_put("DTVL", record);
        if (grid)
            o->value_put("leRaypathFold", "25");
        o->value_put("leLinearCompression", "1.5");
        o->value_put("leNonlinearCompression", "1.0");
        o->value_putInt32("comboCompression", 2);
        o->value_putBool("chkCompressAfterGrad", false);
        o->value_putBool("chkUseGrids", grid);
        o->value_putBool("chkUseAnis", false);
        o->value_putBool("chkIgnoreFarBranch", true);
        o->value_put("leBranchDist", "2000");
        o->value_put("Pick_Name", "Pick_User");
        o->value_put("leMinFold", "5");
        o->value_putInt32("combo_smooth_method", 0);
        o->value_put("leSmoothPercent", smoothPercent);
        o->value_put("leSmoothRadius", "5000");
        if (className == "DelayTimeJob")
            o->value_put("leSmooth", smoothPercent);
        keys(*o, model, "DTA_Analysis_Sequence", className);
        return o;
    }

    // The options of the window's partial updates: delay times only or velocities only.
    std::shared_ptr<Velmora::DataStore> partialOptions(const std::string& model, bool velocity) const
    {
        auto o = Velmora::DataStore::instance();
        o->value_put("leMinFold", "5");
        if (velocity)
            o->value_put("leSmooth", "1000");
        o->value_put("Pick_Name", "Pick_User");
        keys(*o, model, velocity ? "DTA_Analysis_JustV" : "DTA_Analysis_JustDT", "DelayTimeJob_BigData");
        return o;
    }

    // The water velocity the window writes into the model before a standard analysis.
    void setWaterVelocity(const std::string& model, double velocity) const
    {
        auto m = merge()->delayTime(model, true);
        if (!m)
            return;
        m->m_options->value_putDouble("WaterVelocity", velocity);
        m->dataStore_save();
    }

private:
    void keys(Velmora::DataStore& o, const std::string& model, const char* analysis, const std::string& className) const
    {
        o.value_put("Merge_Name", m_mergeName);
        o.value_put("QuandorPath", m_root);
        o.value_put("ModelName_DelayTime", model);
        o.value_put("DTA_Analysis", analysis);
        o.value_put("ClassName", className);
    }

    // One shot gather a shot: every station of its spread, 50 samples at 2 ms, positions and
    // elevations of both ends and line·1000 + point packed as the default pre-stack map has it.
    bool writeSegy(const std::shared_ptr<Velmora::SegyDictionary>& map, const std::string& path) const
    {
        using namespace Velmora;
        SegyExporter exporter(map, path, 50, 2.0f, {"Quandor gradient refraction line"});
        if (!exporter.ready())
            return false;
        for (size_t s = 0; s < m_line.shotX.size(); ++s) {
            auto g = Gather::instance();
            g->m_sampleCount = 50;
            auto& d = *g->m_dictionary;
            const int32_t columns[] = {
                d.index(WG::Shot, WG::LineNumber, DataType::Float64),    d.index(WG::Shot, WG::PointNumber, DataType::Float64),
                d.index(WG::Shot, WG::PointIndex, DataType::Float64),    d.index(WG::Shot, WG::Easting, DataType::Float64),
                d.index(WG::Shot, WG::Northing, DataType::Float64),      d.index(WG::Shot, WG::Elevation, DataType::Float64),
                d.index(WG::Station, WG::LineNumber, DataType::Float64), d.index(WG::Station, WG::PointNumber, DataType::Float64),
                d.index(WG::Station, WG::Easting, DataType::Float64),    d.index(WG::Station, WG::Northing, DataType::Float64),
                d.index(WG::Station, WG::Elevation, DataType::Float64)};
            const double xs = m_line.shotX[s];
            for (size_t r = 0; r < m_line.stationX.size(); ++r) {
                const double xr = m_line.stationX[r];
                if (!GradientRefractionLine::inSpread(xs, xr))
                    continue;
                auto t = g->appendTrace();
                std::vector<float> samples(50);
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i) + static_cast<double>(r)));
                t->insertArray(samples.size(), samples.data(), true);
                const double values[] = {1, static_cast<double>(s) + 1, 1, xs, 0, GradientRefractionLine::surface(xs),
                                         1, static_cast<double>(r) + 1, xr, 0, GradientRefractionLine::surface(xr)};
                for (size_t k = 0; k < std::size(columns); ++k)
                    t->putHeader_Double(columns[k], values[k]);
            }
            exporter.appendEnsemble(g);
        }
        return true;
    }

    std::string writePicks() const
    {
        using namespace Velmora;
        auto m = merge();
        if (!m->valid())
            return "the merge \"" + m_mergeName + "\" did not open";
        std::map<std::pair<long, long>, double> truth; // by (shot x, station x) in stations
        for (const auto& p : m_line.picks)
            truth[{std::lround(m_line.shotX[static_cast<size_t>(p.shot)] / GradientRefractionLine::Spacing),
                   std::lround(m_line.stationX[static_cast<size_t>(p.station)] / GradientRefractionLine::Spacing)}] = p.time;
        auto shots = m->geometry_Shot();
        size_t picked = 0;
        for (uint64_t row = 0; row < shots->row_count(); ++row) {
            const int64_t id = shots->getInt64(row, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
            auto g = Gather::instance();
            capture([&] { m->gather(g, static_cast<long>(id), true, "Shot"); });
            const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
            for (int i = 0; i < g->traceCount(); ++i) {
                const auto it = truth.find({std::lround(g->headerDouble(i, "Shot", "Easting") / GradientRefractionLine::Spacing),
                                            std::lround(g->headerDouble(i, "Station", "Easting") / GradientRefractionLine::Spacing)});
                if (it == truth.end())
                    continue;
                auto t = g->getTrace(i, false);
                t->putHeader_Double(pick, it->second);
                t->m_flags["PickModified"] = true;
                ++picked;
            }
            const auto written = capture([&] { m->gather_merge_picks(g, "Pick_User", false); });
            if (written.reports != 0)
                return "picks of shot " + std::to_string(id) + ": " + written.out;
        }
        if (picked != m_line.picks.size())
            return "picked " + std::to_string(picked) + " of " + std::to_string(m_line.picks.size());
        return "";
    }

    const GradientRefractionLine& m_line;
    std::string m_root;
    std::string m_mergeName;
};
#endif

} // namespace QuandorTest
