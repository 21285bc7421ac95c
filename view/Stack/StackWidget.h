#pragma once

// Horizon picking on one older-generation stack of a merge: the fold map, an inline and a
// crossline section through the clicked node of one version (through the window's stream), every
// horizon drawn on both sections in its colour, and hot keys over a section that grow the active
// horizon from a seed or kill its picks around the node under the cursor. No window of the suite
// opens it: its host gives it the merge and the stack to open first.

#include "Stack/StackSectionsWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class Horizon_Old;
class HorizonHotKeyWidget;
class PR_Wiggles;

class StackWidget : public StackSectionsWindow {
    Q_OBJECT
public:
    StackWidget(std::shared_ptr<Program_Merge> merge, const std::string& stackName);
    ~StackWidget() override;

    // The hot key's action at node (ix, iy) and time; false when nothing was picked or killed
    // (no active horizon or stack, a node outside the grid, an action not handled here).
    bool handleKey(int ix, int iy, double time, int key);
    void prepareHorizonPicks(bool repaint);
    void setWorldLocation(double x, double y);

    bool m_loading = false;
    std::string m_stackName;
    std::string m_versionName;
    std::string m_activeHorizonName;
    std::shared_ptr<Stack_Old> m_stack;
    std::shared_ptr<Horizon_Old> m_activeHorizon;
    ComboStringList* m_comboStack = nullptr;
    ComboStringList* m_comboVersion = nullptr;
    std::shared_ptr<Gather> m_inline;
    std::shared_ptr<Gather> m_inlineProcessed;
    std::shared_ptr<Gather> m_crossline;
    std::shared_ptr<Gather> m_crosslineProcessed;
    std::shared_ptr<PR_Wiggles> m_inlineWiggles;
    std::shared_ptr<PR_Wiggles> m_crosslineWiggles;
    QTabWidget* m_middleTabs = nullptr;
    ComboStringList* m_comboHorizon = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    QComboBox* m_comboPickEvent = nullptr;
    bool m_suppress = false;
    double m_clickX = 0;
    double m_clickY = 0;
    QCheckBox* m_showShots = nullptr;
    QCheckBox* m_showStations = nullptr;
    HorizonHotKeyWidget* m_hotKeys = nullptr;
    QLineEdit* m_smallRadius = nullptr;
    QLineEdit* m_mediumRadius = nullptr;
    QLineEdit* m_largeRadius = nullptr;
    QLineEdit* m_maxShift = nullptr;
    QLineEdit* m_correlationWindow = nullptr;
    QLineEdit* m_minCorrelation = nullptr;
    double m_nodeX = 0;
    double m_nodeY = 0;
    int32_t m_ix = 0;
    int32_t m_iy = 0;

public slots:
    void loadGathers();
    void handleAddHorizon();
    void handleColorPicker();
    void handlePickEvent(int index);
    void handleActiveHorizon();
    void handleScreenCap();
    void processInputGathers();
    void handleReloadComboStack();
    void handleReloadComboVersion();
    void handleComboStack();
    void handleComboVersion();
    void handleReloadMainIC();
    void handleStreamEditor() override;
    void handleReloadMap();
    // Left and right step the section, hot keys pick or kill; moves, drags and polygons have no
    // effect (the base's).
    void handleInlineUIH_KeyClick(UIH* sender) override;
    void handleCrosslineUIH_KeyClick(UIH* sender) override;
    void handleMapUIH_MouseClick(UIH* sender) override;

private:
    QWidget* createLeftWidget();
    QWidget* createMainWidget();
    QWidget* createMapOptionsWidget();
    QWidget* createMiddleWidget();
    QWidget* createRightWidget();
    void dropSections();
};

} // namespace Velmora
