// The branch attribute maps: live points only, an empty plot for a branch nobody enables, and
// the values the branch definition interpolates at the points.

#include "DelayTimeWorkbench.h"

#include "DelayTime/BranchWidget_Map.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

// One map widget serves the whole test. Its merge, model and a clone of the branch are set by
// hand, then a combo is changed and reload_all rebuilds the point table and the plot, which are
// read back.
TEST(BranchWidget_Map, LivePointsInterpolatedValuesAndEmptyBranches)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::shared_ptr<Model_DT> model;
    capture([&] { model = w.f.merge->delayTime("M", false); });
    auto shots = model->m_shotTable;
    const auto killed = shots->column_index("Killed", DataType::Int32);
    // Rows 0 and 3 are marked killed before the first reload, which is where the minus 2 in the
    // expected point count comes from.
    shots->putDouble(0, killed, 1);
    shots->putDouble(3, killed, 1);

    BranchWidget_Map map;
    map.m_merge = w.f.merge;
    map.m_model = model;
    map.m_branch = model->m_branch->clone();
    map.resize(500, 400);
    auto base = [&] { return map.m_plot->m_painter->m_ImageWrapper->m_Base.size(); };

    // Branch 3: no location enables it.
    map.m_branchCombo->setCurrentIndex(2);
    capture([&] { map.reload_all(); });
    EXPECT_EQ(base(), 0u);
    ASSERT_TRUE(map.m_points);
    // The points are made even when the plot stays empty: one for each shot not killed plus one
    // for each station.
    EXPECT_EQ(map.m_points->row_count(), shots->row_count() - 2 + model->m_stationTable->row_count());

    struct Case {
        int attribute;
        double Branch::*field;
    };
    for (const auto& k : std::vector<Case>{{0, &Branch::m_minOffset}, {1, &Branch::m_maxOffset},
                                           {2, &Branch::m_velocity}, {3, &Branch::m_delayTime}}) {
        // The combo index counts from 0, so index 1 is the branch that interpolate is given as 2
        // below.
        map.m_branchCombo->setCurrentIndex(1);
        map.m_attributeCombo->setCurrentIndex(k.attribute);
        capture([&] { map.reload_all(); });
        EXPECT_EQ(base(), 1u);
        const auto v = map.m_points->column_index("Value", DataType::Float64);
        const auto e = map.m_points->column_index("Easting", DataType::Float64);
        const auto n = map.m_points->column_index("Northing", DataType::Float64);
        // interpolate leaves its results in the object's own fields, so the check uses a separate
        // clone and leaves the map's branch alone.
        auto check = model->m_branch->clone();
        for (uint64_t r = 0; r < map.m_points->row_count(); r += 5) {
            check->interpolate(2, map.m_points->getDouble(r, e), map.m_points->getDouble(r, n));
            EXPECT_DOUBLE_EQ(map.m_points->getDouble(r, v), (*check).*k.field) << k.attribute;
        }
    }
    const QImage image = showAndGrab(&map, "BranchMap");
    EXPECT_FALSE(image.isNull());
}
