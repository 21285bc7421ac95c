#pragma once

// A seismic merge for the surface-wave windows, made by the shared fixture-merge builder in a
// data root of the test's own: 7 shots on an east-west line 100 m apart, each recorded by 24 receivers 5 m
// apart east of it (offsets 5 to 120 m), 1000 samples at 1 ms of a 20 Hz Ricker wavelet arriving
// at 100 ms + offset / 300 m/s. Surface-wave projects "P" (metres) and "PF" (feet) are made from
// it by the project-creation job in process; merge shot ids start at 1000.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/SWI/SWI_ModelCreation.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"

#include "Capture.h"
#include "RefractionFixture.h"
#include "SwiFixtures.h"
#include "TestSupport.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace QuandorTest {

class SwiFixture {
public:
    static constexpr int ShotCount = 7;
    static constexpr int ReceiverCount = 24;
    static constexpr int SampleCount = 1000;
    static constexpr double Interval = 1;
    static constexpr double Velocity = 300;

    static double shotX(int s) { return 100.0 * s; }
    static double arrival(double offset) { return 100.0 + offset * 1000 / Velocity; }

    // The time of every trace's first sample (ms after the shot instant): 0, or negative for a
    // recording that starts before the shot; the wavelets keep their arrival after the shot.
    float time0 = 0;
    // The merge, its data root and what building it printed.
    RefractionFixture survey{"M", gathers(time0)};
    std::string root = survey.root;
    std::string mergeName = "M";
    Captured built = survey.built;

    explicit SwiFixture(float firstSample = 0) : time0(firstSample)
    {
        if (!survey.ok())
            return;
        const Captured made = capture([&] { m_built = createProject("P", "Meters") && createProject("PF", "Feet"); });
        built.out += made.out;
    }

    SwiFixture(const SwiFixture&) = delete;
    SwiFixture& operator=(const SwiFixture&) = delete;

    bool ok() const { return m_built; }

    std::shared_ptr<Velmora::Program_Merge> merge() const { return survey.merge(); }

    std::string projectPath(const std::string& name) const { return merge()->swi_path(name); }

    // The store the main program hands the surface-wave window.
    std::shared_ptr<Velmora::DataStore> options(const std::string& project = "P") const
    {
        auto o = survey.options();
        o->value_put("ModelName_SWI", project);
        return o;
    }

    static std::vector<std::shared_ptr<Velmora::Gather>> gathers(float time0 = 0)
    {
        std::vector<std::shared_ptr<Velmora::Gather>> all;
        for (int s = 0; s < ShotCount; ++s)
            all.push_back(gather(s, time0));
        return all;
    }

    // A results file of the project as the batch inversion writes it: one model of 10 m of Vs 200
    // over Vs 400 (Poisson's ratio 0.25, density 2000) at every shot's midpoint.
    void writeResults(const std::string& project, const std::string& name) const
    {
        capture([&] {
            Velmora::SWI_Model model(project, projectPath(project));
            std::vector<std::shared_ptr<Velmora::SWI_Inversion_Results_Shot>> records;
            const double vpFactor = Velmora::SWI_Inversion::compute_vp(1.0, 0.25);
            for (const auto& [id, g] : model.Gathers) {
                auto m = swiModel(1, [](int) { return 10.0; }, [](int i) { return 200.0 * (i + 1); }, vpFactor, 2000);
                m->ShotID = id;
                m->X = g->m_midpointEasting;
                m->Y = g->m_midpointNorthing;
                records.push_back(m);
            }
            swiSaveResults(projectPath(project) + "/inversions/" + name, 1, records);
        });
    }

    // Mode-0 picks of 10 m of Vs 200 over Vs 400 at 25 frequencies from 5 to 20 Hz on every shot
    // of the project, in its units, saved as the windows save them.
    void writePicks(const std::string& project) const
    {
        capture([&] {
            Velmora::SWI_Model model(project, projectPath(project));
            const auto picks = swiTwoLayerPicks5to20();
            for (const auto& [id, g] : model.Gathers) {
                auto list = std::make_shared<Velmora::SWI_PickList>(id);
                for (const auto& [f, v] : picks)
                    list->add(0, f, v * model.Conversion);
                model.PickLists[id] = list;
            }
            model.pick_save();
        });
    }

    // A results file of the given models of n layers, in the given order.
    void writeModels(const std::string& project, const std::string& name, int n,
                     const std::vector<std::shared_ptr<Velmora::SWI_Inversion_Results_Shot>>& models) const
    {
        capture([&] { swiSaveResults(projectPath(project) + "/inversions/" + name, n, models); });
    }

    // Shot s (0-based): its receivers east of it, the Ricker on every trace.
    static std::shared_ptr<Velmora::Gather> gather(int s, float time0 = 0)
    {
        namespace DataType = Velmora::DataType;
        auto g = Velmora::Gather::instance(nullptr, nullptr, 0, Interval, SampleCount);
        auto& d = *g->m_dictionary;
        std::vector<float> samples(SampleCount);
        for (int k = 0; k < ReceiverCount; ++k) {
            auto t = g->appendTrace();
            const double offset = 5.0 * (k + 1);
            const int station = 20 * s + k + 1;
            for (const auto& [plane, id, pt, x] : {std::tuple{std::string("Shot"), s + 1, 100 + s, shotX(s)},
                                                  std::tuple{std::string("Station"), station, station, shotX(s) + offset}}) {
                t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
                t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), 1);
                t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), pt);
                t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
                t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
                t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), 0);
                t->putHeader_Double(d.index(plane, "Elevation", DataType::Float64), 100);
            }
            t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), offset);
            t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), -9999);
            for (int i = 0; i < SampleCount; ++i) {
                const double a = M_PI * 20 * (i * Interval + time0 - arrival(offset)) / 1000.0;
                samples[static_cast<size_t>(i)] = float((1 - 2 * a * a) * std::exp(-a * a));
            }
            t->insertArray(SampleCount, samples.data(), true);
            t->m_sampleInterval = float(Interval);
            t->m_initialTime0 = time0;
        }
        return g;
    }

private:
    bool createProject(const std::string& name, const std::string& units)
    {
        auto o = Velmora::DataStore::instance();
        o->value_put("ClassName", "SWI_ModelCreation");
        o->value_put("Merge_Name", mergeName);
        o->value_put("QuandorPath", root);
        o->value_put("le_name", name);
        o->value_put("le_max_off", "1000");
        o->value_put("le_max_shot_offset", "300");
        o->value_put("le_min_line_fold", "3");
        Velmora::SWI_ModelCreation job;
        job.execute(o);
        const std::string description = merge()->swi_path(name) + "/Description.file";
        auto& fs = Velmora::QuandorFileSystem::singleton();
        auto d = fs.dataStore_read(description);
        if (!d)
            return false;
        // The merge is in metres; the feet project differs only in its units text.
        d->value_put("Units", units);
        fs.dataStore_save(description, d);
        return true;
    }

    bool m_built = false;
};

} // namespace QuandorTest
