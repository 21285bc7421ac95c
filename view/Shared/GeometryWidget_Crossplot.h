#pragma once

// Plots one shot/station column against another. For now the window its hosts put in a tab and
// its (empty) plot slot.

#include <QWidget>

namespace Velmora {

class GeometryWidget_Crossplot : public QWidget {
    Q_OBJECT
public:
    GeometryWidget_Crossplot();

public slots:
    void loadPlot();
};

} // namespace Velmora
