/*
 * Lets the user propose a node grid and starting velocities, previews the grid, then builds and
 * saves the model. The fields feed reloadPlot(), which fits m_extents, writes the derived counts
 * back and redraws. createNewModel() runs that same step again before it uses m_extents, so the
 * model follows the fields as they stand then. m_elevations, taken once in the constructor, sets
 * the vertical range for both.
 */
#include "AANS/AANS_NewModelWidget.h"

#include "AANS/AANS_Model.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace Velmora {

AANS_NewModelWidget::AANS_NewModelWidget(std::shared_ptr<Program_Merge> merge)
    : NewModelGridWidget(std::move(merge))
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* options = column->addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_name = options->addLabelLineEdit("New model name", "", 0, nullptr, nullptr);
    m_angle = options->addLabelLineEdit("Angle (degrees CCW from east)", "0", 1, this, SLOT(reloadPlot()));
    m_verticalSpacing = options->addLabelLineEdit("Vertical node spacing", "40", 2, this, SLOT(reloadPlot()));
    m_spacing = options->addLabelLineEdit("Horizontal node spacing", "120", 3, this, SLOT(reloadPlot()));
    m_depth = options->addLabelLineEdit("Model depth (ft/m)", "2000", 4, this, SLOT(reloadPlot()));
    m_nodeCountZ = options->addLabelLineEdit("Vertical node count", "", 5, nullptr, nullptr);
    // Greyed because reloadPlot() works the count out from depth, spacing and elevations and
    // writes it here.
    m_nodeCountZ->setEnabled(false);
    m_velocitySurface = options->addLabelLineEdit("Velocity at surface", "3000", 6, nullptr, nullptr);
    m_velocityDepth = options->addLabelLineEdit("Velocity at max depth", "19000", 7, nullptr, nullptr);
    m_waterVelocity =
        options->addLabelLineEdit("Water velocity", Utf8::toQt(waterVelocityText()), 8, nullptr, nullptr);
    column->addSpacing(12);
    column->addPushButton("Apply options...", 0, this, SLOT(reloadPlot()));
    column->addSpacing(12);
    m_elevations = m_merge->geometry_range("Elevation", true);
    GridLayoutGroupBox* description = column->addGridLayoutGroupBox("Model description", 0, 3, 3);
    m_inlineCount = description->addLabelLineEdit("Inline node count", "", 0, nullptr, nullptr);
    m_crosslineCount = description->addLabelLineEdit("Crossline node count", "", 1, nullptr, nullptr);
    m_minimumElevation = description->addLabelLineEdit("Minimum surface elevation",
                                                       QString::number(m_elevations->m_min, 'g', 6), 2, nullptr, nullptr);
    m_maximumElevation = description->addLabelLineEdit("Maximum surface elevation",
                                                       QString::number(m_elevations->m_max, 'g', 6), 3, nullptr, nullptr);
    for (QLineEdit* e : {m_inlineCount, m_crosslineCount, m_minimumElevation, m_maximumElevation})
        e->setEnabled(false);
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    addWidget(column);

    // reloadPlot() comes last: it clears m_plot, which addPlot() must have made, and uses
    // m_elevations and the count fields set up above.
    addPlot();
    reloadPlot();
}

AANS_NewModelWidget::~AANS_NewModelWidget() = default;

// Counts whole spacings from the highest surface point to the model depth below the lowest one,
// then adds two. With elevations 300 to 500, depth 2000 and spacing 40 the range is 500 - (300 -
// 2000) = 2200, or 55 spacings, so 57 nodes. The spacing must not be zero; reloadPlot() and
// createNewModel() read it with a lower limit above that.
int AANS_NewModelWidget::nodeCountZ(double depth, double spacing) const
{
    return static_cast<int>(std::trunc((m_elevations->m_max - (m_elevations->m_min - depth)) / spacing)) + 2;
}

