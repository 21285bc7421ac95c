#pragma once

// The delay-time model along three profile lines at once, one plot above the other (red, green,
// blue, matching the lines on the map). Each line, dragged here or announced by another window of
// the merge, goes to the plot chosen in the combo, which then moves on to the next plot.

#include <QColor>
#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class Line;
class LineDragUIH;
class Model_DT;
class PR_DelayTimeProfile;
class PR_LineCollection;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class UIH;

class DelayTimeMultiProfileWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeMultiProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);
    ~DelayTimeMultiProfileWidget() override;

    void load_plot(int index);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    static constexpr int PlotCount = 3;
    RefractionMapWidget* m_map = nullptr;
    ComboStringList* m_targetCombo = nullptr;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    std::vector<Painter_CompositeWidget*> m_plots;
    std::vector<QColor> m_colors;
    std::vector<std::shared_ptr<PR_DelayTimeProfile>> m_profiles;
    std::vector<std::shared_ptr<PR_LineCollection>> m_mapLines;
    std::vector<std::shared_ptr<Line>> m_lines;
    // The model reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    void reload_all();
    void handleLine(std::shared_ptr<Line> line);
    void ipc_line(double x1, double y1, double x2, double y2);
    void handleLineUIH(UIH*);

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget();
};

} // namespace Velmora
