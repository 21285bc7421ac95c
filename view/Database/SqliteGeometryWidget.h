#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QTabWidget;

namespace Velmora {

class Painter_CompositeWidget;
class SimpleTableWidget;
class Table;

// A read-only view of a project folder's "ShotTable" and "StationTable" table folders with a map
// of both. setPath only remembers the folder; nothing is read until "Reload all data".
class SqliteGeometryWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SqliteGeometryWidget();
    ~SqliteGeometryWidget() override;

    void setPath(const std::string& folder);

    std::string m_path;
    std::shared_ptr<Table> m_shots;
    std::shared_ptr<Table> m_stations;
    SimpleTableWidget* m_shotView = nullptr;
    SimpleTableWidget* m_stationView = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    QTabWidget* m_tabs = nullptr;

public slots:
    void reloadAll();

private:
    void showEmpty();
};

} // namespace Velmora
