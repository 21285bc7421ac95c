/*
 * Builds a plot out of child widgets that share one Viewport2D and one colour array, and keeps
 * them in step. User input reaches the handlers here as signals; they write a new world range or
 * an override into the viewport, recompute the transform and ask the plot to repaint. When the
 * plot reports that it has painted, the axes, bands, colour bar and scroll bar are refreshed from
 * the same viewport. Zoom and cursor changes also go out as signals, and the slots that take them
 * in apply them without sending them on, so linked frames don't echo each other. A scale method
 * other than 0 takes the frame out of zoom linking and mouse tracking.
 */
#include "Graphics/Painter_CompositeWidget.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PRInterface.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/ScrollBar_Horizontal.h"
#include "Graphics/ScrollBar_Vertical.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Graphics/Viewport2D.h"
#include "Graphics/WheelViewportUIH.h"
#include "Graphics/ZoomRectUIH.h"
#include "Shared/Base/Messenger.h"
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QIcon>
#include <QToolButton>

#include <algorithm>

namespace Velmora {

// The order of construction matters: the viewport and the final colour array must exist before the
// axes and the plot are created, because these receive them as constructor arguments. The object's
// own address serves as the id by which linked frames recognise their own zoom and cursor
// messages.
Painter_CompositeWidget::Painter_CompositeWidget(QWidget* parent, bool colourBarBottom, bool colourBarRight, int id)
    : QWidget(parent), m_id(id), m_widgetPointer(reinterpret_cast<int64_t>(this))
{
    // Created ahead of the two tool buttons, whose signals are connected to it below.
    m_screenCapper = std::make_shared<ScreenCapper>(this);

    m_vScroll = new ScrollBar_Vertical(this);
    m_hScroll = new ScrollBar_Horizontal(this);
    m_vScroll->hide();
    m_hScroll->hide();
    connect(m_hScroll, &ScrollBar_Horizontal::view_changed, this, &Painter_CompositeWidget::handle_horz_scroll);

    // The clicked signal comes from user clicks and not from setChecked(), so code that ticks the
    // box must also call handleLockAxes() to have an effect.
    m_lockBox = new QCheckBox("Lock", this);
    connect(m_lockBox, &QCheckBox::clicked, this, &Painter_CompositeWidget::handleLockAxes);

    m_clipButton = new QToolButton(this);
    m_clipButton->setIcon(QIcon(":Images/Camera.png"));
    m_clipButton->setToolTip("Screen capture - just copy to clipboard");
    connect(m_clipButton, &QToolButton::pressed, m_screenCapper.get(), &ScreenCapper::screenshot_justclip);
    m_saveButton = new QToolButton(this);
    m_saveButton->setIcon(QIcon(":Images/66.png"));
    m_saveButton->setToolTip("Screen capture - save to disk and copy to clipboard");
    connect(m_saveButton, &QToolButton::pressed, m_screenCapper.get(), &ScreenCapper::screenshot);
    Tools_Qt::fontResize(m_lockBox, -1, false);

    m_cursorTrack = std::make_shared<PR_CursorTrack>();
    m_viewport = std::make_shared<Viewport2D>();

    m_wheeler = std::make_shared<WheelViewportUIH>();
    m_mouseMover = std::make_shared<MouseMoveUIH>();
    m_zoomer = std::make_shared<ZoomRectUIH>();
    connect(m_wheeler.get(), &UIH::userEvent, this, &Painter_CompositeWidget::handleWheel);
    connect(m_mouseMover.get(), &UIH::userEvent, this, &Painter_CompositeWidget::handleMouseMove);
    connect(m_zoomer.get(), &UIH::userEvent, this, &Painter_CompositeWidget::handleZoomer);

    // A private array serves frames without a colour bar. With a bar, it is replaced below by the
    // bar's own array, so that edits made in the bar reach the plot.
    m_colorArray = std::make_shared<Painter_ColorArray>(10);
    if (colourBarBottom || colourBarRight) {
        m_colorWidget = new Painter_ColorArray_Widget(this);
        // If both flags are set, the bottom wins; there is one colour widget and m_colorBottom and
        // m_colorRight are not both set here.
        if (colourBarBottom)
            m_colorBottom = true;
        else
            m_colorRight = true;
        m_colorArray = m_colorWidget->m_colorArray;
        connect(m_colorWidget, &Painter_ColorArray_Widget::colorsModified, this,
                &Painter_CompositeWidget::handleColorScaleModified);
    }

    m_vAxis = new Painter_VerticalWidget(this, m_viewport);
    m_vAxisRenderer = std::make_shared<VerticalAxisPVI>();
    m_vAxis->addPVI(m_vAxisRenderer);
    connect(m_vAxis, &Painter_VerticalWidget::zoom, this, &Painter_CompositeWidget::handleVertAxisZoom);
    connect(m_vAxis, &Painter_VerticalWidget::unzoom, this, &Painter_CompositeWidget::handleVertAxisUnzoom);

    m_hAxis = new Painter_HorizontalWidget(this, m_viewport);
    m_hAxisRenderer = std::make_shared<HorizontalAxisPHI>();
    m_hAxis->addPHI(m_hAxisRenderer);
    m_vAxis->m_title = "";
    m_hAxis->m_title = "";
    m_vAxis->update();
    m_hAxis->update();

    m_painter = new Painter_Widget(this, m_viewport, m_colorArray);
    connect(m_painter, &Painter_Widget::justPainted, this, &Painter_CompositeWidget::handleWidgetJustPainted);
    // The plot starts with exactly these three handlers; clearUIH() restores the same set in the
    // same order, so a change here has to be made there too.
    m_painter->m_UIHs.clear();
    m_painter->addUIH(m_zoomer);
    m_painter->addUIH(m_mouseMover);
    m_painter->addUIH(m_wheeler);

    m_scaleMethod = 0;
    m_viewport->setScaleMethod(0);

    // Each frame listens to the one process-wide Messenger, including the frame that sends, so a
    // broadcast comes back to its sender through ipc_mouseMove_XY().
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, this, &Painter_CompositeWidget::ipc_mouseMove_XY);
    m_painter->addRenderable_Overlay(m_cursorTrack, 0);
}

