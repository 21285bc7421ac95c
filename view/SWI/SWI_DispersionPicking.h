#pragma once

// What the frequency-velocity and frequency-wavenumber sub-windows share: the inputs they were
// opened with, the left panel's solution controls, the dispersion plot, the pick mode with its
// label, the picks renderable and the five handlers, and the order in which the picking layers
// and the handlers go onto the plot. Each window connects the handlers to its own slots.

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QObject;

namespace Velmora {

class BoxLayoutWidget;
class ComboStringList;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class SWI_Math;
class SWI_Model;
class SWI_PickModeBand;
class SWI_PickMode_PR;
class SWI_Picks_PR;

class SWI_DispersionPicking {
public:
    // True when the key was an arrow key and stepped the active shot.
    bool common_key(const std::shared_ptr<KeyClickUIH>& key);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    Painter_CompositeWidget* m_plot = nullptr;
    ComboStringList* m_solutions = nullptr;
    QCheckBox* m_overlay = nullptr;
    QLineEdit* m_minFrequency = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    int32_t m_pickMode = 0;
    std::shared_ptr<SWI_PickMode_PR> m_modeLabel;
    // Above the plot, so that the label covers no part of the image.
    SWI_PickModeBand* m_modeBand = nullptr;
    std::shared_ptr<SWI_Picks_PR> m_picks;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<PolyLineUIH> m_lineUIH;
    std::shared_ptr<PolyLineUIH> m_keyLineUIH;

protected:
    SWI_DispersionPicking(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                          std::shared_ptr<SWI_Math> workspace);
    ~SWI_DispersionPicking();

    // The left panel, whose controls drive the window's reload_plot(), apply_band() and reload_solutions(),
    // the plot, the picks renderable and the handlers; the panel is the window's to lay out.
    BoxLayoutWidget* createPicking(QObject* window);
    // The mode label (made on first use) in its band above the plot, and the active pick list
    // over the image at that level.
    void addPickLayers(int picksLevel);
    // The frequency fields' band handed to the main window, which computes the image over it
    // (message 4); the fields show the values used.
    void applyBand();
    // The band of the image last computed, shown in the frequency fields when one is known.
    void showBand();
    // The stored solution's curve at the active shot when "Overlay MASW solution" is ticked and a
    // solution is listed; else none.
    std::vector<std::pair<double, double>> overlaidSolution();
    // The line handlers restarted and the handlers added (click, move, key, line, then the key
    // line when asked for), the scale method and the axis titles set, and the plot fitted.
    void finishPlot(bool withKeyLine, int scaleMethod, const QString& verticalTitle);
};

} // namespace Velmora
