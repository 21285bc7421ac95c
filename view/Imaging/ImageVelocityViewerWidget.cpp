/*
 * Shows one velocity volume as a depth slice on a map and as two vertical sections. Choosing a
 * volume sets m_velocity, points both section slices at it and refills the attribute list; drawing
 * is a separate step, started from the depth and line fields, a map click or a replaced volume.
 * Before drawing, the map and the sections ask the open volume whether it was replaced and, if so,
 * hand over to follow_velocity, which reopens it and redraws all three. A click writes its line
 * numbers into the two line fields, and the sections and cursor moves read them back from there.
 */
#include "Imaging/ImageVelocityViewerWidget.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/ImageViewerParts.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/PR_Image_ObjectManager_Base_VerticalSlice.h"
#include "Imaging/Project_Image.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>

#include <algorithm>

namespace Velmora {

// The slices are made before the body runs because handle_reload_velocity can lead to
// handle_velocity_field, which writes into both. The panels come first for the same reason: they
// create the combos that the listing fills. Without a project the volume_changed link is not made.
ImageVelocityViewerWidget::ImageVelocityViewerWidget(std::shared_ptr<Project_Image> project)
    : Image_BaseWidget(std::move(project))
    , m_inlineSlice(std::make_shared<PR_Image_ObjectManager_Base_VerticalSlice>())
    , m_crosslineSlice(std::make_shared<PR_Image_ObjectManager_Base_VerticalSlice>())
{
    Errors::printLine("ImageVelocityViewerWidget::ImageVelocityViewerWidget");
    addWidget(createLeft());
    addWidget(createMiddle());
    addWidget(new BoxLayoutWidget(new QVBoxLayout(), 3, 3));
    handle_reload_velocity();
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, this, &ImageVelocityViewerWidget::ipc_mouseMove_XY);
    if (m_project)
        connect(m_project.get(), &Project_Image::volume_changed, this,
                &ImageVelocityViewerWidget::handle_volume_changed);
}

// Kind and name must both match the open volume, so news of a stack or of another velocity changes
// nothing here.
void ImageVelocityViewerWidget::handle_volume_changed(const QString& kind, const QString& name)
{
    if (kind == "Velocities" && m_velocity && m_velocity->m_name == Utf8::toStd(name))
        follow_velocity();
}

void ImageVelocityViewerWidget::follow_velocity()
{
    // Copied out first: the reset below drops this widget's hold on the volume, and the status
    // text still needs the name.
    const QString name = Utf8::toQt(m_velocity->m_name);
    // Its grid, sample count and arrays were the volume's that stood there.
    m_velocity.reset();
    // m_velocity is null by now, so a volume that cannot be opened leaves it null; the three
    // reloads then return at their first check and the notice takes its second text. Otherwise the
    // depth and line fields still hold what was shown, and the new volume is drawn at those
    // values.
    handle_velocity_field();
    reload_map();
    reload_inline();
    reload_crossline();
    notice(m_velocity ? "Velocity " + name + " was replaced: shown from its new volume, " +
                            QString::number(m_velocity->m_lengthZ) + " samples a trace"
                      : "Velocity " + name + " is no longer in the project");
}

ImageVelocityViewerWidget::~ImageVelocityViewerWidget() = default;

QWidget* ImageVelocityViewerWidget::createLeft()
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = left->addGridLayoutWidget(0, 3, 3);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 10);
    grid->gridLayout()->setColumnStretch(2, 0);
    m_comboVelocity = grid->addLabelComboStringList("Select velocity field", 0, this, SLOT(handle_velocity_field()));
    grid->addToolButton(QIcon(":Images/42a.png"), "", 0, 2, this, SLOT(handle_reload_velocity()));
    m_comboAttribute = grid->addLabelComboStringList("Select attribute", 1, this, SLOT(handle_attribute()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload list of attributes", 1, 2, this,
                        SLOT(handle_reload_attribute()));
    m_leDepth = grid->addLabelLineEdit("Depth below sea level (negative at top)", "0", 2, this, SLOT(reload_map()));
    left->addSpacing(30);
    m_map = new Painter_CompositeWidget(nullptr, false, true, 1);
    left->addWidget(m_map, 10);
    // Both handlers are kept as members; the click slot ignores its sender argument and reads the
    // world position from m_mapClicker.
    m_mapKeys = std::make_shared<KeyClickUIH>();
    connect(m_mapKeys.get(), &UIH::userEvent, this, &ImageVelocityViewerWidget::handle_map_key_click);
    m_mapClicker = std::make_shared<MouseClickUIH>();
    connect(m_mapClicker.get(), &UIH::userEvent, this, &ImageVelocityViewerWidget::handle_map_mouse_click);
    m_map->addUIH(m_mapKeys);
    m_map->addUIH(m_mapClicker);
    return left;
}

