#pragma once

// The map of the delay-time workbench: the model's shot/station columns and grids over the
// merge's geometry. For now the workbench's hooks only: the reloads it calls after a model change.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Model_DT;
class Program_Merge;

class DelayTimeMapWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeMapWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reloadHistory();
    void reloadGrids();
    void reloadGeomCombo();
    void reloadPlot();
};

} // namespace Velmora
