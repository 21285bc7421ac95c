#pragma once

// The geometry of the small delay-time models the model tests save and reopen: three shots or
// stations (IDs 1 to 3) 100 m apart along the easting, and a grid of 10 x 5 nodes 50 m apart;
// and such a model with one branch, saved in a folder of its own.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace QuandorTest {

inline std::shared_ptr<Velmora::Table> threeRowGeometry(const std::string& name)
{
    namespace DataType = Velmora::DataType;
    auto t = Velmora::Table::instance(name, 3);
    const auto ce = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    t->column_index("Northing", DataType::Float64);
    const auto cid = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    for (size_t r = 0; r < 3; ++r) {
        t->putDouble(r, ce, 100.0 * static_cast<double>(r));
        t->putInt64(r, cid, static_cast<int64_t>(r) + 1);
    }
    return t;
}

inline std::shared_ptr<Velmora::ModelGrid> smallModelGrid()
{
    auto g = std::make_shared<Velmora::ModelGrid>();
    g->set(-100, -100, 50, 0, 10, 5);
    return g;
}

// A model "Line" saved in a folder of its own while the object lives: one branch at (100, 0)
// whose refractor 1 spans offsets 100 to 199 at 1000 m/s and 10 ms, and "Velocity_1" 1000 on
// every row.
struct OneBranchFolder {
    TempDir dir;
    std::string path = (dir / "Model").string();

    OneBranchFolder()
    {
        std::filesystem::create_directories(path);
        capture([&] {
            Velmora::Model_DT model(path, "Line", threeRowGeometry("Shot"), threeRowGeometry("Station"),
                                    smallModelGrid());
            auto branch = std::make_shared<Velmora::Branch>();
            auto location = std::make_shared<Velmora::BranchLocation>(100, 0);
            location->m_enabled->put(1, true);
            location->m_minOffsets->put(1, 100.0f);
            location->m_maxOffsets->put(1, 199.0f);
            location->m_velocities->put(1, 1000.0f);
            location->m_delayTimes->put(1, 10.0f);
            branch->m_list.push_back(location);
            model.branch_set(branch);
            model.geom_columnInit("Velocity_1", 1000);
            model.save_all();
        });
    }

    // An object of the model, as a window or a job reads it.
    std::shared_ptr<Velmora::Model_DT> open(const std::shared_ptr<Velmora::Table>& shots = threeRowGeometry("Shot"),
                                            const std::shared_ptr<Velmora::Table>& stations =
                                                threeRowGeometry("Station")) const
    {
        std::shared_ptr<Velmora::Model_DT> m;
        capture([&] { m = std::make_shared<Velmora::Model_DT>(path, shots, stations); });
        return m;
    }
};

} // namespace QuandorTest
