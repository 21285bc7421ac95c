// The vertical profile window: its twelve selector rows, the position picked on the map and moved
// onto the first profile found within 2000, the uphole survey, the LAS sonic velocity and the CSV
// profile, opened from the project window's "Vertical" tool.

#include "ProjectWindowFixture.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_VerticalProfile_Location.h"
#include "Graphics/PR_WellCurve_ComputeVel.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/MouseClickUIH.h"
#include "Refraction/VerticalProfileWidget.h"
#include "Refraction/VerticalProfileWidget_Select.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Uphole/PR_UpholeLocation_VINT.h"
#include "Uphole/PR_UpholeSurveyLocations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

template <class T>
std::vector<T*> baseOf(Painter_CompositeWidget* plot)
{
    std::vector<T*> found;
    for (const auto& w : plot->m_painter->m_ImageWrapper->m_Base)
        if (auto* r = dynamic_cast<T*>(w->m_Renderable.get()))
            found.push_back(r);
    return found;
}

template <class T>
std::vector<T*> overlayOf(Painter_CompositeWidget* plot)
{
    std::vector<T*> found;
    for (const auto& w : plot->m_painter->m_ImageWrapper->m_Overlay)
        if (auto* r = dynamic_cast<T*>(w->m_Renderable.get()))
            found.push_back(r);
    return found;
}

// The window as the "Vertical" tool of the project window opens it, in a tab.
struct VerticalWindow {
    ProjectWindowFixture p;
    std::unique_ptr<TabbedWindow> w;
    VerticalProfileWidget* v = nullptr;
    VerticalWindow()
    {
        if (!p.ok())
            return;
        capture([&] { w = std::make_unique<TabbedWindow>(p.f.options(), false); });
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] {
            for (QAction* a : w->m_toolBar->actions())
                if (a->text() == "Vertical")
                    a->trigger();
        });
        driver.finish();
        v = qobject_cast<VerticalProfileWidget*>(w->m_tabsMain->currentWidget());
    }
    // Row n (1-based) switched on by a click, on model `model` of its type and collection `collection`.
    void rowOn(int n, const QString& model, const QString& collection)
    {
        VerticalProfileWidget_Select* row = v->m_selectors[size_t(n - 1)];
        capture([&] {
            QTest::mouseClick(row->m_on, Qt::LeftButton, {}, QPoint(4, row->m_on->height() / 2));
            row->m_modelCombo->setCurrentIndex(row->m_modelCombo->findText(model));
            row->m_profileCombo->setCurrentIndex(row->m_profileCombo->findText(collection));
        });
    }
    std::vector<PR_VerticalProfile_Location*> drawn() { return baseOf<PR_VerticalProfile_Location>(v->m_profilePlot); }
};

} // namespace

TEST(VerticalProfileWindow, TwelveRowsInTheirColoursOffUntilOn)
{
    VerticalWindow vw;
    ASSERT_TRUE(vw.v) << vw.p.f.built.out;
    EXPECT_EQ(vw.w->m_tabsMain->tabText(vw.w->m_tabsMain->currentIndex()), "Vertical profile");
    ASSERT_EQ(vw.v->m_selectors.size(), 12u);
    const QColor colours[5] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255),
                               QColor(255, 0, 0)};
    for (size_t i = 0; i < 12; ++i) {
        VerticalProfileWidget_Select* row = vw.v->m_selectors[i];
        EXPECT_EQ(row->m_row, int(i) + 1);
        EXPECT_EQ(row->m_colour->m_color, colours[i % 5]) << "row " << i + 1;
        for (QWidget* c : std::initializer_list<QWidget*>{row->m_typeCombo, row->m_modelCombo, row->m_profileCombo,
                                                          row->m_colour, row->m_widthEdit})
            EXPECT_FALSE(c->isEnabled());
    }
    VerticalProfileWidget_Select* first = vw.v->m_selectors[0];
    EXPECT_EQ(first->m_modelCombo->count(), 2); // DT1, DT2
    vw.rowOn(1, "DT1", "P1");
    EXPECT_TRUE(first->m_profileCombo->isEnabled());
    EXPECT_EQ(first->m_profileCombo->currentText(), "P1");
    ASSERT_TRUE(first->m_collection);
    // Switched on before any position: nothing drawn.
    EXPECT_TRUE(vw.drawn().empty());
    // A VNS model without profiles empties the list.
    capture([&] { first->m_typeCombo->setCurrentIndex(1); });
    EXPECT_EQ(first->m_profileCombo->count(), 0);
    EXPECT_FALSE(first->m_collection);
}

