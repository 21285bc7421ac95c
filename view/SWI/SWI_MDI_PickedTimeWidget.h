#pragma once

// The "Picked phase velocities" sub-window: for one frequency of the current dispersion image
// and one mode, the survey area coloured by the phase velocity picked there, with the picked
// shots on top. A press on the map makes the nearest shot active (with Shift the nearest picked
// one) and sends message 2. It refills its frequencies on message 6 and redraws on message 3
// when "Automaticlly reload plot" is ticked. Every press of the main window's button opens one.

#include "SWI/SWI_MapSubWindow.h"

#include <memory>

class QCheckBox;
class QRadioButton;

namespace Velmora {

class ComboStringList;
class Line;
class Painter_CompositeWidget;

class SWI_MDI_PickedTimeWidget : public SWI_MapSubWindow {
    Q_OBJECT
public:
    SWI_MDI_PickedTimeWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                             std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_PickedTimeWidget() override;

    bool m_busy = false;
    ComboStringList* m_frequencies = nullptr;
    ComboStringList* m_modes = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    QCheckBox* m_autoReload = nullptr;
    // Drawn by reload_overlay() when set; nothing sets it.
    std::shared_ptr<Line> m_line;
    QRadioButton* m_selectLocation = nullptr;
    QRadioButton* m_drawLine = nullptr;

    // A press on the map selects the nearest shot (the base's slot); moves, keys and line drags
    // have no action on this map.
public slots:
    void reload_combo();
    void load_uih();
    void handle_message();
    void prior_freq();
    void next_freq();
    void reload_overlay();
    void reload_plot();
};

} // namespace Velmora
