#pragma once

// The standard 2-D plot frame: the plot with its viewport and colour array, axis bands left and
// on top, optional scroll bars and colour bar, the lock box and capture buttons, header and
// footer bands, the default zoom, cursor and wheel handlers and the cross-hair. Windows create
// it, set its flags and scale method, add renderables and handlers, then call placeWidgets() and
// unzoom(). Cursors of all frames of one process follow each other through Messenger.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QToolButton;

namespace Velmora {

class HorizontalAxisPHI;
class MouseMoveUIH;
class PRInterface;
class PR_CursorTrack;
class Painter_ColorArray;
class Painter_ColorArray_Widget;
class Painter_CompositeWidget_HeaderWidget;
class Painter_HorizontalWidget;
class Painter_VerticalWidget;
class Painter_Widget;
class ScreenCapper;
class ScrollBar_Horizontal;
class ScrollBar_Vertical;
class UIH;
class VerticalAxisPVI;
class Viewport2D;
class WheelViewportUIH;
class ZoomRectUIH;

class Painter_CompositeWidget : public QWidget {
    Q_OBJECT
public:
    Painter_CompositeWidget(QWidget* parent, bool colourBarBottom, bool colourBarRight, int id);
    ~Painter_CompositeWidget() override;

    // ---- layout
    void placeWidgets();
    void setColorVisible(bool visible);
    void setScaleMethod(int method);
    void addHeaderWidget(Painter_CompositeWidget_HeaderWidget* band);
    void addFooterWidget(Painter_CompositeWidget_HeaderWidget* band);

    // ---- forwards to the plot
    void addRenderable_Base(std::shared_ptr<PRInterface> renderable, int level);
    void addRenderable_Overlay(std::shared_ptr<PRInterface> renderable, int level);
    void addUIH(std::shared_ptr<UIH> handler);
    void clearUIH();
    void clearRenderables_Overlay();

    // ---- view
    void computeTransform();
    void unzoom();
    void setVerticalRange(double a, double b);
    void setLockOnZoom(bool on);
    void handleZoom(bool emitSignal, double x1, double x2, double y1, double y2);
    void handleUnzoom(bool emitSignal);
    std::shared_ptr<ScreenCapper> screenCapper();
    // The titles drawn along the horizontal and the vertical axis band.
    void setAxisTitles(const QString& horizontal, const QString& vertical);
    // Link mode 0: the plot follows and reports the cursor and zoom shared by the map plots of
    // the process; any other mode ignores them (m_trackMouse and m_sharedZoom both off).
    void setLinkMode(int mode);
    int linkMode() const { return m_trackMouse && m_sharedZoom ? 0 : 1; }

    bool m_showAxes = true;
    int m_id = 0;
    ScrollBar_Vertical* m_vScroll = nullptr;
    ScrollBar_Horizontal* m_hScroll = nullptr;
    bool m_vScrollVisible = false;
    bool m_hScrollVisible = false;
    int64_t m_widgetPointer = 0;
    int m_scaleMethod = 0;
    std::shared_ptr<Viewport2D> m_viewport;
    Painter_ColorArray_Widget* m_colorWidget = nullptr;
    bool m_colorBottom = false;
    bool m_colorRight = false;
    bool m_colorVisible = true;
    QCheckBox* m_lockBox = nullptr;
    bool m_lockBoxVisible = true;
    QToolButton* m_clipButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    std::shared_ptr<Painter_ColorArray> m_colorArray;
    Painter_VerticalWidget* m_vAxis = nullptr;
    Painter_HorizontalWidget* m_hAxis = nullptr;
    std::shared_ptr<VerticalAxisPVI> m_vAxisRenderer;
    std::shared_ptr<HorizontalAxisPHI> m_hAxisRenderer;
    Painter_Widget* m_painter = nullptr;
    std::shared_ptr<ZoomRectUIH> m_zoomer;
    bool m_lockOnZoom = false;
    std::shared_ptr<MouseMoveUIH> m_mouseMover;
    std::shared_ptr<WheelViewportUIH> m_wheeler;
    bool m_wheelScroll = true;
    bool m_trackMouse = true;
    bool m_sharedZoom = true;
    bool m_showCursorTrack = true;
    std::shared_ptr<PR_CursorTrack> m_cursorTrack;
    std::vector<Painter_CompositeWidget_HeaderWidget*> m_headers;
    std::vector<Painter_CompositeWidget_HeaderWidget*> m_footers;
    std::shared_ptr<ScreenCapper> m_screenCapper;

signals:
    void widgetsPositioned(int top, int height);
    void optionsClicked(int id);
    void justPainted(Painter_CompositeWidget* sender);
    void mouseMoved_XY(qlonglong widgetPointer, double x, double y);
    void zoomed(qlonglong widgetPointer, double x1, double x2, double y1, double y2);
    void unzoomed(qlonglong widgetPointer);

public slots:
    void handle_horz_scroll(double view_min, double view_max);
    void ipc_mouseMove_XY(double x, double y);
    void handleLockAxes(bool);
    void handleZoomer(UIH* sender);
    void handleMouseMove(UIH* sender);
    void handleWheel(UIH* sender);
    void handleColorScaleModified(Painter_ColorArray_Widget* sender);
    void handleWidgetJustPainted(Painter_Widget* sender);
    void handleVertAxisZoom(double top, double bottom);
    void handleVertAxisUnzoom();
    void handleOptionsButton(bool c);
    void iam_mouseMove_XY(bool isAppSender, int64_t widgetPointer, double x, double y);
    void iam_zoom(bool isAppSender, int64_t widgetPointer, double x1, double x2, double y1, double y2);
    void iam_unzoom(bool isAppSender, int64_t widgetPointer);
    void setTrackCursorXY(double x, double y);
    void handleMouseMoved_XY(qlonglong widgetPointer, double x, double y);
    void handleZoomed(qlonglong widgetPointer, double x1, double x2, double y1, double y2);
    void handleUnzoomed(qlonglong widgetPointer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyCursor(double x, double y, bool broadcast);
    // The viewport's own x and y ranges, kept over the data's: x at least a little wide, y in order.
    void overrideX(double lo, double hi);
    void overrideY(double a, double b);
    void overridesOff();
};

} // namespace Velmora
