#pragma once

// The "Input seismic" sub-window: the processed active gather as wiggles, on which the active
// shot's taper zone is dragged with the mouse (keys 1 to 4 choose which of its four numbers),
// a button that deletes every taper zone of the project, and a linear Radon panel of the gather.

#include <QTabWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Velmora {

class GatherDisplayWidget;
class KeyClickUIH;
class LineDragUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Wiggles;
class Painter_CompositeWidget;
class Program_Merge;
class Radon_Linear;
class SWI_Model;
class SWI_VelocityGuide_PR;
class UIH;

class SWI_MDI_RawGatherWidget : public QTabWidget {
    Q_OBJECT
public:
    SWI_MDI_RawGatherWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_MDI_RawGatherWidget() override;

    QWidget* create_radon_widgets();

    QRadioButton* m_fastVelocityMode = nullptr;
    QRadioButton* m_fastInterceptMode = nullptr;
    QRadioButton* m_slowVelocityMode = nullptr;
    QRadioButton* m_slowInterceptMode = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    Painter_CompositeWidget* m_seismicPlot = nullptr;
    GatherDisplayWidget* m_displayOptions = nullptr;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    std::shared_ptr<Radon_Linear> m_radon;
    QCheckBox* m_bands = nullptr;
    std::shared_ptr<SWI_VelocityGuide_PR> m_velocityGuide;
    Painter_CompositeWidget* m_radonPlot = nullptr;
    QLineEdit* m_minVelocity = nullptr;
    QLineEdit* m_maxVelocity = nullptr;
    QLineEdit* m_minTau = nullptr;
    QLineEdit* m_maxTau = nullptr;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    std::shared_ptr<MouseMoveUIH> m_moveUIH;

public slots:
    void nuke_all_taper();
    void compute_radon();
    void handle_active_gather_modified();
    void handle_message();
    void reload_seismic_uih();
    void handleKeySeismicClick(UIH* sender);
    void handleSeismicClick(UIH* sender);
    void handleSeismicMove(UIH* sender);
    void handleSeismicLineDrag(UIH* sender);
};

} // namespace Velmora
