#pragma once

// The delay-time model along three profile lines at once. For now the workbench's hook only.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Model_DT;
class Program_Merge;

class DelayTimeMultiProfileWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeMultiProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reload_all();
};

} // namespace Velmora
