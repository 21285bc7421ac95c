#pragma once

// What the map sub-windows of the surface-wave main window share: the merge, the project and the
// workspace they were opened with, and the four handlers of their map (click, key, line drag,
// cursor move), made once and connected to the slots below. A press selects the nearest shot as
// every map does; what a move, a drag or a key does is each window's own (nothing here).

#include <QSplitter>

#include <memory>

namespace Velmora {

class KeyClickUIH;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class Program_Merge;
class SWI_Math;
class SWI_Model;
class UIH;

class SWI_MapSubWindow : public QSplitter {
    Q_OBJECT
public:
    SWI_MapSubWindow(Qt::Orientation orientation, std::shared_ptr<Program_Merge> merge,
                     std::shared_ptr<SWI_Model> project, std::shared_ptr<SWI_Math> workspace);
    ~SWI_MapSubWindow() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;

public slots:
    // A left or middle press makes the nearest shot active (Shift: the nearest with picks), then
    // message 2.
    void handleMapClick(UIH* sender);
    virtual void handleMapMove(UIH* sender);
    virtual void handleMapLineDrag(UIH* sender);
    virtual void handleKeyMapClick(UIH* sender);
};

} // namespace Velmora
