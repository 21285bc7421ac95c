#pragma once

// One grid of one binned data set of a gravity project as coloured cells on a map. Both combos
// stay empty until "Reload"; every redraw opens the grid from disk again.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

namespace Velmora {

class ComboStringList;
class GravityProject;
class Painter_CompositeWidget;

class GravityBinGridWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GravityBinGridWidget(std::shared_ptr<GravityProject> project);

    ComboStringList* m_comboBin = nullptr;
    ComboStringList* m_comboGrid = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<GravityProject> m_project;

public slots:
    void reloadComboBin();
    void reloadComboGrid();
    void reloadPlot();
};

} // namespace Velmora