void AANS_NewModelWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    const double h = Tools_Qt::getDoubleLimits(m_spacing, 100, 2, 2000);
    const double v = Tools_Qt::getDoubleLimits(m_verticalSpacing, 100, 2, 2000);
    const double angle = Tools_Qt::getDoubleLimits(m_angle, 0, -1000, 1000);
    // Sets m_extents for the reads below; at a horizontal spacing of 120 the margin is 300.
    fitExtents(angle, 2.5 * h, h);
    std::ostringstream line;
    line << "AANS_NewModelWidget::reloadPlot() " << " gridExtents->getSizeI() " << m_extents->m_binSizeU
         << " gridExtents->countI() " << m_extents->m_countU << " gridExtents->countC() " << m_extents->m_countV;
    Errors::printLine(line.str());
    m_inlineCount->setText(QString::number(m_extents->m_countU));
    m_crosslineCount->setText(QString::number(m_extents->m_countV));
    // The lower limit of three spacings keeps some depth in the grid: at a spacing of 40 it is
    // 120, which over flat ground gives 3 + 2 = 5 nodes.
    const double d = Tools_Qt::getDoubleLimits(m_depth, 1000, 3 * v, 100000);
    m_nodeCountZ->setText(QString::number(nodeCountZ(d, v)));
    drawProposal();
}

bool AANS_NewModelWidget::createNewModel()
{
    std::string name;
    const std::string folder = makeModelFolder("AANS", name);
    // No folder means no model. Nothing has been prepared in the merge yet, so there is no
    // rayPath_Clear() to run.
    if (folder.empty())
        return false;
    // Fits m_extents to the fields as they stand now, before rayPath_Prep() takes it.
    reloadPlot();
    std::ostringstream extents;
    extents << "AANS_NewModelWidget::createNewModel() " << " gridExtents->getSizeI() " << m_extents->m_binSizeU
            << " gridExtents->countI() " << m_extents->m_countU << " gridExtents->countC() " << m_extents->m_countV;
    Errors::printLine(extents.str());
    m_merge->rayPath_Prep(m_extents);
    // These limits differ from the preview's: the model is built with at most 1000 between nodes.
    const double v = Tools_Qt::getDoubleLimits(m_verticalSpacing, 40, 1, 1000);
    const double d = Tools_Qt::getDoubleLimits(m_depth, 1000, 3 * v, 100000);
    const int nz = nodeCountZ(d, v);
    // Half a spacing above the highest point: 500 + 20 = 520 at a spacing of 40.
    const double top = m_elevations->m_max + 0.5 * v;
    Errors::printLine("AANS_NewModelWidget::createNewModel() AANS_Model... path " + folder + " name " + name);
    {
        // The shot and station copies and the grid are taken from the merge after rayPath_Prep(),
        // so rayPath_Clear() has to wait until the constructor has used them.
        auto model = std::make_shared<AANS_Model>(folder, name, m_merge->m_rayPathShotCopy,
                                                  m_merge->m_rayPathStationCopy, m_merge->m_rayPathGrid, nz, top, v);
        Errors::printLine("AANS_NewModelWidget::createNewModel() AANS_Model done");
        m_merge->rayPath_Clear();
        const auto vs = static_cast<float>(Tools_Qt::getDoubleLimits(m_velocitySurface, 3000, 10, 100000));
        // The lower limit is the surface velocity plus one, so vs has to be read first and the
        // velocity at depth stays the greater.
        const auto vb = static_cast<float>(Tools_Qt::getDoubleLimits(m_velocityDepth, 10000, vs + 1, 1000000));
        // The field holds slowness, 1000 over velocity: 3000 becomes about 0.333 and 19000 about
        // 0.0526.
        model->threeD_Get("Slowness")->clear(1000.0f / vs, 1000.0f / vb);
        model->m_options->value_putDouble("WaterVelocity", Tools_Qt::getDoubleLimits(m_waterVelocity, 5000, 1000, 8000));
        // Saved once both the slowness and the water velocity are in place.
        model->threeD_save();
        model->save_base();
    }
    return true;
}

std::string AANS_NewModelWidget::run(std::shared_ptr<Program_Merge> merge)
{
    if (!merge)
        return {};
    return runDialog(new AANS_NewModelWidget(merge), "Create new AANS tomographic model", 1000);
}

} // namespace Velmora