Painter_CompositeWidget::~Painter_CompositeWidget() = default;

// ---- layout -----------------------------------------------------------------------------------

void Painter_CompositeWidget::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

// Computes the plot size by subtracting the axes, bars and bands from the frame, then stacks the
// visible parts downwards with y. For example, an 800 by 600 frame with axes and a right colour
// bar, but no bands or scroll bars, gives plotW = 800 - 50 - 70 = 680 and plotH = 600 - 40 = 560,
// with the plot at (50, 40). Call it after changing a visibility flag or a band, since those
// changes don't trigger a layout by themselves.
void Painter_CompositeWidget::placeWidgets()
{
    const int W = width(), H = height();
    // Hidden axes take no room at all, so the plot then starts at the frame's left edge.
    const int L = m_showAxes ? 50 : 0;
    const int T = m_showAxes ? 40 : 0;
    const int VS = m_vScrollVisible ? m_vScroll->sizeHint().width() : 0;
    const int HS = m_hScrollVisible ? m_hScroll->sizeHint().height() : 0;
    m_vScroll->setVisible(m_vScrollVisible);
    m_hScroll->setVisible(m_hScrollVisible);

    int R = 0, B = 0;
    if (m_colorVisible && m_colorWidget) {
        R = m_colorRight ? 70 : 0;
        B = m_colorBottom ? 60 : 0;
    }
    // Hidden first and shown again once it has been given a place, so a bar that is switched off
    // stays hidden.
    if (m_colorWidget)
        m_colorWidget->hide();

    int Hsum = 0, Fsum = 0;
    // Hidden bands are left out of the sums here and skipped again in the placing loops; both
    // tests must agree or the plot and the bands would overlap or leave a gap.
    for (auto* b : m_headers)
        if (!b->isHidden())
            Hsum += b->m_height;
    for (auto* b : m_footers)
        if (!b->isHidden())
            Fsum += b->m_height;

    const int plotH = H - T - B - Fsum - Hsum - HS;
    const int plotW = W - L - R - VS;
    // A plot of 9 pixels or fewer either way is not laid out: the geometry stays as it was and
    // widgetsPositioned is not emitted.
    if (plotW <= 9 || plotH <= 9)
        return;
    const int top = T + Hsum;

    if (m_vScrollVisible)
        m_vScroll->setGeometry(L + plotW, top, VS, plotH);
    m_clipButton->setGeometry(0, 0, 24, 24);
    m_saveButton->setGeometry(24, 0, 24, 24);
    m_lockBox->setGeometry(0, T / 2, L, T / 2);
    m_lockBox->setVisible(m_lockBoxVisible && m_showAxes);
    m_clipButton->setVisible(m_showAxes);
    m_saveButton->setVisible(m_showAxes);
    m_vAxis->setVisible(m_showAxes);
    m_hAxis->setVisible(m_showAxes);

    m_vAxis->setGeometry(0, top, L, plotH);
    if (m_colorVisible && m_colorRight && m_colorWidget) {
        m_colorWidget->setGeometry(W - R, top, R, plotH);
        m_colorWidget->show();
    }
    m_hAxis->setGeometry(L, 0, plotW, T);

    int y = T;
    for (auto* b : m_headers) {
        // Set even for a hidden band, so its column offset is already right when it is shown
        // later.
        b->m_plotLeft = L;
        if (b->isHidden())
            continue;
        b->setGeometry(0, y, W - R, b->m_height);
        y += b->m_height;
    }
    // After the visible headers y equals top, which keeps the plot level with the vertical axis
    // and the right colour bar.
    m_painter->setGeometry(L, y, plotW, plotH);
    y += plotH;
    if (m_hScrollVisible) {
        m_hScroll->setGeometry(L, y, plotW, HS);
        y += HS;
    }
    for (auto* b : m_footers) {
        b->m_plotLeft = L;
        if (b->isHidden())
            continue;
        b->setGeometry(0, y, W - R, b->m_height);
        y += b->m_height;
    }
    if (m_colorVisible && m_colorBottom && m_colorWidget) {
        // The bar takes what is left below the footers, which works out at the 60 pixels reserved
        // in B.
        m_colorWidget->setGeometry(L, y, plotW, H - y);
        m_colorWidget->show();
    }
    // Lets listeners line up their own widgets with the plot's vertical extent, in this frame's
    // coordinates.
    emit widgetsPositioned(top, plotH);
}

