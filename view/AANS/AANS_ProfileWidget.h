#pragma once

// The profile window of the AANS workbench: three stacked sections of chosen model attributes
// along the current profile line, with the first-arrival ray from the line's start to its end
// and, on request, the refractor elevations of a delay-time model. Mouse movement over a section
// moves the shared cursor of every window of the process. "Print details" writes a table of
// travel times against offset along the line's direction, worked out on a profile of its own so
// that the sections keep showing the current line.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class AANS_Model;
class AANS_Profile;
class ComboStringList;
class DelayTimeSelectionWidget;
class Line;
class MouseMoveUIH;
class Painter_CompositeWidget;
class Program_Merge;
class ScreenCapper;
class UIH;

class AANS_ProfileWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    AANS_ProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~AANS_ProfileWidget() override;

    std::shared_ptr<ScreenCapper> screenCapper();
    // The attribute names the combos offer: the model's arrays, then "Time" and "VelocityIncrease".
    std::vector<std::string> attributes();

    // The offsets of the travel-time table: 200 rows from 5000 in steps of 2.
    static constexpr int DetailRows = 200;
    static constexpr double DetailStart = 5000;
    static constexpr double DetailStep = 2;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_model;
    std::string m_modelName;
    std::shared_ptr<AANS_Profile> m_profile;
    // The travel-time table's own section.
    std::shared_ptr<AANS_Profile> m_detailProfile;
    std::shared_ptr<Line> m_line;
    DelayTimeSelectionWidget* m_dtSelection = nullptr;
    QCheckBox* m_printDetails = nullptr;
    std::vector<ComboStringList*> m_attributes;
    std::vector<QCheckBox*> m_logScale;
    std::vector<QCheckBox*> m_showLocations;
    std::vector<QCheckBox*> m_drawAboveSurface;
    std::vector<QCheckBox*> m_fixedScaling;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::shared_ptr<MouseMoveUIH> m_mouseMove;
    // The refractor curves drawn at the last reload.
    int m_refractorCurves = 0;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);
    void profileChanged();

public slots:
    void printDetails();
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
