// Names in any script in the surface-wave windows: an inversion result saved under one name of the
// table is listed as that name by the result window and the dispersion window, and choosing it
// draws its map and its solution curve.

#include "AnyScriptNames.h"
#include "SwiTestSupport.h"

#include "Graphics/PR_Points.h"
#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_MDI_InversionSolutionWidget.h"
#include "SWI/SWI_Math.h"
#include "Shared/ComboStringList.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

using SwiAnyScriptNames = ::testing::TestWithParam<AnyScriptName>;

INSTANTIATE_TEST_SUITE_P(Table, SwiAnyScriptNames, ::testing::ValuesIn(anyScriptNames()), AnyScriptLabel());

TEST_P(SwiAnyScriptNames, TheResultOfThatNameIsListedAndDrawn)
{
    const AnyScriptName& name = GetParam();
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", name.bytes);

    // The result window: listed as the name, its collection read and its cells coloured.
    std::shared_ptr<SWI_Model> project;
    std::unique_ptr<SWI_MDI_InversionSolutionWidget> results;
    capture([&] {
        project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
        results = std::make_unique<SWI_MDI_InversionSolutionWidget>(f.merge(), project, std::make_shared<SWI_Math>());
    });
    results->resize(900, 900);
    ready(results.get(), results->m_map);
    EXPECT_EQ(comboItems(results->m_solutions), QStringList{name.shown()});
    ASSERT_TRUE(results->m_collection);
    ASSERT_FALSE(results->m_collection->ShotMap.empty());
    ASSERT_EQ(baseOf<SWI_InversionCollection_PR>(results->m_map).size(), 1u);
    const QImage map = showAndGrab(results.get(), std::string("swi_results_") + name.label);
    const auto shot = results->m_collection->ShotMap.begin()->second;
    const QPoint origin = results->m_map->m_painter->mapTo(results.get(), QPoint(0, 0));
    const QColor cell = map.pixelColor(origin + pixelOf(results->m_map, shot->X + 20, 30));
    EXPECT_FALSE(cell.red() == cell.green() && cell.green() == cell.blue()) << cell.name().toStdString();

    // The dispersion window: the same name, and its solution curve drawn over the image.
    SwiWindow win(f);
    win.select(3);
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    EXPECT_EQ(comboItems(fv->m_solutions), QStringList{name.shown()});
    fv->m_overlay->setChecked(true);
    fv->m_minFrequency->setText("5");
    fv->m_maxFrequency->setText("20");
    capture([&] { fv->reload_plot(); });
    const auto curves = overlayOf<PR_Points>(fv->m_plot);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_FALSE(curves[0]->m_points.empty());
    const QImage picture = showAndGrab(fv, std::string("swi_dispersion_") + name.label);
    const auto [frequency, velocity] = curves[0]->m_points[curves[0]->m_points.size() / 2];
    const QPoint at = fv->m_plot->m_painter->mapTo(fv, pixelOf(fv->m_plot, frequency, velocity));
    // The curve's middle point, in the curve's blue over the grey image.
    expectColor(picture, at, QColor(0, 0, 255));
}
