#pragma once

// The "Seismic, frequency and phase velocity applied" sub-window: while the cursor moves over a
// dispersion plot, the processed gather reduced to the frequency under the cursor and corrected
// for the linear moveout of the phase velocity there, so that a right pick lines up flat.

#include <QTabWidget>

#include <memory>

namespace Velmora {

class GatherDisplayWidget;
class PR_Wiggles;
class Painter_CompositeWidget;
class Program_Merge;
class SWI_Math;
class SWI_Model;

class SWI_MDI_Gather_FV_Widget : public QTabWidget {
    Q_OBJECT
public:
    SWI_MDI_Gather_FV_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                             std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_Gather_FV_Widget() override;

    void handle_active_gather_modified();

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    Painter_CompositeWidget* m_plot = nullptr;
    GatherDisplayWidget* m_displayOptions = nullptr;
    std::shared_ptr<PR_Wiggles> m_wiggles;

public slots:
    void handle_message();

private:
    void showFrequency();
};

} // namespace Velmora
