#pragma once

// The profile window of the VNS workbench: the model's sections along the shared profile line.
// For now the workbench's hooks only: the reloads and the line hand-over its map window calls.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Line;
class Program_Merge;
class TomoVNS;

class VNSProfileWidget : public QSplitter {
    Q_OBJECT
public:
    VNSProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model,
                     const std::string& modelName);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_model;
    std::string m_modelName;
    // The line handed over last (null before any).
    std::shared_ptr<Line> m_line;
    // The calls made so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reloadCombo();
    void reload();
    void iam_lineSegment(bool fromOtherProcess, std::shared_ptr<Line> line);
};

} // namespace Velmora
