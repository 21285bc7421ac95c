#pragma once

// The profile window of the VNS workbench: three stacked sections of chosen model attributes
// along the current profile line, with the first-arrival ray from the line's start to its end
// and, on request, the refractor elevations of a delay-time model. Mouse movement over a section
// moves the shared cursor of every window of the process. Nothing is drawn before the first line.
// Where a window of this program reads the model again or saves a work into it (ModelWork::
// modelRead), the window draws the object announced from then on, the one it held included, as
// every other window of the model does; as a tab of the workbench it is told so by the workbench.

#include "Shared/ModelWork.h"
#include "Shared/TomoProfileWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class Line;
class ModelOpenNotice;
class Program_Merge;
class TomoVNS;
class VNS_Profile_Base;

class VNSProfileWidget : public TomoProfileWidget {
    Q_OBJECT
public:
    VNSProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model,
                     const std::string& modelName);
    // Opens the model of that name itself; one another run holds once it has let go.
    VNSProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~VNSProfileWidget() override;

    // The attribute names the combos offer: the model's arrays, then "Time".
    std::vector<std::string> attributes();

    std::shared_ptr<TomoVNS> m_model;
    std::shared_ptr<VNS_Profile_Base> m_profile;
    QCheckBox* m_gridLines = nullptr;
    QCheckBox* m_newCode = nullptr;
    std::vector<QCheckBox*> m_showNodes;
    std::vector<QCheckBox*> m_showRayPaths;
    // The calls made so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reloadCombo();
    void reload() override;
    void ipc_line(double x1, double y1, double x2, double y2);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
    // An object of the model announced (another one, or the one held after a work): drawn.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

protected:
    bool hasModel() const override;

private:
    void createWidget();
    // The opening of the second constructor, run again while the model waits for another run.
    void openModel();
    ModelOpenNotice* m_openNotice = nullptr;
};

} // namespace Velmora
