#pragma once

// A merge for the VNS tomography job tests: the areal geometry of ArealRefractionSurvey on a flat
// surface at 100, every pick the exact first break of the gradient medium v = v0 + g·depth
// (v0 = 1500, g = 0.8 s⁻¹), and a VNS model "m1" in the merge's "VNS" folder: 41 × 41 covered
// nodes of spacing 65 (or the one given) from (−100, −100), 24 levels down to 480 below the
// surface, its slowness a factor times the true one. Optionally the medium is azimuthally
// anisotropic (HTI): along a vertical plane of azimuth θ every velocity is scaled by
// 1 + p/100·cos 2(θ − φ), so the picks are the isotropic times divided by that factor.
// Header-only.

#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "AANS/AANS_Model.h"
#include "VNS/TomoVNS.h"

#include "ArealRefractionSurvey.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

struct GradientMedium {
    static constexpr double V0 = 1500;
    static constexpr double G = 0.8;
    // Milliseconds at offset x between two points of the surface.
    static double time(double x) { return 1000 * std::acosh(1 + G * G * x * x / (2 * V0 * V0)) / G; }
    static float slowness(double depth) { return static_cast<float>(1000 / (V0 + G * depth)); }
};

// Azimuthal anisotropy of the whole medium: p per cent, fast direction φ (degrees from east).
struct HtiMedium {
    double percent = 0;
    double fastAzimuthDegrees = 0;
    // The velocity factor along the direction theta (radians from east).
    double factor(double theta) const
    {
        return 1 + 0.01 * percent * std::cos(2 * (theta - fastAzimuthDegrees * std::acos(-1.0) / 180));
    }
};

class VnsJobFixture {
public:
    ArealRefractionSurvey areal;
    std::unique_ptr<SyntheticMergeFixture> merge;
    std::string modelName = "m1";
    std::vector<std::shared_ptr<Velmora::Gather>> m_shotGathers;
    HtiMedium m_hti;
    double m_spacing = 65;

    // With stationOrder the merge's one dataset holds station gathers.
    // The model's nodes are `spacing` apart.
    explicit VnsJobFixture(double startFactor = 1.1, int nx = 41, int levels = 24, bool stationOrder = false,
                           HtiMedium hti = {}, double spacing = 65)
        : m_hti(hti)
        , m_spacing(spacing)
    {
        SyntheticSurvey s = areal.survey();
        const auto shotGather = [this](int shot) {
            auto g = areal.shotGather(shot);
            auto& d = *g->m_dictionary;
            const int32_t offset = d.index("Trace", "Offset", Velmora::DataType::Float64);
            const int32_t pick = d.index("Trace", "Pick_User", Velmora::DataType::Float64);
            const int32_t shotX = d.index("Shot", "Easting", Velmora::DataType::Float64);
            const int32_t shotY = d.index("Shot", "Northing", Velmora::DataType::Float64);
            const int32_t stationX = d.index("Station", "Easting", Velmora::DataType::Float64);
            const int32_t stationY = d.index("Station", "Northing", Velmora::DataType::Float64);
            for (int32_t t = 0; t < g->traceCount(); ++t) {
                auto trace = g->getTrace(t, false);
                const double theta = std::atan2(trace->getHeader_Double(stationY) - trace->getHeader_Double(shotY),
                                                trace->getHeader_Double(stationX) - trace->getHeader_Double(shotX));
                trace->putHeader_Double(pick, GradientMedium::time(trace->getHeader_Double(offset)) /
                                                  m_hti.factor(theta));
            }
            return g;
        };
        s.shotGather = shotGather;
        if (stationOrder) {
            // Every shot gather has the same header slots, so their traces regroup by station.
            for (size_t shot = 0; shot < areal.shots.size(); ++shot)
                m_shotGathers.push_back(shotGather(static_cast<int>(shot)));
            s.order = "Station";
            s.shotCount = static_cast<int>(areal.stations.size());
            s.shotGather = [this](int station) {
                auto g = m_shotGathers.front()->clone();
                g->clearTraces();
                for (const auto& shot : m_shotGathers) {
                    const int32_t id = shot->m_dictionary->index("Station", "StationID", Velmora::DataType::Int64);
                    for (int t = 0; t < shot->traceCount(); ++t) {
                        auto trace = shot->getTrace(t, false);
                        if (trace->getHeader_Int64(id) == station + 1)
                            g->insertTrace(trace->clone());
                    }
                }
                return g;
            };
        }
        merge = std::make_unique<SyntheticMergeFixture>(s, false);
        if (merge->ok())
            createModel(modelName, startFactor, nx, levels);
    }

    bool ok() const { return merge && merge->ok() && std::filesystem::exists(modelPath(modelName)); }