QWidget* ImageVelocityViewerWidget::createMiddle()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    for (bool inlinePart : {true, false}) {
        auto* part = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
        BoxLayoutWidget* row = part->addHorizontalBoxLayoutWidget(0, 3, 3);
        row->addLabel(inlinePart ? "Selected inline" : "Selected crossline", 0, Qt::AlignCenter);
        QLineEdit* edit =
            row->addLineEdit("", 0, this, inlinePart ? SLOT(reload_inline()) : SLOT(reload_crossline()));
        edit->setMinimumWidth(80);
        row->addStretch(10);
        auto* plot = new Painter_CompositeWidget(nullptr, true, false, 2);
        part->addWidget(plot, 10);
        // The mover is connected here but joins its plot only in reloadSection, so a panel whose
        // section was never drawn sends no cursor points.
        auto mover = std::make_shared<MouseMoveUIH>();
        if (inlinePart) {
            m_leInline = edit;
            m_inlinePlot = plot;
            m_inlineMover = mover;
            connect(mover.get(), &UIH::userEvent, this, &ImageVelocityViewerWidget::handle_inline_mouse_move);
        } else {
            m_leCrossline = edit;
            m_crosslinePlot = plot;
            m_crosslineMover = mover;
            connect(mover.get(), &UIH::userEvent, this, &ImageVelocityViewerWidget::handle_crossline_mouse_move);
        }
        splitter->addWidget(part);
    }
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 10);
    return splitter;
}

// ---- volumes and attributes -----------------------------------------------------------------------

void ImageVelocityViewerWidget::ipc_mouseMove_XY(double, double) {}

void ImageVelocityViewerWidget::handle_reload_velocity()
{
    if (listVelocities(m_comboVelocity))
        handle_velocity_field();
}

void ImageVelocityViewerWidget::handle_velocity_field()
{
    auto velocity = chosenVelocity(m_comboVelocity);
    // A volume that has lost its store is no volume: the one open stays.
    if (!velocity)
        return;
    m_velocity = velocity;
    // Each slice holds its own reference to volume and grid, so both must be set again whenever
    // m_velocity changes; otherwise a section would go on drawing the earlier volume.
    for (const auto& slice : {m_inlineSlice, m_crosslineSlice}) {
        slice->m_volume = m_velocity;
        slice->m_grid = m_velocity->m_grid;
    }
    handle_reload_attribute();
}

void ImageVelocityViewerWidget::handle_attribute() {}

void ImageVelocityViewerWidget::handle_reload_attribute()
{
    if (!m_velocity)
        return;
    auto names = m_velocity->array_list();
    m_comboAttribute->insertList(names);
}

// ---- depth slice ----------------------------------------------------------------------------------

void ImageVelocityViewerWidget::reload_map()
{
    if (!m_velocity || !m_project)
        return;
    // follow_velocity calls this method again for the reopened volume, and both sections too, so
    // this outer call stops instead of drawing the map a second time.
    if (m_velocity->replaced()) {
        follow_velocity();
        return;
    }
    // Cleared before the volume and attribute are checked, so a missing one leaves an empty map
    // and not the previous slice.
    m_map->m_painter->clearRenderables_Base();
    m_map->setScaleMethod(0);
    // The map takes the volume the combo names now, which can differ from m_velocity:
    // handle_velocity_field keeps the earlier volume when the chosen one cannot be opened.
    const auto volume = m_project->velocity(Utf8::toStd(m_comboVelocity->currentText()));
    const std::string attribute = Utf8::toStd(m_comboAttribute->currentText());
    if (!volume || !volume->array_exists(attribute)) {
        m_map->unzoom();
        return;
    }
    const Grid3D& grid = *volume->m_grid;
    // One flag per bin, inline by crossline, handed to plane_z and then used as the drawing mask.
    // Each side is at least 1, so a grid without lines still gives a valid array.
    auto mask = Array_Bool_2D::instance(std::max(1, grid.m_inlineCount), std::max(1, grid.m_crosslineCount));
    // Depth becomes the nearest slice. With z0 = 500 and dz = 10, a typed 123 gives 623 / 10 + 0.5
    // = 62.8, so slice 62, and the field is rewritten as 62 * 10 - 500 = 120. A typed -600 gives
    // -9.5, cut to -9 and raised to slice 0, shown as -500.
    const double d = Tools_Qt::getDouble(m_leDepth, 0);
    const double z0 = volume->m_sample0;
    const double dz = volume->m_sampleInterval;
    const int nz = volume->m_lengthZ;
    // Truncation of (d + z0) / dz + 0.5, held within the volume's slices.
    int iz = dz > 0 ? static_cast<int>((d + z0) / dz + 0.5) : 0;
    // The inner maximum keeps the upper bound at 0 for a volume without samples, so the index
    // never becomes -1.
    iz = std::min(std::max(iz, 0), std::max(0, nz - 1));
    m_sliceIndex = iz;
    m_leDepth->setText(QString::number(iz * dz - z0, 'g', 6));
    const auto plane = volume->plane_z(attribute, iz, mask);
    // The volume's own grid geometry, so that mask, plane and cells agree in size.
    auto copy = volume->m_grid->clone_no_arrays();
    // The arrays go into the clone so that the volume's own grid, which the section slices also
    // use, gains no "temp" entry. Mask and values are stored as separate kinds of array, which is
    // why one name serves for both.
    copy->arrayBool2D_put("temp", mask);
    // When plane_z returns nothing, the clone carries the mask alone.
    if (plane)
        copy->arrayFloat2D_put("temp", plane);
    auto cells = PR_Grid3D::instance(copy);
    cells->m_drawCells = true;
    cells->m_arrayName = "temp";
    cells->m_maskName = "temp";
    cells->m_useMask = true;
    m_map->addRenderable_Base(cells, 1000);
    m_map->unzoom();
}

