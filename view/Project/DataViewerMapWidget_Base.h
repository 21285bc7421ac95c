#pragma once

// The base of the map viewers that show one data item on a plan-view plot and share the cursor
// position and left clicks with sibling viewers: the plot frame, a control row and two handlers.
// Subclasses say what a shared cursor move and a shared left click do.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QCheckBox;

namespace Velmora {

class ColorLabel;
class MouseClickUIH;
class MouseMoveUIH;
class Painter_CompositeWidget;
class UIH;

class DataViewerMapWidget_Base : public BoxLayoutWidget {
    Q_OBJECT
public:
    DataViewerMapWidget_Base();
    ~DataViewerMapWidget_Base() override;

    virtual void handleMouseMoveSharedSS_XY(void* sender, double x, double y) = 0;
    virtual void handleLeftClickSharedSS_XY(void* sender, double x, double y) = 0;

    // Appends the click handler, then the move handler, to the plot's handlers.
    void loadBaseUIH();

    Painter_CompositeWidget* m_plot = nullptr;
    BoxLayoutWidget* m_controls = nullptr;
    QCheckBox* m_trackMouse = nullptr;
    QCheckBox* m_sharedZoom = nullptr;
    ColorLabel* m_positionLabel = nullptr;
    ColorLabel* m_centreLabel = nullptr;
    std::string m_windowTitle;
    std::shared_ptr<MouseMoveUIH> m_mouseMove;
    std::shared_ptr<MouseClickUIH> m_mouseClick;

public slots:
    void handleUIH_MouseMove(UIH* sender);
    void handleUIH_MouseClick(UIH* sender);
};

} // namespace Velmora
