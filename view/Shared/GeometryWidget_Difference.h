#pragma once

// Maps the difference between a column of one model and a column of another (or the same) model
// at the same places: each shot or station of the first model takes the value of the nearest
// shot or station of the second (sum of coordinate differences below "Max point distance") and
// shows first minus second at its own position. Nothing is computed until the user asks.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace Velmora {

class BoxLayoutWidget;
class ModelGeometry_ColumnWidget;
class Painter_ColorHistogram_BoxWidget;
class Painter_CompositeWidget;
class Table;

class GeometryWidget_Difference : public QSplitter {
    Q_OBJECT
public:
    explicit GeometryWidget_Difference(const std::string& title);

    BoxLayoutWidget* createLeftWidget();
    Painter_CompositeWidget* createMiddleWidget();

    std::string m_title;
    ModelGeometry_ColumnWidget* m_first = nullptr;
    ModelGeometry_ColumnWidget* m_second = nullptr;
    QLineEdit* m_symbolSize = nullptr;
    QLineEdit* m_maxDistance = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    Painter_ColorHistogram_BoxWidget* m_histogram = nullptr;
    // The "DiffTable"s of the last reload, one per first-model table that gave rows.
    std::vector<std::shared_ptr<Table>> m_diffTables;

public slots:
    void loadPlot();
};

} // namespace Velmora
