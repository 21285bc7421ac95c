#pragma once

// Three stacked plots of the project's line interpolations (keys 0, 1 and 2), each masked where
// the interpolation holds no data; reload() shows what they hold now.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <vector>

namespace Velmora {

class Painter_CompositeWidget;
class Program_Merge;
class SWI_Model;

class SWI_PickedTimeProfileWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SWI_PickedTimeProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_PickedTimeProfileWidget() override;

    bool m_constructing = false;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;

public slots:
    void reload();
};

} // namespace Velmora
