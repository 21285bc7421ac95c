#pragma once

// Up to four older-generation stacks of one merge side by side: four panels, each a stack and a
// version at the node nearest to the clicked map position; the selected panel's fold map,
// inline and crossline sections and history are shown, every section passes through the
// window's stream, and a new stack can be requested from a velocity analysis. No window of the
// suite opens it: its host gives it the merge.

#include "Stack/StackSectionsWindow.h"

#include <memory>
#include <vector>

namespace Velmora {

class SMW_Stack;

class StackManagerWidget : public StackSectionsWindow {
    Q_OBJECT
public:
    explicit StackManagerWidget(std::shared_ptr<Program_Merge> merge);
    ~StackManagerWidget() override;

    void populateHistory();
    // Up and down arrows move the selection between panels; true when it moved.
    bool checkUpDownKey(int key);
    void loadGathers();

    std::vector<std::shared_ptr<SMW_Stack>> m_panels;
    int32_t m_selected = 0;
    double m_mapX = 0;
    double m_mapY = 0;

public slots:
    void handleScreenCap();
    void handleRadio(int index);
    void handleChanged(int index);
    void handleStreamEditor() override;
    void handleReloadMap();
    void handleNewStack();
    void handleReloadStacks();
    void handleReloadMainIC();
    // Up and down step the selected panel; moves, drags and polygons have no effect (the base's).
    void handleInlineUIH_KeyClick(UIH* sender) override;
    void handleCrosslineUIH_KeyClick(UIH* sender) override;
    void handleMapUIH_MouseClick(UIH* sender) override;

private:
    QWidget* createLeftWidget();
    QWidget* createMainWidget();
    QWidget* createMapOptionsWidget();
    QWidget* createRightWidget();
};

} // namespace Velmora
