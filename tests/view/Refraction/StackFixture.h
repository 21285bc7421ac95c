/*
 * Builds a refraction project on disk for tests: the merge comes from RefractionFixture, a
 * delay-time model is set up on its shot and station tables, and synthetic stacks are written
 * below the model's folder. The constructor does all of this in order, and its flags leave out the
 * stacks or some of the model's branches. The wavelets and the lag lookup draw on the same station
 * map, so a test can compare a picked shift with the value that was put in. Check ok() before
 * touching the model, which stays null when the merge could not be built.
 */
#pragma once

// "LineA" with the delay-time model "M" of two valid branches (DelayTime_b 10 ms, Velocity_b
// 2000 and 2400) and its stack versions "test_branch_1" and "test_branch_2", written through the
// stack manager: every shot x station trace a Ricker wavelet at 0 ms, except the stations of
// ShiftedStations, whose wavelets sit at their known lag.

#include "RefractionFixture.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "RefractorBranch.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Grids/ModelGrid.h"
#include "Stack/ShotStationStackManager.h"

#include <filesystem>
#include <map>

namespace QuandorTest {

class StackFixture {
public:
    static constexpr float Time0 = -100;
    static constexpr float Digi = 2;
    // Station index -> lag (ms) of its wavelet in both stack versions.
    static const std::map<int, double>& shiftedStations()
    {
        // The lags are multiples of Digi, so each shifted wavelet peaks exactly on a sample: lag 6
        // at index (6 + 100) / 2 = 53, lag -4 at 48, lag 10 at 55, and an unshifted one at 50.
        static const std::map<int, double> lags{{3, 6}, {7, -4}, {11, 10}};
        return lags;
    }

    RefractionFixture f;
    std::shared_ptr<Velmora::Program_Merge> merge;
    std::shared_ptr<Velmora::Model_DT> model;

    explicit StackFixture(bool withStacks = true, int validBranches = 2)
    {
        if (!f.ok())
            return;
        // What the setup prints is added to the fixture's own log, so a test that streams
        // f.built.out into its assertion shows both.
        f.built.out += capture([&] {
            merge = f.merge();
            const std::string folder = merge->path_sub("DelayTime") + "/M";
            std::filesystem::create_directories(folder);
            auto grid = std::make_shared<Velmora::ModelGrid>();
            grid->set(-500, -500, 100, 0, 30, 30);
            model = std::make_shared<Velmora::Model_DT>(folder, "M", merge->geometry_Shot(), merge->geometry_Station(),
                                                        grid);
            auto branch = oneRefractorBranch(0, 0, 0, 300, 2000, 10);
            // With 0 the model gets no branch, with 1 only the one from oneRefractorBranch, and
            // with 2 or more the second slot is enabled as well. The columns and stacks below are
            // written for branches 1 and 2 in every case.
            if (validBranches >= 2) {
                auto& location = branch->m_list.front();
                location->m_enabled->put(2, true);
                location->m_minOffsets->put(uint64_t{2}, 300.0f);
                location->m_maxOffsets->put(uint64_t{2}, 2000.0f);
                location->m_velocities->put(uint64_t{2}, 2400.0f);
                location->m_delayTimes->put(uint64_t{2}, 20.0f);
            }
            if (validBranches >= 1)
                model->branch_set(branch);
            for (int b = 1; b <= 2; ++b) {
                model->geom_columnInit("Velocity_" + std::to_string(b), b == 1 ? 2000 : 2400);
                model->geom_columnInit("DelayTime_" + std::to_string(b), 10);
            }
            model->save_all();
            if (withStacks)
                for (int b = 1; b <= 2; ++b)
                    writeStack("test_branch_" + std::to_string(b), b);
        }).out;
    }

    bool ok() const { return f.ok() && model; }
    // Dereferences the model, so it needs ok() to be true.
    std::string stacksFolder() const { return model->m_path + "/ShotStationStacks"; }
    std::string stackFolder(const std::string& name) const { return stacksFolder() + "/" + name; }

    static double lagOf(int station)
    {
        auto it = shiftedStations().find(station);
        return it == shiftedStations().end() ? 0 : it->second;
    }

    void writeStack(const std::string& name, int branch)
    {
        // The window from Time0 to -Time0 at Digi is the one traces() fills; change these
        // constants together with the sample count there.
        Velmora::ShotStationStackManager stack(model->m_shotTable, model->m_stationTable,
                                               model->path_sub("ShotStationStacks"), name, Time0,
                                               -Time0, Digi, branch);
        stack.append(traces(branch), branch);
        stack.save();
    }

    // Flattened traces of one branch: one per shot x station, 101 samples from -100 ms.
    static std::shared_ptr<Velmora::Gather> traces(int branch)
    {
        namespace DataType = Velmora::DataType;
        auto g = Velmora::Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t shot = d.index("Shot", "ShotID", DataType::Int64);
        const int32_t station = d.index("Station", "StationID", DataType::Int64);
        const int32_t br = d.index("Trace", "Branch", DataType::Int32);
        const int32_t killed = d.index("Trace", "Killed", DataType::Int32);
        const int32_t shotPol = d.index("Shot", "Polarity", DataType::Int32);
        const int32_t stationPol = d.index("Station", "Polarity", DataType::Int32);
        // Both ends count: 200 ms / 2 ms + 1 = 101 samples.
        const int n = int(-2 * Time0 / Digi) + 1;
        std::vector<float> samples(size_t(n), 0.0f);
        for (int s = 0; s < RefractionFixture::ShotCount; ++s)
            for (int i = 0; i < RefractionFixture::StationCount; ++i) {
                auto t = g->appendTrace();
                // IDs are the row index plus 1000, so station index 3 of the lag map carries
                // StationID 1003.
                t->putHeader_Int64(shot, 1000 + s);
                t->putHeader_Int64(station, 1000 + i);
                t->putHeader_Int32(br, branch);
                t->putHeader_Int32(killed, 0);
                t->putHeader_Int32(shotPol, 1);
                t->putHeader_Int32(stationPol, 1);
                for (int k = 0; k < n; ++k) {
                    // Ricker wavelet with a 30 Hz peak frequency; dividing by 1000 turns ms into
                    // seconds. At the lag a is 0 and the sample is 1, the maximum.
                    const double a = M_PI * 30 * (Time0 + k * Digi - lagOf(i)) / 1000.0;
                    samples[size_t(k)] = float((1 - 2 * a * a) * std::exp(-a * a));
                }
                t->insertArray(samples.size(), samples.data(), true);
                t->m_initialTime0 = Time0;
                t->m_timeShift = 0;
                t->m_sampleInterval = Digi;
            }
        return g;
    }
};

} // namespace QuandorTest