TEST(VerticalProfileWindow, AClickDrawsTheNearestProfileAndMovesThePositionOntoIt)
{
    VerticalWindow vw;
    ASSERT_TRUE(vw.v) << vw.p.f.built.out;
    // A second collection "Q" in "DT2" with one profile at (2500, 0).
    {
        const std::string folder = vw.p.merge()->delayTime_path("DT2") + "/VerticalProfiles";
        std::filesystem::create_directories(folder);
        Velmora::VerticalProfile_Collection q("Q", folder + "/Q", 5, 10);
        auto loc = q.add(2500, 0, 100);
        for (int i = 0; i < 5; ++i) {
            loc->array_get("Elevation")->m_data[i] = float(100 - 10 * i);
            loc->array_get("Velocity")->m_data[i] = 2000;
        }
        q.save();
    }
    capture([&] { vw.v->reloadModels(); });
    vw.rowOn(1, "DT1", "P1");
    vw.rowOn(2, "DT2", "Q");

    vw.w->resize(1300, 800);
    showAndGrab(vw.w.get(), "BeforeClick");
    // A real press on the map near the middle of the line.
    auto* map = vw.v->m_mapPlot->m_painter;
    const QPoint at(map->width() / 2, map->height() / 2);
    capture([&] { QTest::mouseClick(map, Qt::LeftButton, {}, at); });
    const double clickX = vw.v->m_mapClickUIH->m_WorldX;
    ASSERT_LT(std::hypot(clickX, vw.v->m_mapClickUIH->m_WorldY), 2000.0);
    // Row 1 took P1 and moved the position onto it; row 2 then searched from (0, 0): 2500 away.
    EXPECT_EQ(vw.v->m_selX, ProjectWindowFixture::P1x);
    EXPECT_EQ(vw.v->m_selY, ProjectWindowFixture::P1y);
    auto drawn = vw.drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->m_color, QColor(0, 0, 255));
    EXPECT_EQ(drawn[0]->m_valueArray, "Velocity");
    EXPECT_FALSE(drawn[0]->m_elevationAxis);
    ASSERT_EQ(vw.v->m_profileMarkers->m_points.size(), 1u);
    EXPECT_EQ(vw.v->m_profileMarkers->m_points[0], std::make_pair(0.0, 0.0));

    const QImage image = showAndGrab(vw.w.get(), "ProfileDrawn");
    QWidget* plot = vw.v->m_profilePlot->m_painter;
    const QRect area(plot->mapTo(vw.w.get(), QPoint(0, 0)), plot->size());
    EXPECT_GT(pixelsOf(image, area, QColor(0, 0, 255)), 50) << "no blue profile";
    EXPECT_EQ(pixelsOf(image, area, QColor(0, 255, 0)), 0) << "row 2 drew";

    // From 1000 east row 2 would find its profile 1500 away; from the moved position it does not.
    capture([&] { vw.v->handleMapClick(1000, 0); });
    EXPECT_EQ(vw.drawn().size(), 1u);
    // Exactly 2000 from row 1's nearest profile (P1 and P2 alike) draws nothing for it; row 2
    // then takes its profile 500 away and moves the position there.
    capture([&] { vw.v->handleMapClick(2000, 0); });
    ASSERT_EQ(vw.drawn().size(), 1u);
    EXPECT_EQ(vw.drawn()[0]->m_color, QColor(0, 255, 0));
    EXPECT_EQ(vw.v->m_selX, 2500);
    // P at the cursor does what a click does.
    vw.v->m_mapKeyUIH->m_Key = Qt::Key_P;
    vw.v->m_mapKeyUIH->m_WorldX = 3990;
    vw.v->m_mapKeyUIH->m_WorldY = 30;
    capture([&] { vw.v->handleKeyClickUIH(vw.v->m_mapKeyUIH.get()); });
    EXPECT_EQ(vw.v->m_selX, ProjectWindowFixture::P2x);
    ASSERT_EQ(vw.drawn().size(), 2u); // P2, then "Q" 1500 from it
    EXPECT_EQ(vw.drawn()[1]->m_color, QColor(0, 255, 0));
    // U without a survey does nothing.
    vw.v->m_mapKeyUIH->m_Key = Qt::Key_U;
    capture([&] { vw.v->handleKeyClickUIH(vw.v->m_mapKeyUIH.get()); });
    EXPECT_EQ(vw.drawn().size(), 2u);
}