    std::string root() const { return merge->root; }
    std::string modelPath(const std::string& name) const { return merge->merge->path_sub("VNS") + "/" + name; }

    // A model of the merge whose slowness is factor × the true (isotropic) one, saved.
    // Tables other than the merge's may stand in for its shots or stations.
    void createModel(const std::string& name, double factor, int nx, int levels,
                     std::shared_ptr<Velmora::Table> shots = nullptr, std::shared_ptr<Velmora::Table> stations = nullptr)
    {
        if (!shots)
            shots = merge->merge->geometry_Shot();
        if (!stations)
            stations = merge->merge->geometry_Station();
        auto grid = std::make_shared<Velmora::ModelGrid>();
        grid->set(-100, -100, m_spacing, 0, nx, nx);
        auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nx; ++j)
                cover->put(i, j, true);
        auto depths = Velmora::Array_Float_1D::instance(static_cast<uint64_t>(levels));
        depths->confirm_length(static_cast<uint64_t>(levels));
        for (int k = 0; k < levels; ++k)
            depths->put(static_cast<uint64_t>(k), static_cast<float>(480.0 * k / (levels - 1)));
        const std::string folder = modelPath(name);
        std::filesystem::create_directories(folder);
        capture([&] {
            auto m = std::make_shared<Velmora::TomoVNS>(folder, name, shots, stations, grid, depths);
            auto s = m->threeD_Get("Slowness");
            auto z = m->threeD_Get("NodeZ");
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < nx; ++j)
                    for (int k = 0; k < levels; ++k)
                        s->put(i, j, k, static_cast<float>(factor) *
                                            GradientMedium::slowness(z->get(i, j, 0) - z->get(i, j, k)));
            m->save_base();
            m->threeD_save();
        });
    }

    // An AANS model "<merge>/AANS/<name>" over nodes of spacing 65 from (−100, −100), nx × nx of
    // them covered, 25 levels every 20 below 100, slowness factor × the gradient medium's.
    // Tables other than the merge's may stand in for its shots or stations.
    void createAansModel(const std::string& name, int nx, double factor = 1.0,
                         std::shared_ptr<Velmora::Table> shots = nullptr,
                         std::shared_ptr<Velmora::Table> stations = nullptr)
    {
        if (!shots)
            shots = merge->merge->geometry_Shot();
        if (!stations)
            stations = merge->merge->geometry_Station();
        auto grid = std::make_shared<Velmora::ModelGrid>();
        grid->set(-100, -100, 65, 0, 41, 41);
        auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
        for (int i = 0; i < 41; ++i)
            for (int j = 0; j < 41; ++j)
                cover->put(i, j, i < nx && j < nx);
        const std::string folder = merge->merge->path_sub("AANS") + "/" + name;
        std::filesystem::create_directories(folder);
        capture([&] {
            auto m = std::make_shared<Velmora::AANS_Model>(folder, name, shots, stations, grid, 25, 140.0, 20.0);
            auto s = m->threeD_Get("Slowness");
            for (int i = 0; i < s->size1(); ++i)
                for (int j = 0; j < s->size2(); ++j)
                    if (s->valid(i, j))
                        for (int k = 0; k < s->size3(); ++k)
                            s->put(i, j, k, static_cast<float>(factor) * GradientMedium::slowness(20.0 * k));
            m->threeD_save();
        });
    }

    // Every file and folder under the data root with its bytes, but for the runner's own records
    // of its runs (summaries, details, the execution data, the list of folders where it made
    // temporary files, the flow records of the merges) and the scratch folder itself (made on
    // first use; what it holds counts): what a refused run must leave as it found.
    std::map<std::string, std::string> dataRoot() const
    {
        static const std::regex record("(JobFiles|JobDetails|\\.Runs)(/.*)?|execution\\.data.*|ScratchDisk/|Merges/[^/]+/"
                                       "Flows/([A-Za-z_]+_[A-Z][a-z]+_[0-9]{2}_[0-9]{4}_[0-9_]+\\.txt)?");
        auto tree = folderTree(root());
        for (auto it = tree.begin(); it != tree.end();)
            it = std::regex_match(it->first, record) ? tree.erase(it) : std::next(it);
        return tree;
    }

