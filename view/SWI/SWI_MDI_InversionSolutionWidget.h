#pragma once

// A stored inversion result of the project's "/inversions" folder: a map of one layer's velocity
// or thickness interpolated between the inverted shots (grids built once per load), optionally
// with sources and stations, and a depth section along a line dragged on the map. The map also
// selects the active shot (message 2) and the dragged line becomes the project's profile line
// (message 0), which every window showing it redraws; the whole result exports as CSV.

#include "SWI/SWI_MapSubWindow.h"

#include <memory>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class Line;
class Painter_CompositeWidget;
class SWI_Inversion_Results_Collection;
namespace SWI_WindowTools {
struct ResultLists;
}

class SWI_MDI_InversionSolutionWidget : public SWI_MapSubWindow {
    Q_OBJECT
public:
    SWI_MDI_InversionSolutionWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                    std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_InversionSolutionWidget() override;

    bool m_busy = false;
    ComboStringList* m_solutions = nullptr;
    ComboStringList* m_plotType = nullptr;
    ComboStringList* m_velocityLayer = nullptr;
    ComboStringList* m_thicknessLayer = nullptr;
    ComboStringList* m_mouseAction = nullptr;
    QCheckBox* m_showSources = nullptr;
    QCheckBox* m_showStations = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    Painter_CompositeWidget* m_profile = nullptr;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_collection;
    std::shared_ptr<Line> m_line;

public slots:
    void handleMapMove(UIH* sender) override;
    void handleMapLineDrag(UIH* sender) override;
    void handle_message();
    void load_uih();
    void handle_new_line();
    void reload_solutions();
    void load_inversion();
    void reload_plot();
    void export_to_csv();

private:
    SWI_WindowTools::ResultLists lists() const;
};

} // namespace Velmora