void Painter_CompositeWidget::setColorVisible(bool visible)
{
    m_colorVisible = visible;
    placeWidgets();
}

// The method is kept both here and in the viewport, so change it through this call. The copy here
// decides whether zooms are reported and linked and whether mouse moves are handled. No transform
// is computed until the next computeTransform() or unzoom().
void Painter_CompositeWidget::setScaleMethod(int method)
{
    m_scaleMethod = method;
    m_viewport->setScaleMethod(method);
}

// The band gets the frame's viewport, so it maps x exactly as the plot does. Qt hides a widget
// when its parent changes, so a newly adopted band needs show() and then placeWidgets() before it
// takes up room. The frame becomes its Qt parent and deletes it. Bands stack in the order they
// were added, and a null band is ignored.
void Painter_CompositeWidget::addHeaderWidget(Painter_CompositeWidget_HeaderWidget* band)
{
    if (!band)
        return;
    band->m_viewport = m_viewport;
    band->setParent(this);
    m_headers.push_back(band);
}

void Painter_CompositeWidget::addFooterWidget(Painter_CompositeWidget_HeaderWidget* band)
{
    if (!band)
        return;
    band->m_viewport = m_viewport;
    band->setParent(this);
    m_footers.push_back(band);
}

// ---- forwards ---------------------------------------------------------------------------------

void Painter_CompositeWidget::addRenderable_Base(std::shared_ptr<PRInterface> renderable, int level)
{
    m_painter->addRenderable_Base(renderable, level);
}

void Painter_CompositeWidget::addRenderable_Overlay(std::shared_ptr<PRInterface> renderable, int level)
{
    m_painter->addRenderable_Overlay(renderable, level);
}

