#pragma once

// What the profile windows of the VNS and AANS workbenches share: the stacked section panels with
// their attribute rows, the delay-time model whose refractor elevations can be drawn along the
// line, the screen capture buttons, and the shared cursor (mouse movement over a section moves it
// in every window of the process; its moves elsewhere are tracked in every panel). Each window
// builds its own panels and sections from its own model.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QSplitter;

namespace Velmora {

class ComboStringList;
class DelayTimeSelectionWidget;
class Line;
class MouseMoveUIH;
class Painter_CompositeWidget;
class PR_SimpleCurve;
class Program_Merge;
class ScreenCapper;
class UIH;

class TomoProfileWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    ~TomoProfileWidget() override;

    std::shared_ptr<ScreenCapper> screenCapper();

    std::shared_ptr<Program_Merge> m_merge;
    std::string m_modelName;
    std::shared_ptr<Line> m_line;
    DelayTimeSelectionWidget* m_dtSelection = nullptr;
    std::vector<ComboStringList*> m_attributes;
    std::vector<QCheckBox*> m_logScale;
    std::vector<QCheckBox*> m_showLocations;
    std::vector<QCheckBox*> m_fixedScaling;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::shared_ptr<MouseMoveUIH> m_mouseMove;
    // The refractor curves drawn at the last reload.
    int m_refractorCurves = 0;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    virtual void reload() = 0;
    void ipc_mouseMove_profile(double offset, double depth);
    void handleUIH_MouseMove(UIH* sender);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);

protected:
    TomoProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);

    // False while the window has no model: the slots stay idle.
    virtual bool hasModel() const = 0;

    // The mouse handler of the sections, its moves announced.
    void createMouseMove();
    // The delay-time model choice in the top row; a change reloads.
    void addDelayTimeSelection(BoxLayoutWidget* top);
    // The two capture buttons in the top row; the pictures go to the merge's "ScreenCaps".
    void addScreenCapture(BoxLayoutWidget* top, const std::string& imageName);
    // A panel's attribute row: label, combo of the names (a change reloads) and its "Reload"
    // button; the combo joins m_attributes. The window adds its check boxes to the row.
    BoxLayoutWidget* addAttributeRow(BoxLayoutWidget* panel, std::vector<std::string>& names);
    // A panel's section plot below its attribute row; the panel joins the splitter (the first
    // panel stretches most).
    Painter_CompositeWidget* addSectionPlot(QSplitter* splitter, BoxLayoutWidget* panel);
    // Every section emptied for a reload, its mouse handlers too.
    void clearSections();
    // The refractor elevations of the chosen delay-time model along the line (none unchecked).
    std::vector<std::shared_ptr<PR_SimpleCurve>> refractorCurves();

private:
    std::shared_ptr<ScreenCapper> m_screenCapper;
};

} // namespace Velmora
