/*
 * Provides the common base for panels that propose a new model grid over the live shots and
 * stations, and the dialog that runs them. Derived code is expected to call addPlot before
 * drawProposal, because drawing and line drags both use the plot and m_lineUIH. A finished drag
 * writes its angle into the angle field and calls reloadPlot. runDialog checks the name, then has
 * the panel create the model.
 */
#include "Shared/NewModelGridWidget.h"

#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/CleanName.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

namespace Velmora {

namespace {
constexpr double kPi = 3.1415926;
} // namespace

NewModelGridWidget::NewModelGridWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // The range around zero keeps rows whose Killed value is 0 and leaves out those marked 1,
    // without comparing doubles for equality.
    m_liveShots = m_merge->geometry_Shot()->filter("Killed", -0.5, 0.5);
    m_liveStations = m_merge->geometry_Station()->filter("Killed", -0.5, 0.5);
    m_extents = std::make_shared<GridExtents>();
    m_extentsPR = std::make_shared<PR_GridExtents>();
    // The renderable shares the extents object, so what fitExtents changes later is what gets
    // drawn, with no copying back.
    m_extentsPR->m_extents = m_extents;
    // Walks the addresses of the two members, so the comparison with &m_shotsPR picks the matching
    // table and the assignment fills the member itself.
    for (auto* pr : {&m_shotsPR, &m_stationsPR}) {
        *pr = std::make_shared<PR_Table>(pr == &m_shotsPR ? m_liveShots : m_liveStations);
        (*pr)->m_xColumn = "Easting";
        (*pr)->m_yColumn = "Northing";
        (*pr)->m_markerSize = 3;
    }
}

NewModelGridWidget::~NewModelGridWidget() = default;

// Returns the new folder, or an empty string if the name is refused, the folder exists or it
// cannot be created. The cleaned name is written to the out parameter even on failure.
std::string NewModelGridWidget::makeModelFolder(const std::string& kindFolder, std::string& name)
{
    name = clean(Utf8::toStd(m_name->text()));
    if (name.size() < 2 || !QuandorFileSystem::name_valid(name))
        return {};
    const std::string folder = m_merge->path_sub(kindFolder) + "/" + name;
    auto& fs = QuandorFileSystem::singleton();
    // Existence is tested first, so an existing model's folder is never taken over.
    if (fs.path_exists(folder) || !fs.path_create(folder))
        return {};
    return folder;
}

std::string NewModelGridWidget::waterVelocityText() const
{
    return m_merge->m_description->value_exists("WaterVelocity")
               ? m_merge->m_description->value_get("WaterVelocity", "1501")
               : "1501";
}

void NewModelGridWidget::addPlot()
{
    m_plot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_plot->setColorVisible(false);
    m_plot->setScaleMethod(0);
    addWidget(m_plot);
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_lineUIH.get(), &UIH::userEvent, this, &NewModelGridWidget::handleLineDrag);
}

void NewModelGridWidget::fitExtents(double angle, double buffer, double spacing)
{
    m_extentsPR->m_color = QColor(255, 0, 0);
    m_extents->clear();
    // The angle arrives in degrees and is stored in radians: 90 becomes about 1.5708.
    m_extents->setAngle(angle * kPi / 180);
    m_extents->setBuffer(buffer);
    m_extents->add(m_liveShots);
    m_extents->add(m_liveStations);
    m_extents->setBinSizes(spacing, spacing);
}

void NewModelGridWidget::drawProposal()
{
    m_plot->addRenderable_Base(m_extentsPR, 0);
    m_plot->addRenderable_Base(m_shotsPR, 0);
    m_plot->addRenderable_Base(m_stationsPR, 0);
    m_plot->unzoom();
    m_plot->addUIH(m_lineUIH);
}

void NewModelGridWidget::handleLineDrag(UIH*)
{
    // Events sent while the line is still being dragged are ignored, so the plot is reloaded only
    // once the drag has ended.
    if (m_lineUIH->m_Dragging)
        return;
    const Viewport2D& v = *m_plot->m_viewport;
    auto line = m_lineUIH->line();
    if (!line)
        return;
    // Scaled by the viewport so that the length test below works at any zoom. At a scale of 0.01,
    // a line of 300 by 100 measures 3 + 1 = 4 and is dropped as a mere click, while 400 by 100
    // measures 5 and counts.
    const double px1 = line->m_x1 * v.m_ScaleX, py1 = line->m_y1 * v.m_ScaleY;
    const double px2 = line->m_x2 * v.m_ScaleX, py2 = line->m_y2 * v.m_ScaleY;
    if (std::fabs(px1 - px2) + std::fabs(py1 - py2) <= 4)
        return;
    // Uses the unscaled coordinates, so different x and y scales do not distort the angle.
    // Direction matters: (0,0) to (100,100) gives 45, and the reverse gives -135.
    const double angle = std::atan2(line->m_y2 - line->m_y1, line->m_x2 - line->m_x1) * 180 / kPi;
    m_angle->setText(QString::number(angle, 'g', 6));
    reloadPlot();
}

void NewModelGridWidget::buildTempModel() {}

std::string NewModelGridWidget::runDialog(NewModelGridWidget* content, const QString& title, int minimumWidth)
{
    content->setMinimumWidth(minimumWidth);
    WidgetDialog dialog(nullptr, title, content, true);
    // A refused name keeps the dialog open with every field as typed.
    dialog.m_acceptCheck = [&dialog, content] {
        // The name is cleaned here exactly as after the dialog closes, so the name that was
        // checked is the name returned.
        const std::string refusal = modelNameRefusal(clean(Utf8::toStd(content->m_name->text())));
        if (refusal.empty())
            return true;
        QMessageBox::critical(&dialog, "Cannot create new model", Utf8::toQt(refusal));
        return false;
    };
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const std::string name = clean(Utf8::toStd(content->m_name->text()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool created = content->createNewModel();
    QApplication::restoreOverrideCursor();
    // An empty result means either a cancelled dialog or a failed creation; the caller cannot tell
    // them apart.
    return created ? name : std::string();
}

} // namespace Velmora
