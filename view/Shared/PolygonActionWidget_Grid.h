#pragma once

#include <QObject>

#include <memory>

namespace Velmora {

class ComboStringList;
class DataStore;
class GridLayoutGroupBox;
class GridLayoutWidget;

// The polygon actions for shots, stations and CDPs as three grid rows; prepTree writes the
// chosen indexes (0 do not apply, 1 require inside, 2 require outside) as job keys.
class PolygonActionWidget_Grid : public QObject {
    Q_OBJECT
public:
    PolygonActionWidget_Grid(GridLayoutWidget* grid, int row);
    PolygonActionWidget_Grid(GridLayoutGroupBox* grid, int row);

    void setEnable(bool on);
    void prepTree(std::shared_ptr<DataStore> store);

    ComboStringList* m_shot = nullptr;
    ComboStringList* m_station = nullptr;
    ComboStringList* m_cdp = nullptr;
    int m_nextRow = 0;

signals:
    void changed();

public slots:
    void handleCombo();

private:
    template <class Grid> void build(Grid* grid, int row);
};

} // namespace Velmora