TEST(VerticalProfileWindow, UpholeSurveyLocationAndItsTable)
{
    VerticalWindow vw;
    ASSERT_TRUE(vw.v) << vw.p.f.built.out;
    vw.p.writeUphole(100, 0);
    UpholeSelectionWidget* select = vw.v->m_upholeSelect;
    capture([&] {
        select->reloadQuandorPathList();
        select->m_root->tryToSelect(QString::fromStdString(vw.p.f.root));
        select->reloadUpholeList();
        select->m_surveys->tryToSelect("U1");
        vw.v->m_showUphole->setChecked(true);
        vw.v->upholeChanged();
    });
    ASSERT_TRUE(vw.v->m_uphole);
    EXPECT_EQ(baseOf<PR_UpholeSurveyLocations>(vw.v->m_mapPlot).size(), 1u);
    vw.v->m_mapKeyUIH->m_Key = Qt::Key_U;
    vw.v->m_mapKeyUIH->m_WorldX = 90;
    vw.v->m_mapKeyUIH->m_WorldY = 5;
    capture([&] { vw.v->handleKeyClickUIH(vw.v->m_mapKeyUIH.get()); });
    ASSERT_TRUE(vw.v->m_uphole->selected());
    SimpleTableWidget* table = vw.v->m_upholeTable;
    // The surface sample the survey puts first, then the three bases.
    ASSERT_EQ(table->rowCount(), 4);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Depth");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Time");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "V_Int");
    EXPECT_EQ(table->item(1, 0)->text(), "10");
    EXPECT_EQ(table->item(1, 1)->text(), "12.5");
    EXPECT_EQ(table->item(2, 2)->text(), "1600");
    EXPECT_EQ(baseOf<PR_UpholeLocation_VINT>(vw.v->m_profilePlot).size(), 1u);

    capture([&] { QTest::mouseClick(vw.v->m_showUphole, Qt::LeftButton, {}, QPoint(4, vw.v->m_showUphole->height() / 2)); });
    EXPECT_FALSE(vw.v->m_uphole);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(baseOf<PR_UpholeSurveyLocations>(vw.v->m_mapPlot).empty());
}

TEST(VerticalProfileWindow, SonicVelocityFromALasFile)
{
    VerticalWindow vw;
    ASSERT_TRUE(vw.v) << vw.p.f.built.out;
    auto load = [&](int valid) {
        vw.v->m_lasFile->m_edit->setText(QString::fromStdString(vw.p.writeLas(valid)));
        capture([&] { emit vw.v->m_lasFile->valueChanged(); });
    };
    load(5);
    EXPECT_GT(vw.v->m_wellInfo->rowCount(), 0);
    EXPECT_EQ(vw.v->m_curveInfo->rowCount(), 2);
    ASSERT_EQ(vw.v->m_sonicCombo->count(), 2);
    vw.v->m_sonicCombo->setCurrentIndex(vw.v->m_sonicCombo->findText("DT"));
    vw.v->m_computeVel->setChecked(true);
    for (const auto& [typed, used] : {std::pair{"abc", "0"}, std::pair{"900", "500"}}) {
        vw.v->m_smoothEdit->setText(typed);
        capture([&] { vw.v->reloadAll(); });
        EXPECT_EQ(vw.v->m_smoothEdit->text(), used);
    }
    auto curves = baseOf<PR_WellCurve_ComputeVel>(vw.v->m_profilePlot);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_TRUE(curves[0]->m_ok);
    EXPECT_EQ(curves[0]->m_curveName, "DT");
    // One valid sonic sample is not a curve.
    load(1);
    capture([&] { vw.v->reloadAll(); });
    EXPECT_TRUE(baseOf<PR_WellCurve_ComputeVel>(vw.v->m_profilePlot).empty());
}

TEST(VerticalProfileWindow, CsvProfileIsDrawnAsVelocityAgainstDepth)
{
    VerticalWindow vw;
    ASSERT_TRUE(vw.v) << vw.p.f.built.out;
    const std::string path = vw.p.f.root + "/profile.csv";
    std::ofstream(path) << "depth,velocity\n10,1000\n20,1500\n\n30,2000\n";
    vw.v->m_csvFile->m_edit->setText(QString::fromStdString(path));
    capture([&] { emit vw.v->m_csvFile->valueChanged(); });
    EXPECT_EQ(vw.v->m_csvTableWidget->rowCount(), 3);
    capture([&] { QTest::mouseClick(vw.v->m_showCSV, Qt::LeftButton, {}, QPoint(4, vw.v->m_showCSV->height() / 2)); });
    std::vector<PR_Points*> lines;
    for (auto* pts : baseOf<PR_Points>(vw.v->m_profilePlot))
        if (pts->m_drawLines && !pts->m_drawMarkers)
            lines.push_back(pts);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_points, (std::vector<std::pair<double, double>>{{1000, 10}, {1500, 20}, {2000, 30}}));
    EXPECT_EQ(lines[0]->m_pen.color(), QColor(0, 0, 0));

    // With a profile shown the depth grows downwards and the CSV line is on the picture.
    vw.rowOn(1, "DT1", "P1");
    capture([&] { vw.v->handleMapClick(0, 0); });
    EXPECT_EQ(vw.v->m_profilePlot->m_scaleMethod, 2);
    vw.w->resize(1300, 800);
    const QImage image = showAndGrab(vw.w.get(), "CsvAndProfile");
    QWidget* plot = vw.v->m_profilePlot->m_painter;
    const QRect area(plot->mapTo(vw.w.get(), QPoint(0, 0)), plot->size());
    EXPECT_GT(pixelsOf(image, area, QColor(0, 0, 255)), 30);
    EXPECT_GT(pixelsOf(image, area, QColor(0, 0, 0)), 30);
}
