/*
 * Checks the two map viewers, one for a binned grid and one for raw points, which find their data
 * by project and item name instead of being handed objects. Both tests first build project "g1" on
 * disk through makeProject, which closes it again, and then construct viewers that read it back.
 * The first test grabs the drawn widgets, counts coloured pixels inside the plot and feeds cursor
 * positions to the label. The second gives names that lead nowhere and expects null data, an empty
 * plot and no newly created project.
 */
#include "GravityViewFixture.h"

#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Gravity/DataViewerMapWidget_Gravity.h"
#include "Gravity/GravityProject.h"
#include "Shared/ColorLabel.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tables/Table.h"

#include <QRegularExpression>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

// Strips the tags from a label's rich text: "<font color=blue>0 - 8</font>" becomes "0 - 8".
// Entities such as &amp; would stay as they are.
QString plainText(const ColorLabel* label)
{
    return QString(label->text()).remove(QRegularExpression("<[^>]*>"));
}

// A project "g1" under the current data root with the survey imported and binned at 200.
std::string makeProject(const TempDir& dir)
{
    writeSurvey(dir / "survey");
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    GravityProject project(root, "g1");
    project.scanXYZ((dir / "survey").string(), ".xyz", "");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_NE(project.binnedData_Add("bins", 200), nullptr);
    // A file of two columns only.
    writeText((dir / "two.xyz").string(), "1000 2000\n1100 2000\n");
    return root;
}

} // namespace

TEST(GravityMapViewers, GridAndRawItemDrawAndShowTheCursorInBlue)
{
    colourScales();
    TempDir dir;
    makeProject(dir);

    DataViewerMapWidget_GravityGrid grid("g1", "bins", "txx");
    ASSERT_NE(grid.m_grid, nullptr);
    ASSERT_NE(grid.m_gridRenderable, nullptr);
    grid.resize(500, 400);
    const QImage gridImage = showAndGrab(&grid, "gravity-grid-viewer");
    // The painter's rectangle in the viewer's coordinates, so that coloured text around the plot
    // does not count as drawn data.
    const QRect plot(grid.m_plot->m_painter->mapTo(&grid, QPoint(0, 0)), grid.m_plot->m_painter->size());
    EXPECT_GT(colouredPixels(gridImage, plot), 1000);

    // A move through the plot's own move handler reaches the viewer with its world position.
    grid.m_mouseMove->m_WorldX = 1234.5;
    grid.m_mouseMove->m_WorldY = 99.4;
    emit grid.m_mouseMove->userEvent(grid.m_mouseMove.get());
    EXPECT_EQ(grid.m_positionLabel->text(), "<font color=blue>1235 - 99</font>");
    // Left clicks do nothing.
    grid.handleLeftClickSharedSS_XY(&grid, 1, 2);
    EXPECT_EQ(plainText(grid.m_positionLabel), "1235 - 99");

    DataViewerMapWidget_RawGravityItem raw("g1", "txx");
    ASSERT_NE(raw.m_points, nullptr);
    EXPECT_EQ(raw.m_points->m_colorColumn, "Value");
    EXPECT_EQ(raw.m_points->m_markerSize, 5);
    raw.resize(500, 400);
    const QImage rawImage = showAndGrab(&raw, "gravity-raw-viewer");
    const QRect rawPlot(raw.m_plot->m_painter->mapTo(&raw, QPoint(0, 0)), raw.m_plot->m_painter->size());
    EXPECT_GT(colouredPixels(rawImage, rawPlot), 500);
    // -0.4 has to appear as "0" and not as "-0"; 7.5 rounds up to 8.
    raw.handleMouseMoveSharedSS_XY(&raw, -0.4, 7.5);
    EXPECT_EQ(plainText(raw.m_positionLabel), "0 - 8");
}

TEST(GravityMapViewers, MissingOrUnusableItemsLeaveThePlotEmpty)
{
    colourScales();
    TempDir dir;
    const std::string root = makeProject(dir);
    {
        // The block closes this project before the viewers open the same one by name.
        GravityProject project(root, "g1");
        project.loadSingleXYZ((dir / "two.xyz").string(), "", 1.0);
    }

    struct Case {
        std::string project, set, grid;
    };
    // Each case spoils exactly one of the three names, so each step of the lookup fails once on
    // its own.
    for (const Case& c : {Case{"nothere", "bins", "txx"}, Case{"g1", "nobins", "txx"}, Case{"g1", "bins", "nogrid"}}) {
        SCOPED_TRACE(c.project + "/" + c.set + "/" + c.grid);
        DataViewerMapWidget_GravityGrid viewer(c.project, c.set, c.grid);
        EXPECT_EQ(viewer.m_grid, nullptr);
        EXPECT_TRUE(viewer.m_plot->m_painter->m_ImageWrapper->m_Base.empty());
    }
    // The missing project was not created by looking for it.
    EXPECT_FALSE(DPM::gravity_exists(root, "nothere"));

    // "two" was loaded from lines without a value column and "missing" was never loaded; both must
    // end without a table.
    for (const std::string file : {"two", "missing"}) {
        SCOPED_TRACE(file);
        DataViewerMapWidget_RawGravityItem viewer("g1", file);
        EXPECT_EQ(viewer.m_table, nullptr);
        EXPECT_TRUE(viewer.m_plot->m_painter->m_ImageWrapper->m_Base.empty());
        viewer.handleMouseMoveSharedSS_XY(&viewer, 10, 10);
        // The label keeps its single space, so a move over a viewer without data writes no
        // position.
        EXPECT_EQ(plainText(viewer.m_positionLabel), " ");
    }
    DataViewerMapWidget_RawGravityItem noProject("nothere", "txx");
    EXPECT_EQ(noProject.m_table, nullptr);
}
