#pragma once

// Two map viewers that show one item of a gravity project: one grid of a binned data set, or one
// imported survey file as coloured points. The project is named under the current data root and
// is never created by a viewer: a missing project leaves the plot empty.

#include "Project/DataViewerMapWidget_Base.h"

#include <memory>
#include <string>

namespace Velmora {

class GravityGrid;
class GravityProject;
class GravityProject_BinnedData;
class PR_GravityGrid;
class PR_Table;
class Table;

class DataViewerMapWidget_GravityGrid : public DataViewerMapWidget_Base {
    Q_OBJECT
public:
    DataViewerMapWidget_GravityGrid(const std::string& project, const std::string& binnedData,
                                    const std::string& gridName);

    void handleMouseMoveSharedSS_XY(void* sender, double x, double y) override;
    void handleLeftClickSharedSS_XY(void* sender, double x, double y) override;

    std::string m_gridName;
    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<GravityProject_BinnedData> m_binnedData;
    std::shared_ptr<GravityGrid> m_grid;
    std::shared_ptr<PR_GravityGrid> m_gridRenderable;
};

class DataViewerMapWidget_RawGravityItem : public DataViewerMapWidget_Base {
    Q_OBJECT
public:
    DataViewerMapWidget_RawGravityItem(const std::string& project, const std::string& fileName);

    void handleMouseMoveSharedSS_XY(void* sender, double x, double y) override;
    void handleLeftClickSharedSS_XY(void* sender, double x, double y) override;

    std::string m_fileName;
    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<Table> m_table;
    std::shared_ptr<PR_Table> m_points;
};

// The project of that name under the current data root, or null when its folder does not exist
// (opening a gravity project would otherwise create it).
std::shared_ptr<GravityProject> gravityProject_ifExists(const std::string& name);

} // namespace Velmora
