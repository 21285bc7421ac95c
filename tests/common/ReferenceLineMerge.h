#pragma once

// The reference refraction line (ReferenceLine.h's picks.csv) as a merge of its own for the
// delay-time jobs: one shot gather per shot point with the line's positions (on y = 0, elevation
// 0) and a few samples, built by the dataset and merge builders, the person's picks written into
// the merge shot by shot as a picking window writes them, and a delay-time model with one
// refractor branch over the given offsets, with the options of the window's standard analysis.
// Header-only on the data library; the benchmarks use it too, so it takes the data folder as an
// argument.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

class ReferenceLineMerge {
public:
    struct Pick {
        int shot = 0, receiver = 0;
        double shotX = 0, receiverX = 0, time = 0; // m, m, ms after the shot instant
    };

    // Reads the picks of picks.csv in `folder`; built() stays false when there are none.
    ReferenceLineMerge(const std::string& folder, std::string root, std::string mergeName)
        : m_root(std::move(root)), m_mergeName(std::move(mergeName))
    {
        std::ifstream csv(folder + "/picks.csv");
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line)) {
            std::vector<std::string> f;
            std::stringstream s(line);
            for (std::string field; std::getline(s, field, ',');)
                f.push_back(field);
            if (f.size() < 7)
                continue;
            Pick p;
            p.shot = std::stoi(f[0]);
            p.receiver = std::stoi(f[2]);
            p.shotX = std::stod(f[3]);
            p.receiverX = std::stod(f[4]);
            p.time = std::stod(f[6]);
            picks.push_back(p);
        }
        for (const Pick& p : picks) {
            shotX[p.shot] = p.shotX;
            receiverX[p.receiver] = p.receiverX;
        }
    }

    // The dataset, the merge and the picks; "" when every step worked, else what failed.
    std::string build()
    {
        using namespace Velmora;
        if (picks.empty())
            return "no picks";
        const std::string dataset = m_root + "/Datasets/" + m_mergeName;
        std::filesystem::create_directories(m_root + "/Datasets");
        {
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
            if (!b.ready())
                return "the dataset folder is taken";
            std::vector<float> samples(16);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(std::sin(0.5 * static_cast<double>(i)));
            for (const auto& [shot, sx] : shotX) {
                auto g = Gather::instance(nullptr, nullptr, 0.0f, 0.25f, static_cast<int32_t>(samples.size()));
                auto& d = *g->m_dictionary;
                const int32_t columns[] = {
                    d.index("Shot", "LineNumber", DataType::Float64),    d.index("Shot", "PointNumber", DataType::Float64),
                    d.index("Shot", "Easting", DataType::Float64),       d.index("Shot", "Northing", DataType::Float64),
                    d.index("Shot", "Elevation", DataType::Float64),     d.index("Station", "LineNumber", DataType::Float64),
                    d.index("Station", "PointNumber", DataType::Float64), d.index("Station", "Easting", DataType::Float64),
                    d.index("Station", "Northing", DataType::Float64),   d.index("Station", "Elevation", DataType::Float64)};
                for (const auto& [receiver, rx] : receiverX) {
                    auto t = g->appendTrace();
                    const double values[] = {1, static_cast<double>(shot), sx, 0, 0, 2, static_cast<double>(receiver), rx, 0, 0};
                    for (size_t k = 0; k < std::size(columns); ++k)
                        t->putHeader_Double(columns[k], values[k]);
                    t->m_samples->insertArray(static_cast<uint64_t>(samples.size()), samples.data(), true);
                }
                b.add_gather(g);
            }
            b.finish();
        }
        MergeBuilder_SeismicDataset builder;
        builder.datasets = {dataset};
        if (!builder.build(m_mergeName, m_root))
            return "the merge builder refused the dataset";
        return writePicks();
    }

    std::shared_ptr<Velmora::Program_Merge> merge() const
    {
        return std::make_shared<Velmora::Program_Merge>(m_mergeName, m_root);
    }

    // A new delay-time model with one refractor branch over [minOffset, maxOffset] at the
    // line's middle, weathering velocity 400, water velocity 1501, the model grid 1 m apart.
    bool createModel(const std::string& name, double minOffset, double maxOffset) const
    {
        return makeModel(name, 81, 30.0, minOffset, maxOffset);
    }

    // In place of the person's picks, a synthetic line: stations 1 m apart from x = 0, shots
    // half-way between them so that no trace has zero offset, and every trace picked on a
    // refractor of `velocity` (m/s) with a delay time that varies slowly along the line (shot and
    // station halves alike), so that the solved velocity has a known answer.
    void fillSyntheticLine(int shots, int stations, double velocity)
    {
        const auto delay = [](double x) { return 5.0 + 2.0 * std::sin(x / 50.0); }; // ms
        picks.clear();
        shotX.clear();
        receiverX.clear();
        picks.reserve(static_cast<size_t>(shots) * static_cast<size_t>(stations));
        for (int s = 1; s <= shots; ++s) {
            const double sx = s - 0.5;
            shotX[s] = sx;
            for (int r = 1; r <= stations; ++r) {
                const double rx = r - 1.0;
                Pick p;
                p.shot = s;
                p.receiver = r;
                p.shotX = sx;
                p.receiverX = rx;
                p.time = 1000.0 * std::abs(rx - sx) / velocity + delay(sx) + delay(rx);
                picks.push_back(p);
            }
        }
        for (int r = 1; r <= stations; ++r)
            receiverX[r] = r - 1.0;
    }

    // A new model on the synthetic line of `stations` stations: one branch over every offset at
    // the line's middle, the grid over the whole line, the rest as createModel's.
    bool createSyntheticLineModel(const std::string& name, int stations) const
    {
        return makeModel(name, stations + 21, 0.5 * stations, 0, stations + 1);
    }

    // The options of the window's standard analysis as its dialog first shows them.
    std::shared_ptr<Velmora::DataStore> standardOptions(const std::string& model) const
    {
        auto o = Velmora::DataStore::instance();
        auto written = Velmora::Buffer::instance(0);
        Velmora::DelayTime_VelocityLimits().serialize(written);
        auto record = std::make_shared<Velmora::Buffer>(written->m_array, written->m_position);
        record->m_position = 0;
        o->buffer_put("DTVL", record);
        o->value_put("leLinearCompression", "1.5");
        o->value_put("leNonlinearCompression", "1.0");
        o->value_putInt32("comboCompression", 2);
        o->value_putBool("chkCompressAfterGrad", false);
        o->value_putBool("chkUseGrids", false);
        o->value_putBool("chkUseAnis", false);
        o->value_putBool("chkIgnoreFarBranch", true);
        o->value_put("leBranchDist", "2000");
        o->value_put("Pick_Name", "Pick_User");
        o->value_put("leMinFold", "5");
        o->value_putInt32("combo_smooth_method", 0);
        o->value_put("leSmoothPercent", "100");
        o->value_put("leSmoothRadius", "5000");
        o->value_put("Merge_Name", m_mergeName);
        o->value_put("QuandorPath", m_root);
        o->value_put("ModelName_DelayTime", model);
        o->value_put("DTA_Analysis", "DTA_Analysis_Sequence");
        o->value_put("ClassName", "DelayTimeJob_BigData");
        return o;
    }

    std::vector<Pick> picks;
    std::map<int, double> shotX, receiverX;

