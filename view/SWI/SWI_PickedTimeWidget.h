#pragma once

// The embeddable picked-velocity map: the phase velocity picked at one frequency for one mode
// over the survey area, once a host has given a workspace (set_swi_math). The host installs the
// map's handlers, reads the two mouse-action buttons and gives the profile line.

#include <QSplitter>

#include <memory>

class QRadioButton;

namespace Velmora {

class ComboStringList;
class Line;
class Painter_CompositeWidget;
class Program_Merge;
class SWI_Math;
class SWI_Model;

class SWI_PickedTimeWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_PickedTimeWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_PickedTimeWidget() override;

    // Ignored while constructing; fills the frequency list from the workspace.
    void set_swi_math(std::shared_ptr<SWI_Math> workspace);

    bool m_constructing = false;
    ComboStringList* m_frequencies = nullptr;
    ComboStringList* m_modes = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    std::shared_ptr<Line> m_line;
    QRadioButton* m_selectLocation = nullptr;
    QRadioButton* m_drawLine = nullptr;

public slots:
    void prior_freq();
    void next_freq();
    void reload_overlay();
    void reload_plot();
};

} // namespace Velmora
