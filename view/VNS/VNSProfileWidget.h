#pragma once

// The profile window of the VNS workbench: three stacked sections of chosen model attributes
// along the current profile line, with the first-arrival ray from the line's start to its end
// and, on request, the refractor elevations of a delay-time model. Mouse movement over a section
// moves the shared cursor of every window of the process. Nothing is drawn before the first line.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class DelayTimeSelectionWidget;
class Line;
class MouseMoveUIH;
class Painter_CompositeWidget;
class Program_Merge;
class ScreenCapper;
class TomoVNS;
class UIH;
class VNS_Profile_Base;

class VNSProfileWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    VNSProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model,
                     const std::string& modelName);
    // Opens the model of that name itself.
    VNSProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~VNSProfileWidget() override;

    std::shared_ptr<ScreenCapper> screenCapper();
    // The attribute names the combos offer: the model's arrays, then "Time".
    std::vector<std::string> attributes();

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_model;
    std::string m_modelName;
    std::shared_ptr<VNS_Profile_Base> m_profile;
    std::shared_ptr<Line> m_line;
    DelayTimeSelectionWidget* m_dtSelection = nullptr;
    QCheckBox* m_gridLines = nullptr;
    QCheckBox* m_newCode = nullptr;
    std::vector<ComboStringList*> m_attributes;
    std::vector<QCheckBox*> m_showNodes;
    std::vector<QCheckBox*> m_logScale;
    std::vector<QCheckBox*> m_showLocations;
    std::vector<QCheckBox*> m_fixedScaling;
    std::vector<QCheckBox*> m_showRayPaths;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::shared_ptr<MouseMoveUIH> m_mouseMove;
    // The refractor curves drawn at the last reload.
    int m_refractorCurves = 0;
    // The calls made so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    void reloadCombo();
    void reload();
    void ipc_mouseMove_profile(double offset, double depth);
    void ipc_line(double x1, double y1, double x2, double y2);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
    void handleUIH_MouseMove(UIH* sender);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);

private:
    void createWidget();

    std::shared_ptr<ScreenCapper> m_screenCapper;
};

} // namespace Velmora
