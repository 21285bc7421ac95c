#pragma once

// One imported survey file of a gravity project as coloured points on a map. Nothing is listed
// or drawn until "Reload combo"; every redraw builds a new renderable from the table on disk.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

namespace Velmora {

class ComboStringList;
class GravityProject;
class Painter_CompositeWidget;

class GravityImportWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GravityImportWidget(std::shared_ptr<GravityProject> project);

    ComboStringList* m_combo = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<GravityProject> m_project;

public slots:
    void reloadCombo();
    void reloadPlot();
};

} // namespace Velmora