void Painter_CompositeWidget::addUIH(std::shared_ptr<UIH> handler)
{
    m_painter->addUIH(handler);
}

// Drops handlers added by the owner but puts the default zoom, cursor and wheel handlers back, so
// the plot stays usable.
void Painter_CompositeWidget::clearUIH()
{
    m_painter->m_UIHs.clear();
    m_painter->addUIH(m_zoomer);
    m_painter->addUIH(m_mouseMover);
    m_painter->addUIH(m_wheeler);
}

// The cross-hair is itself an overlay and would vanish with the rest, so it is added again unless
// m_showCursorTrack is off.
void Painter_CompositeWidget::clearRenderables_Overlay()
{
    m_painter->clearRenderables_Overlay();
    if (m_showCursorTrack)
        m_painter->addRenderable_Overlay(m_cursorTrack, 0);
}

// ---- view -------------------------------------------------------------------------------------

void Painter_CompositeWidget::computeTransform()
{
    // The viewport takes the plot's current size on every call, so a resize is picked up here. The
    // floor of 5 pixels keeps the mapping away from a zero or tiny size before the first layout.
    m_viewport->setSize(std::max(5, m_painter->width()), std::max(5, m_painter->height()));
    m_viewport->computeTransform();
    m_painter->update();
}

// Switches both flags together. The cursor flag governs sending and accepting tracked cursors,
// while the zoom flag governs accepting zooms; this frame's own zooms are still emitted in any
// mode.
void Painter_CompositeWidget::setLinkMode(int mode)
{
    m_trackMouse = mode == 0;
    m_sharedZoom = mode == 0;
}

void Painter_CompositeWidget::unzoom()
{
    m_painter->mooz();
}

// The range goes in as a y override before the unzoom. The values may come in either order.
void Painter_CompositeWidget::setVerticalRange(double a, double b)
{
    overrideY(a, b);
    m_viewport->m_Valid = false;
    unzoom();
}

// Keeps the range at least 0.0001 wide: lo = 5 with hi = 5, or with any smaller hi, gives 5 to
// 5.0001. It doesn't clear m_Valid; callers that need a fresh transform do that themselves.
void Painter_CompositeWidget::overrideX(double lo, double hi)
{
    m_viewport->m_ZoomX = true;
    m_viewport->m_ZoomXMin = lo;
    m_viewport->m_ZoomXMax = std::max(lo + 0.0001, hi);
}

void Painter_CompositeWidget::overrideY(double a, double b)
{
    m_viewport->m_ZoomY = true;
    m_viewport->m_ZoomYMin = std::min(a, b);
    m_viewport->m_ZoomYMax = std::max(a, b);
}

// Clearing m_Valid marks the current transform as stale. The wheel handler does nothing until the
// viewport is valid again.
void Painter_CompositeWidget::overridesOff()
{
    m_viewport->m_ZoomX = false;
    m_viewport->m_ZoomY = false;
    m_viewport->m_Valid = false;
}

// Existing overrides are dropped whichever way the flag changes, so ranges from earlier locked
// zooms don't linger.
void Painter_CompositeWidget::setLockOnZoom(bool on)
{
    m_lockOnZoom = on;
    overridesOff();
}

// The shared end of local and linked zooms. With m_lockOnZoom the window is also stored as an
// override, so that it persists as the viewport's own range. Linked zooms pass emitSignal = false,
// which stops two frames from sending the same zoom back and forth.
void Painter_CompositeWidget::handleZoom(bool emitSignal, double x1, double x2, double y1, double y2)
{
    if (m_lockOnZoom) {
        overrideX(x1, x2);
        overrideY(y1, y2);
    }
    m_viewport->setWorldX(x1, x2);
    m_viewport->setWorldY(y1, y2);
    computeTransform();
    if (emitSignal && m_scaleMethod == 0)
        emit zoomed(m_widgetPointer, x1, x2, y1, y2);
}

// Unlike handleZoom(), this emits whatever the scale method is; the receiving slots check their
// own.
void Painter_CompositeWidget::handleUnzoom(bool emitSignal)
{
    unzoom();
    if (emitSignal)
        emit unzoomed(m_widgetPointer);
}

