#pragma once

// The delay-time model as a vertical section along one profile line: a shot/station map on which
// the line is dragged, and a plot frame with header bands of shot/station columns above the
// section. A dragged line goes to every window of the merge through its ipc_line signal, and a
// line from any of them (this one included) is drawn here.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class DelayTimeProfile_HeaderWidget;
class Line;
class LineDragUIH;
class Model_DT;
class PR_DelayTimeProfile;
class PR_LineCollection;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class UIH;

class DelayTimeProfileWidget : public QSplitter {
    Q_OBJECT
public:
    DelayTimeProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model, int headerCount,
                           int headerHeight);
    ~DelayTimeProfileWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    RefractionMapWidget* m_map = nullptr;
    // The plot frame of the section (a Qt child of this window).
    Painter_CompositeWidget* m_plot = nullptr;
    QCheckBox* m_useGlobal = nullptr;
    std::vector<DelayTimeProfile_HeaderWidget*> m_headers;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    // What the section is drawn for; empty until the first line.
    std::shared_ptr<Line> m_line;
    // The last line received from outside the window.
    std::shared_ptr<Line> m_sharedLine;
    std::shared_ptr<PR_DelayTimeProfile> m_profilePR;
    std::shared_ptr<PR_LineCollection> m_mapLine;
    int m_headerCount = 0;
    int m_headerHeight = 0;
    // The model reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    void lineSegmentChanged(double x1, double y1, double x2, double y2);

public slots:
    void handleCheck();
    void refreshModel();
    void forceLayout();
    void handleLineUIH(UIH*);
    void handleLine(std::shared_ptr<Line> line);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
    void reloadMainPlot();
    void ipc_line(double x1, double y1, double x2, double y2);
    void handleLineSegmentChanged(double x1, double y1, double x2, double y2);

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget(int headerCount, int headerHeight);
};

} // namespace Velmora
