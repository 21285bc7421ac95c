#pragma once

// The pick quality-control window of the VNS workbench: picks of one shot or station against the
// model's predicted times. For now the workbench's hooks only.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Program_Merge;
class TomoVNS;

class VNSPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_model;
    // The calls made so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reload_current_object();
};

} // namespace Velmora
