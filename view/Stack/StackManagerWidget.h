#pragma once

// Up to four older-generation stacks of one merge side by side: four panels, each a stack and a
// version at the node nearest to the clicked map position; the selected panel's fold map,
// inline and crossline sections and history are shown, every section passes through the
// window's stream, and a new stack can be requested from a velocity analysis. No window of the
// suite opens it: its host gives it the merge.

#include <QSplitter>

#include <memory>
#include <vector>

class QListWidget;
class QTabWidget;

namespace Velmora {

class KeyClickUIH;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_GatherSpider;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class SMW_Stack;
class ScreenCapper;
class StreamEditorWidget;
class UIH;

class StackManagerWidget : public QSplitter {
    Q_OBJECT
public:
    explicit StackManagerWidget(std::shared_ptr<Program_Merge> merge);
    ~StackManagerWidget() override;

    void populateHistory();
    // Up and down arrows move the selection between panels; true when it moved.
    bool checkUpDownKey(int key);
    void loadGathers();

    std::shared_ptr<Program_Merge> m_merge;
    QTabWidget* m_leftTabs = nullptr;
    QTabWidget* m_rightTabs = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    std::vector<std::shared_ptr<SMW_Stack>> m_panels;
    int32_t m_selected = 0;
    QListWidget* m_history = nullptr;
    double m_mapX = 0;
    double m_mapY = 0;
    Painter_CompositeWidget* m_map = nullptr;
    std::shared_ptr<MouseMoveUIH> m_mapMove;
    std::shared_ptr<MouseClickUIH> m_mapClick;
    std::shared_ptr<LineDragUIH> m_mapLine;
    std::shared_ptr<PolyLineUIH> m_mapPolygon;
    Painter_CompositeWidget* m_inlinePlot = nullptr;
    Painter_CompositeWidget* m_crosslinePlot = nullptr;
    std::shared_ptr<MouseMoveUIH> m_inlineMove;
    std::shared_ptr<KeyClickUIH> m_inlineKey;
    std::shared_ptr<MouseMoveUIH> m_crosslineMove;
    std::shared_ptr<KeyClickUIH> m_crosslineKey;
    std::shared_ptr<PR_GatherSpider> m_inlineSpider;
    std::shared_ptr<PR_GatherSpider> m_crosslineSpider;
    std::shared_ptr<ScreenCapper> m_screenCapper;

public slots:
    void handleScreenCap();
    void handleJustPaintedIC(Painter_CompositeWidget* sender);
    void handleRadio(int index);
    void handleChanged(int index);
    void handleStreamEditor();
    void handleReloadMap();
    void handleNewStack();
    void handleReloadStacks();
    void handleReloadMainIC();
    void handleInlineUIH_MouseMove(UIH* sender);
    void handleCrosslineUIH_MouseMove(UIH* sender);
    void handleInlineUIH_KeyClick(UIH* sender);
    void handleCrosslineUIH_KeyClick(UIH* sender);
    void handleMapUIH_MouseMove(UIH* sender);
    void handleMapUIH_MouseClick(UIH* sender);
    void handleMapUIH_LineDrag(UIH* sender);
    void handleMapUIH_Polygon(UIH* sender);

private:
    QWidget* createLeftWidget();
    QWidget* createMainWidget();
    QWidget* createMapOptionsWidget();
    QWidget* createRightWidget();
};

} // namespace Velmora
