#pragma once

// Maps the difference between a column of one model and a column of another at the same places.
// For now the window its hosts put in a tab: the title it keeps and its (empty) plot slot.

#include <QWidget>

#include <string>

namespace Velmora {

class GeometryWidget_Difference : public QWidget {
    Q_OBJECT
public:
    explicit GeometryWidget_Difference(const std::string& title);

    std::string m_title;

public slots:
    void loadPlot();
};

} // namespace Velmora
