#pragma once

// A rotated node grid laid over the live shots and stations of a merge: the user sets its angle
// and node spacing, or drags a line on the map for the angle, and sees the smallest rectangle in
// the grid direction that covers every point with a margin of one spacing, and its node counts.
// The grid is shown only: nothing is stored and no job starts. Nothing in the suite opens it.

#include <QSplitter>

#include <memory>

class QLineEdit;

namespace Velmora {

class LineDragUIH;
class PR_GridExtents;
class PR_Table;
class Painter_CompositeWidget;
class Program_Merge;
class Table;
class UIH;

class DefineGridWidget : public QSplitter {
    Q_OBJECT
public:
    explicit DefineGridWidget(std::shared_ptr<Program_Merge> merge);
    ~DefineGridWidget() override;

    QWidget* createLeftWidgets();
    QWidget* createMiddleWidgets();
    // Binning is left to whoever wires the window up: true, and nothing else.
    bool performBin() { return true; }

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_shots;
    std::shared_ptr<Table> m_stations;
    QLineEdit* m_angleEdit = nullptr;
    QLineEdit* m_spacingEdit = nullptr;
    QLineEdit* m_inlineCount = nullptr;
    QLineEdit* m_crosslineCount = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    std::shared_ptr<PR_Table> m_shotsPR;
    std::shared_ptr<PR_Table> m_stationsPR;
    std::shared_ptr<PR_GridExtents> m_gridPR;

public slots:
    void reloadPlot();
    void handleLineDrag(UIH* sender);
};

} // namespace Velmora
