#pragma once

// A panel that lays another merge's shots and stations under a map: the user picks a data root
// and a merge, the merge's "geometry.db" is read off the interface thread (a busy database may
// keep the read waiting for minutes), and prepPainter adds the two tables as point layers. Only
// the latest choice's tables are kept; selectionChanged() tells the owner to redraw.

#include "Shared/GridLayoutGroupBox.h"

#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class Painter_CompositeWidget;
class Table;

class RefractionProject_BasemapDisplay : public GridLayoutGroupBox {
    Q_OBJECT
public:
    RefractionProject_BasemapDisplay();
    ~RefractionProject_BasemapDisplay() override;

    // Adds the shot and the station layer to the plot's base at level 0, when "Display geometry"
    // is ticked and the tables are held; earlier layers stay (removing them is the owner's part).
    void prepPainter(Painter_CompositeWidget* plot);

    int m_row = 1;
    std::string m_mergeName;
    std::string m_mergePath;
    ComboStringList* m_comboPath = nullptr;
    ComboStringList* m_comboMerge = nullptr;
    QCheckBox* m_display = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    QLineEdit* m_pointSize = nullptr;
    std::shared_ptr<Table> m_tableShot;
    std::shared_ptr<Table> m_tableStation;

    // Whether a read of the geometry database is still out.
    bool loading() const { return m_pendingRead != 0; }

signals:
    void selectionChanged();

public slots:
    void handleOptions();
    void reloadProjects();
    void handleProjectList();

private:
    void takeTables(int read, std::shared_ptr<Table> shot, std::shared_ptr<Table> station);

    // The number of the latest read handed to the worker (0: none out); results of older reads
    // are dropped.
    int m_lastRead = 0;
    int m_pendingRead = 0;
};

} // namespace Velmora