private:
    // A new model: the grid 1 m apart from (-10, -10), `gridNX` by 21 nodes, one branch at
    // (locationX, 0) over [minOffset, maxOffset] (3000 m/s, 5 ms), weathering velocity 400,
    // water velocity 1501.
    bool makeModel(const std::string& name, int32_t gridNX, double locationX, double minOffset, double maxOffset) const
    {
        using namespace Velmora;
        auto m = merge();
        if (!m->valid())
            return false;
        const std::string folder = m->path_sub("DelayTime") + "/" + name;
        std::filesystem::create_directories(folder);
        auto grid = std::make_shared<ModelGrid>();
        grid->set(-10, -10, 1, 0, gridNX, 21);
        auto model = std::make_shared<Model_DT>(folder, name, m->geometry_Shot(), m->geometry_Station(), grid);
        auto branch = std::make_shared<Branch>();
        auto location = std::make_shared<BranchLocation>(locationX, 0.0);
        location->m_enabled->put(1, true);
        location->m_minOffsets->put(uint64_t{1}, static_cast<float>(minOffset));
        location->m_maxOffsets->put(uint64_t{1}, static_cast<float>(maxOffset));
        location->m_velocities->put(uint64_t{1}, 3000.0f);
        location->m_delayTimes->put(uint64_t{1}, 5.0f);
        branch->m_list.push_back(location);
        model->branch_set(branch);
        model->geom_columnInit("Velocity_0", 400);
        model->m_options->value_putDouble("WaterVelocity", 1501);
        model->save_all();
        return true;
    }

    std::string writePicks() const
    {
        using namespace Velmora;
        auto m = merge();
        if (!m->valid())
            return "the merge \"" + m_mergeName + "\" did not open";
        std::map<std::pair<long, long>, double> time; // by (shot x, receiver x) in cm
        for (const Pick& p : picks)
            time[{std::lround(100 * p.shotX), std::lround(100 * p.receiverX)}] = p.time;
        auto shots = m->geometry_Shot();
        size_t picked = 0;
        for (uint64_t row = 0; row < shots->row_count(); ++row) {
            const int64_t id = shots->getInt64(row, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
            auto g = Gather::instance();
            m->gather(g, static_cast<long>(id), true, "Shot");
            const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
            for (int i = 0; i < g->traceCount(); ++i) {
                const auto it = time.find({std::lround(100 * g->headerDouble(i, "Shot", "Easting")),
                                           std::lround(100 * g->headerDouble(i, "Station", "Easting"))});
                if (it == time.end())
                    continue;
                auto t = g->getTrace(i, false);
                t->putHeader_Double(pick, it->second);
                t->m_flags["PickModified"] = true;
                ++picked;
            }
            m->gather_merge_picks(g, "Pick_User", false);
        }
        if (picked != picks.size())
            return "picked " + std::to_string(picked) + " of " + std::to_string(picks.size());
        return "";
    }

    std::string m_root;
    std::string m_mergeName;
};

} // namespace QuandorTest
