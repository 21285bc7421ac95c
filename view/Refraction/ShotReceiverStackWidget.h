#pragma once

// The shot/receiver stack picking window of a merge and its delay-time model. For now what its
// hosts connect to: the signals it sends and the re-layout they ask for.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Model_DT;
class Program_Merge;

class ShotReceiverStackWidget : public QWidget {
    Q_OBJECT
public:
    ShotReceiverStackWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The calls its hosts made so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    void modelUpdated();
    void shotSelected(qlonglong id);
    void stationSelected(qlonglong id);

public slots:
    void forceWidgetLayout();
};

} // namespace Velmora
