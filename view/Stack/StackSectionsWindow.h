#pragma once

// The frame the two older-stack windows share: the merge, the window's stream editor, the fold
// map with its four handlers, the inline and crossline section plots with a move and a key
// handler each, the two map spiders of the shown sections, the history list and the capper.
// The handlers are made once and connected to the slots below.

#include <QSplitter>

#include <memory>
#include <string>

class QListWidget;
class QTabWidget;

namespace Velmora {

class Gather;
class KeyClickUIH;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_GatherSpider;
class PR_Wiggles;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class ScreenCapper;
class Stack_Old;
class StreamEditorWidget;
class UIH;

class StackSectionsWindow : public QSplitter {
    Q_OBJECT
public:
    explicit StackSectionsWindow(std::shared_ptr<Program_Merge> merge);
    ~StackSectionsWindow() override;

    std::shared_ptr<Program_Merge> m_merge;
    QTabWidget* m_leftTabs = nullptr;
    QTabWidget* m_rightTabs = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    QListWidget* m_history = nullptr;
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
    // A repaint of either section repaints the map, whose spiders follow them.
    void handleJustPaintedIC(Painter_CompositeWidget* sender);
    // The handlers' and the editor's slots; here they do nothing, each window overrides those it
    // acts on (a slot is still reached while the window is being taken down, so none is pure).
    virtual void handleStreamEditor();
    virtual void handleInlineUIH_MouseMove(UIH* sender);
    virtual void handleCrosslineUIH_MouseMove(UIH* sender);
    virtual void handleInlineUIH_KeyClick(UIH* sender);
    virtual void handleCrosslineUIH_KeyClick(UIH* sender);
    virtual void handleMapUIH_MouseMove(UIH* sender);
    virtual void handleMapUIH_MouseClick(UIH* sender);
    virtual void handleMapUIH_LineDrag(UIH* sender);
    virtual void handleMapUIH_Polygon(UIH* sender);

protected:
    // The window's stream editor on the merge's "Streams/<fileName>", its changes to
    // handleStreamEditor().
    StreamEditorWidget* createStreamEditor(const std::string& fileName);
    // The map's four handlers (the map plot itself is each window's to place).
    void createMapHandlers();
    // The tab "Inline/crossline": both section plots in a vertical splitter, their handlers and
    // the spiders (inline red, crossline blue).
    QTabWidget* createSectionTabs();
    // Both sections of the shown stack under one title (the crossline only when there is one),
    // the spiders on them and the map repainted.
    void showSections(const QString& title, const std::shared_ptr<PR_Wiggles>& inlineWiggles,
                      const std::shared_ptr<PR_Wiggles>& crosslineWiggles, const std::shared_ptr<Gather>& inlineSection,
                      const std::shared_ptr<Gather>& crosslineSection);
    // The fold map of the stack with the spiders and the map's handlers.
    void showMap(const std::shared_ptr<Stack_Old>& stack);
};

} // namespace Velmora
