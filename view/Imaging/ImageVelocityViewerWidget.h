#pragma once

// The velocity viewer of an image project: a velocity volume and one of its arrays are chosen, a
// depth below sea level is typed and that depth slice is drawn on the bin grid (only bins holding
// data are coloured); a click on the map, here or on another viewer's map of the same project,
// selects an inline and a crossline for the two section panels. Moves over a section send the map
// point under the cursor through the process-wide hub. Everything runs on the interface thread.
// A velocity volume put in place of the one shown (by an import of this program, or by another
// program before the next reading) is read anew, and the window's status line says so.

#include "Imaging/Image_BaseWidget.h"

#include <memory>

class QLineEdit;

namespace Velmora {

class ComboStringList;
class Image_Velocity_Manager;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Image_ObjectManager_Base_VerticalSlice;
class Painter_CompositeWidget;
class UIH;

class ImageVelocityViewerWidget : public Image_BaseWidget {
    Q_OBJECT
public:
    explicit ImageVelocityViewerWidget(std::shared_ptr<Project_Image> project);
    ~ImageVelocityViewerWidget() override;

    void mouse_click_world(double x, double y) override;

    std::shared_ptr<Image_Velocity_Manager> m_velocity;
    std::shared_ptr<PR_Image_ObjectManager_Base_VerticalSlice> m_inlineSlice;
    std::shared_ptr<PR_Image_ObjectManager_Base_VerticalSlice> m_crosslineSlice;
    std::shared_ptr<KeyClickUIH> m_mapKeys;
    std::shared_ptr<MouseClickUIH> m_mapClicker;
    std::shared_ptr<MouseMoveUIH> m_inlineMover;
    std::shared_ptr<MouseMoveUIH> m_crosslineMover;
    // The depth slice last drawn (−1 before the first).
    int m_sliceIndex = -1;

    ComboStringList* m_comboVelocity = nullptr;
    ComboStringList* m_comboAttribute = nullptr;
    QLineEdit* m_leDepth = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    QLineEdit* m_leInline = nullptr;
    QLineEdit* m_leCrossline = nullptr;
    Painter_CompositeWidget* m_inlinePlot = nullptr;
    Painter_CompositeWidget* m_crosslinePlot = nullptr;

public slots:
    void ipc_mouseMove_XY(double x, double y);
    void reload_inline();
    void reload_crossline();
    void handle_attribute();
    void handle_reload_attribute();
    void handle_map_key_click(UIH* sender);
    void handle_map_mouse_click(UIH* sender);
    void reload_map();
    void handle_reload_velocity();
    void handle_velocity_field();
    void handle_inline_mouse_move(UIH* sender);
    void handle_crossline_mouse_move(UIH* sender);
    void handle_volume_changed(const QString& kind, const QString& name);

private:
    // The chosen volume opened again, its depth slice and sections drawn anew from it.
    void follow_velocity();
    QWidget* createLeft();
    QWidget* createMiddle();
    void reloadSection(bool inlineSection);
};

} // namespace Velmora
