#pragma once

// The frequency-velocity dispersion sub-window: the active shot's dispersion image, its picks,
// optionally the curve of a stored inversion result at the shot; dispersion curves are picked
// with keys and drawn lines into the active pick list, the cursor position is published to the
// other windows (message 7) and the arrow keys step the active shot.

#include <QSplitter>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Array2D;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class SWI_Math;
class SWI_Model;
class SWI_PickMode_PR;
class SWI_Picks_PR;
class UIH;

class SWI_MDI_DC_FV_Widget : public QSplitter {
    Q_OBJECT
public:
    SWI_MDI_DC_FV_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                         std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_DC_FV_Widget() override;

    // True when the key was an arrow key and stepped the active shot.
    bool common_key(const std::shared_ptr<KeyClickUIH>& key);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    ComboStringList* m_solutions = nullptr;
    QCheckBox* m_overlay = nullptr;
    QLineEdit* m_minFrequency = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    std::shared_ptr<SWI_Math> m_workspace;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<PR_Array2D> m_image;
    int32_t m_pickMode = 0;
    std::shared_ptr<SWI_PickMode_PR> m_modeLabel;
    std::shared_ptr<SWI_Picks_PR> m_picks;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<PolyLineUIH> m_lineUIH;
    std::shared_ptr<PolyLineUIH> m_keyLineUIH;

public slots:
    void reload_solutions();
    void handle_message();
    void reload_plot();
    void handlePolyLine_Left_FV(UIH* sender);
    void handlePolyLine_Key_FV(UIH* sender);
    void handleMouseClick_FV(UIH* sender);
    void handleMouseMove_FV(UIH* sender);
    void handleKeyClick_FV(UIH* sender);

private:
    bool hasImage() const;
    // The frequency sample nearest x, clamped to the image; sets the workspace's pick cursor.
    double snapFrequency(double x);
};

} // namespace Velmora
