#pragma once

// The pick quality-control window of the delay-time workbench: picks of one shot or station
// against the model's predicted times. For now the workbench's hooks only.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Model_DT;
class Program_Merge;

class DTPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    DTPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reload_current_object();
    void reloadPlot();
};

} // namespace Velmora