#ifdef QUANDOR_RUNNER
    // The runner started on the fixture's data root, where the execution data is saved.
    RunnerResult run(const std::shared_ptr<Velmora::DataStore>& options, EventReader& reader) const
    {
        const HomeAt home(merge->root);
        return runRunner(options, reader);
    }

    // The job run and killed (kill -9) at each step k of its first model save in turn, from a
    // data root without the output folder, until a run gets past that save; after each killed
    // run, listed() says whether the merge lists the output model, whole(what) checks a listed
    // one, and the job is run again to its end and checked whole. How many runs were killed and
    // how many of those left a listed model.
    std::pair<int, int> killFirstSave(const std::shared_ptr<Velmora::DataStore>& options, const std::string& output,
                                      const std::function<bool()>& listed,
                                      const std::function<void(const std::string&)>& whole) const
    {
        int killed = 0;
        int listedAfterKill = 0;
        for (long k = 1; k < 60; ++k) {
            const std::string what = "killed after step " + std::to_string(k);
            std::filesystem::remove_all(output);
            ::setenv(Velmora::ModelSaveSet::KillVariable, std::to_string(k).c_str(), 1);
            EventReader reader;
            const RunnerResult r = run(options, reader);
            ::unsetenv(Velmora::ModelSaveSet::KillVariable);
            // Past the first save's last step the run goes on to its next save, killed there too.
            if (r.status != -1 || r.out.find("ModelSaveSet step " + std::to_string(k) + ": done") != std::string::npos)
                return {killed, listedAfterKill};
            ++killed;
            if (listed()) {
                ++listedAfterKill;
                whole(what);
            } else {
                // No description: no model to the merge's lists.
                EXPECT_FALSE(std::filesystem::exists(output + "/Description.file")) << what;
            }
            EventReader again;
            const RunnerResult rerun = run(options, again);
            EXPECT_EQ(rerun.status, 0) << what << "\n" << rerun.out;
            whole(what + ", run again");
        }
        ADD_FAILURE() << "the first save never ended";
        return {killed, listedAfterKill};
    }
#endif

    // The execution data as the VNS window fills it: every value a text.
    std::shared_ptr<Velmora::DataStore> options(int iterations = 8) const
    {
        auto o = Velmora::DataStore::instance();
        o->value_put("ClassName", "TomoVNSJob_CPU");
        o->value_put("Merge_Name", merge->mergeName);
        o->value_put("QuandorPath", merge->root);
        o->value_put("ModelName_VNS", modelName);
        o->value_put("leName", "new_name");
        o->value_put("leIterations", std::to_string(iterations));
        o->value_put("Pick_Name", "Pick_User");
        o->value_put("leMaxThreads", "4");
        // The medium starts at 1500, below the default lowest velocity.
        o->value_put("leMinVel", "1000");
        return o;
    }
};

// What differs between two listings of a folder: "added", "removed" or "changed" and the name.
inline std::vector<std::string> listingChanges(const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changes;
    for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        if (was == before.end())
            changes.push_back("added " + name);
        else if (was->second != bytes)
            changes.push_back("changed " + name);
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            changes.push_back("removed " + name);
    return changes;
}

// The error an iteration line of the job's record reports; -1 when it has none.
inline double errOf(const std::string& iterLine)
{
    std::smatch m;
    static const std::regex re("Err = ([0-9.]+)");
    return std::regex_search(iterLine, m, re) ? std::stod(m[1]) : -1;
}

// The record of a tomography run (the VNS and the AANS job write it alike): the settings lines in
// this order after "Begin tomo update" and before the first "Iter " line, `iterations` such lines,
// the last one's error at most half the first one's.
struct TomoRunHistory {
    size_t begin = std::string::npos; // the line "Begin tomo update"
    double firstError = -1;
    double lastError = -1;
};

inline TomoRunHistory expectTomoRunHistory(const std::vector<std::string>& history, size_t iterations,
                                           const std::vector<std::string>& settings)
{
    TomoRunHistory run;
    std::vector<size_t> iters;
    for (size_t i = 0; i < history.size(); ++i)
        if (history[i].rfind("Iter ", 0) == 0)
            iters.push_back(i);
    EXPECT_EQ(iters.size(), iterations);
    if (!iters.empty()) {
        run.firstError = errOf(history[iters.front()]);
        run.lastError = errOf(history[iters.back()]);
        EXPECT_GT(run.firstError, 0);
        EXPECT_LE(run.lastError, 0.5 * run.firstError) << history[iters.front()] << " / " << history[iters.back()];
    }
    run.begin = findLine(history, "Begin tomo update");
    EXPECT_NE(run.begin, std::string::npos);
    if (run.begin == std::string::npos)
        return run;
    size_t at = run.begin;
    for (const std::string& line : settings) {
        const size_t next = findLine(history, line, at + 1);
        EXPECT_NE(next, std::string::npos) << line;
        if (next == std::string::npos)
            return run;
        at = next;
    }
    if (!iters.empty()) {
        EXPECT_LT(at, iters.front()) << "settings after the first iteration";
    }
    return run;
}

} // namespace QuandorTest