void Painter_CompositeWidget::setAxisTitles(const QString& horizontal, const QString& vertical)
{
    if (m_hAxis) {
        m_hAxis->m_title = horizontal;
        m_hAxis->update();
    }
    if (m_vAxis) {
        m_vAxis->m_title = vertical;
        m_vAxis->update();
    }
}

std::shared_ptr<ScreenCapper> Painter_CompositeWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// The handler signals both gestures through one event, so its unzoom() is asked first. Overrides
// are released before unzooming, otherwise a locked window would still hold.
void Painter_CompositeWidget::handleZoomer(UIH*)
{
    if (!m_zoomer)
        return;
    if (m_zoomer->unzoom()) {
        if (m_lockOnZoom)
            overridesOff();
        handleUnzoom(true);
        return;
    }
    const double x1 = m_zoomer->m_StartX, x2 = m_zoomer->m_EndX;
    const double y1 = m_zoomer->m_StartY, y2 = m_zoomer->m_EndY;
    // A rectangle may be dragged in any direction, so the corners are sorted: a drag from x = 30
    // back to x = 10 becomes the range 10 to 30.
    handleZoom(true, std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
}

// Locking freezes the window now on screen by copying it into the overrides. Unlocking drops them
// first and then unzooms. The state is read from the box itself, not from the argument.
void Painter_CompositeWidget::handleLockAxes(bool)
{
    if (m_lockBox->isChecked()) {
        const Viewport2D& v = *m_viewport;
        overrideX(v.m_ViewXMin, v.m_ViewXMax);
        overrideY(v.m_ViewYMin, v.m_ViewYMax);
        m_viewport->m_Valid = false;
    } else {
        overridesOff();
        unzoom();
    }
}

// Changes y alone and leaves any x override as it is. This is a local zoom: no zoomed signal is
// sent to linked frames.
void Painter_CompositeWidget::handleVertAxisZoom(double top, double bottom)
{
    overrideY(top, bottom);
    m_viewport->m_Valid = false;
    computeTransform();
}

// Releases just the y override, so a locked x range survives, unlike overridesOff().
void Painter_CompositeWidget::handleVertAxisUnzoom()
{
    m_viewport->m_ZoomY = false;
    m_viewport->m_ZoomYMin = 0;
    m_viewport->m_ZoomYMax = 100;
    m_viewport->m_Valid = false;
    unzoom();
}

// ---- scrolling --------------------------------------------------------------------------------

void Painter_CompositeWidget::handleWheel(UIH*)
{
    if (!m_wheelScroll || !m_wheeler || !m_viewport || !m_viewport->m_Valid)
        return;
    // A notch moves the window by 7 % of its width and keeps the width. With a view from 100 to
    // 200 the step is 7, so a negative delta shows 93 to 193. For spans of 0.1 or less the step
    // stays at 0.007, which meets the other branch at 0.1.
    const double span = m_viewport->m_ViewXMax - m_viewport->m_ViewXMin;
    const double step = span > 0.1 ? 0.07 * span : 0.007;
    const double shift = m_wheeler->m_Delta < 0 ? -step : step;
    m_viewport->setWorldX(m_viewport->m_ViewXMin + shift, m_viewport->m_ViewXMax + shift);
    computeTransform();
}

// Ignores view changes while the bar is hidden, so a bar not in use can't move the plot.
void Painter_CompositeWidget::handle_horz_scroll(double view_min, double view_max)
{
    if (!m_hScrollVisible)
        return;
    m_viewport->setWorldX(view_min, view_max);
    computeTransform();
}

// ---- repaints ---------------------------------------------------------------------------------

void Painter_CompositeWidget::handleWidgetJustPainted(Painter_Widget*)
{
    // Everything but the plot is updated here; an update of m_painter would trigger another paint
    // and so repeat without end.
    if (m_colorWidget)
        m_colorWidget->update();
    m_vAxis->update();
    m_hAxis->update();
    for (auto* b : m_headers)
        b->update();
    for (auto* b : m_footers)
        b->update();
    if (m_hScrollVisible)
        m_hScroll->set_viewport(m_viewport);
    emit justPainted(this);
}

// The base layer is kept as an image, so a plain update() could show the old colours. Each base
// renderable and the image as a whole are marked dirty before the repaint is requested.
void Painter_CompositeWidget::handleColorScaleModified(Painter_ColorArray_Widget*)
{
    for (const auto& w : m_painter->m_ImageWrapper->m_Base)
        w->m_Renderable->pri_SetBaseLayerDirty(true);
    m_painter->m_ImageWrapper->m_Dirty = true;
    m_painter->update();
}

void Painter_CompositeWidget::handleOptionsButton(bool)
{
    emit optionsClicked(m_id);
}

// ---- cursor and links -------------------------------------------------------------------------

void Painter_CompositeWidget::applyCursor(double x, double y, bool broadcast)
{
    m_cursorTrack->m_x = x;
    m_cursorTrack->m_y = y;
    m_vAxisRenderer->m_cursor = y;
    m_vAxis->update();
    m_hAxisRenderer->m_cursor = x;
    m_hAxis->update();
    if (broadcast)
        emit Messenger::singleton()->ipc_mouseMove_XY(x, y);
    m_painter->update();
}

// Outside scale method 0 the mouse moves neither the cross-hair here nor the one in other frames.
// With tracking off it moves this frame's alone.
void Painter_CompositeWidget::handleMouseMove(UIH*)
{
    if (m_scaleMethod != 0)
        return;
    applyCursor(m_mouseMover->m_WorldX, m_mouseMover->m_WorldY, m_trackMouse);
}

// Applies the position whatever the link mode or scale method; those checks are made on the
// sending side.
void Painter_CompositeWidget::ipc_mouseMove_XY(double x, double y)
{
    applyCursor(x, y, false);
}

void Painter_CompositeWidget::setTrackCursorXY(double x, double y)
{
    applyCursor(x, y, false);
}

// A frame that doesn't track still accepts a message carrying its own id. The id is an address and
// has meaning only inside this process, hence the isAppSender test.
void Painter_CompositeWidget::iam_mouseMove_XY(bool isAppSender, int64_t widgetPointer, double x, double y)
{
    if (m_scaleMethod != 0)
        return;
    if ((isAppSender && widgetPointer == m_widgetPointer) || m_trackMouse)
        applyCursor(x, y, false);
}

void Painter_CompositeWidget::handleMouseMoved_XY(qlonglong widgetPointer, double x, double y)
{
    if (m_scaleMethod != 0)
        return;
    if (widgetPointer == m_widgetPointer || m_trackMouse)
        applyCursor(x, y, false);
}

// Skips the frame's own zoom, already applied when it was sent. The id is trusted as a match just
// for senders in this application, since an address from elsewhere could be equal by chance.
void Painter_CompositeWidget::iam_zoom(bool isAppSender, int64_t widgetPointer, double x1, double x2, double y1,
                                       double y2)
{
    if (m_scaleMethod != 0 || !m_sharedZoom)
        return;
    if (isAppSender && widgetPointer == m_widgetPointer)
        return;
    handleZoom(false, x1, x2, y1, y2);
}

// The variant for signals within the process, where the id alone identifies the sender.
void Painter_CompositeWidget::handleZoomed(qlonglong widgetPointer, double x1, double x2, double y1, double y2)
{
    if (m_scaleMethod != 0 || !m_sharedZoom || widgetPointer == m_widgetPointer)
        return;
    handleZoom(false, x1, x2, y1, y2);
}

// Applies the same filters as iam_zoom() and passes false so that the unzoom isn't reported again.
void Painter_CompositeWidget::iam_unzoom(bool isAppSender, int64_t widgetPointer)
{
    if (m_scaleMethod != 0 || !m_sharedZoom)
        return;
    if (isAppSender && widgetPointer == m_widgetPointer)
        return;
    handleUnzoom(false);
}

void Painter_CompositeWidget::handleUnzoomed(qlonglong widgetPointer)
{
    if (m_scaleMethod != 0 || !m_sharedZoom || widgetPointer == m_widgetPointer)
        return;
    handleUnzoom(false);
}

} // namespace Velmora
