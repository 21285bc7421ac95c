#pragma once

// Stacked plots of model-database values along a line segment across the survey: each plot holds
// several curves, each set by one row of controls (on/off, model type "DT" or "VNS", a model of
// the merge, a column of its geometry database, a colour, shot and station rows). The segment
// comes through iam_lineSegment. Reading a model's columns and tables is still open, so the
// column lists stay empty and the recomputed curves stay invalid: the plots show their grid.
// Nothing in the suite creates the panel.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class Line;
class MouseMoveUIH;
class PR_SimpleCurve;
class Painter_CompositeWidget;
class Program_Merge;
class ScreenCapper;
class Table;
class UIH;

class RefractionProfileWidgets : public BoxLayoutWidget {
    Q_OBJECT
public:
    RefractionProfileWidgets(std::shared_ptr<Program_Merge> merge, int plotCount, int curvesPerPlot);
    ~RefractionProfileWidgets() override;

    // Row r's curve: invalid until computed again.
    void populateCurve(int row);
    // Samples the column of the live rows of both tables (the second first) along the segment;
    // the curve stays invalid without a segment or with fewer than 30 points.
    void populateCurve(std::shared_ptr<PR_SimpleCurve> curve, std::shared_ptr<Table> first,
                       std::shared_ptr<Table> second, const std::string& column);
    std::string getGeometryDatabase(int row);
    void reloadListOfColumns(int row);
    void reloadListOfModels(int row);

    std::shared_ptr<Program_Merge> m_merge;
    int m_plotCount = 0;
    int m_curvesPerPlot = 0;
    int m_sampleCount = 200;
    std::shared_ptr<Line> m_segment;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::vector<QCheckBox*> m_on;
    std::vector<ComboStringList*> m_types;
    std::vector<ComboStringList*> m_models;
    std::vector<ComboStringList*> m_columns;
    std::vector<ColorPicker*> m_colours;
    std::vector<QCheckBox*> m_shots;
    std::vector<QCheckBox*> m_stations;
    std::vector<std::shared_ptr<PR_SimpleCurve>> m_curves;
    QCheckBox* m_autoReload = nullptr;
    std::shared_ptr<MouseMoveUIH> m_mouseMoveUIH;
    std::shared_ptr<ScreenCapper> m_screenCapper;

public slots:
    void handleUIH_MouseMove(UIH* sender);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
    void handleReloadAllProfiles();
    void handleReloadAllPlots();
    void handleOn();
    void handleType();
    void handleModel();
    void handleColumn();
    void handleColor();
    void handleShot();
    void handleStation();

private:
    // The row whose control in the vector sent the signal; -1 for none.
    template <class Control> int rowOf(const std::vector<Control*>& controls) const;
    void redraw(int row);
};

} // namespace Velmora
