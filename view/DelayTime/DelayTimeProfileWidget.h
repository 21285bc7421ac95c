#pragma once

// The delay-time model as a vertical section along one profile line: a map pane and a plot frame
// with header bands above the section. For now the plot frame and the workbench's hooks only.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Model_DT;
class Painter_CompositeWidget;
class Program_Merge;

class DelayTimeProfileWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model, int headerCount,
                           int headerHeight);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The plot frame of the section (a Qt child of this window).
    Painter_CompositeWidget* m_plot = nullptr;
    int m_headerCount = 0;
    int m_headerHeight = 0;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void refreshModel();
    void forceLayout();
};

} // namespace Velmora
