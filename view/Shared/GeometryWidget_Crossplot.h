#pragma once

// Plots one shot/station column of a refraction model against another, each shot or station a
// point coloured by a third column; with "Easting" and "Northing" as the axes it is a map that
// zooms and tracks the cursor together with the other map plots. Nothing is drawn until the user
// asks for it.

#include <QSplitter>

class QLineEdit;

namespace Velmora {

class BoxLayoutWidget;
class ModelGeometry_ColumnWidget;
class Painter_CompositeWidget;

class GeometryWidget_Crossplot : public QSplitter {
    Q_OBJECT
public:
    GeometryWidget_Crossplot();

    BoxLayoutWidget* createLeftWidget();
    Painter_CompositeWidget* createMiddleWidget();

    ModelGeometry_ColumnWidget* m_columns = nullptr;
    QLineEdit* m_symbolSize = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;

public slots:
    void loadPlot();
};

} // namespace Velmora