// ---- map clicks -----------------------------------------------------------------------------------

void ImageVelocityViewerWidget::handle_map_key_click(UIH*) {}

// The click only goes out as the project's signal, in world coordinates; the line fields and
// sections change in mouse_click_world, which lets one click steer several viewers of the project.
void ImageVelocityViewerWidget::handle_map_mouse_click(UIH*)
{
    if (!m_velocity || !m_project)
        return;
    emit m_project->mouse_click_map(m_mapClicker->m_WorldX, m_mapClicker->m_WorldY);
}

// The fields are filled before the reloads because reloadSection takes its line number from them,
// not from an argument. Both are set first, so that if the inline reload finds the volume
// replaced, follow_velocity already draws both sections at the clicked bin.
void ImageVelocityViewerWidget::mouse_click_world(double x, double y)
{
    if (!m_velocity)
        return;
    const auto [il, xl] = ImageViewerParts::binAt(*m_velocity->m_grid, x, y);
    m_leInline->setText(QString::number(il));
    m_leCrossline->setText(QString::number(xl));
    reload_inline();
    reload_crossline();
}

// ---- sections -------------------------------------------------------------------------------------

void ImageVelocityViewerWidget::reload_inline()
{
    reloadSection(true);
}

void ImageVelocityViewerWidget::reload_crossline()
{
    reloadSection(false);
}

void ImageVelocityViewerWidget::reloadSection(bool inlineSection)
{
    if (!m_velocity)
        return;
    // follow_velocity has redrawn this section by the time it returns, so nothing is left to do
    // here.
    if (m_velocity->replaced()) {
        follow_velocity();
        return;
    }
    const auto& slice = inlineSection ? m_inlineSlice : m_crosslineSlice;
    Painter_CompositeWidget* plot = inlineSection ? m_inlinePlot : m_crosslinePlot;
    // The attribute is read from the combo at each redraw, so a section shows the choice that
    // stands at that moment.
    slice->m_arrayName = Utf8::toStd(m_comboAttribute->currentText());
    slice->m_inlineSection = inlineSection;
    const int line = Tools_Qt::getIntLimits(inlineSection ? m_leInline : m_leCrossline, 0, -10000000, 10000000);
    if (inlineSection)
        slice->m_inline = line;
    else
        slice->m_crossline = line;
    plot->m_painter->clearRenderables_Base();
    plot->m_cursorTrack->m_drawVertical = false;
    plot->m_cursorTrack->m_drawHorizontal = false;
    // Handlers are cleared before the mover is added, so that repeated redraws leave the plot with
    // one mover and one move does not send its point several times.
    plot->clearUIH();
    plot->addUIH(inlineSection ? m_inlineMover : m_crosslineMover);
    plot->addRenderable_Base(slice, 1000);
    plot->setScaleMethod(2);
    plot->unzoom();
}

// Along an inline section the horizontal axis counts crosslines, so the cursor gives the crossline
// and the field the inline. With 120 in the field and the cursor at 305.4, the point sent is that
// of inline 120, crossline 305.4; the fraction is kept. Outside the plot nothing is sent.
void ImageVelocityViewerWidget::handle_inline_mouse_move(UIH*)
{
    if (!m_velocity || m_inlineMover->m_Outside)
        return;
    const Grid3D& g = *m_velocity->m_grid;
    const double il = Tools_Qt::getIntLimits(m_leInline, 0, -1000000, 10000000);
    const double xl = m_inlineMover->m_WorldX;
    emit Messenger::singleton()->ipc_mouseMove_XY(g.worldX(il, xl), g.worldY(il, xl));
}

// The roles are swapped against the inline section: the cursor gives the inline and the field the
// crossline.
void ImageVelocityViewerWidget::handle_crossline_mouse_move(UIH*)
{
    if (!m_velocity || m_crosslineMover->m_Outside)
        return;
    const Grid3D& g = *m_velocity->m_grid;
    const double il = m_crosslineMover->m_WorldX;
    const double xl = Tools_Qt::getIntLimits(m_leCrossline, 0, -10000000, 10000000);
    emit Messenger::singleton()->ipc_mouseMove_XY(g.worldX(il, xl), g.worldY(il, xl));
}

} // namespace Velmora
