#pragma once

#include "Shared/GroupBoxLayoutWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

namespace Velmora {

class SimpleTableWidget;
class Table;

// A list of folders (data roots, scratch folders) shown with the size, free space and device of
// the file system that holds each, with an optional I/O test of every folder's disk. The list
// keeps the order of adding; a folder may appear more than once.
class MultiPathSelectionWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    MultiPathSelectionWidget(const QString& title, bool buttons, bool checkButton);

    std::vector<std::string> list_all();
    std::vector<std::string> list_selected();
    void list_insert(std::vector<std::string> list);

    // The disk probes, replaceable so that a test can give any disk size or a failure; empty
    // functions restore the file layer's own.
    using DiskUsageProbe = std::function<bool(const std::string& folder, int64_t& total, int64_t& free)>;
    using SpeedTestProbe = std::function<void(const std::string& folder, int64_t gigabytes, int64_t& creationMilli,
                                              int64_t& readMicro, int64_t& writeMicro)>;
    static void setProbes(DiskUsageProbe usage, SpeedTestProbe speed);

    std::vector<std::string> m_list;
    std::shared_ptr<Table> m_table;
    int m_colPath = -1;
    int m_colTotal = -1;
    int m_colFree = -1;
    int m_colDevice = -1;
    int m_colType = -1;
    int m_colName = -1;
    int m_colCreation = -1;
    int m_colWrite = -1;
    int m_colRead = -1;
    QPushButton* m_add = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_removeSelected = nullptr;
    SimpleTableWidget* m_view = nullptr;

signals:
    void changed();
    void check_file_system();

public slots:
    void reloadTable();
    void reload_table_speed_test();
    void addPath();
    void removeAllPaths();
    void removeSelectedPaths();
    void checkfs();

private:
    void newTable(bool timings);
    // Appends the folder's row with its disk usage and file system; false when the usage failed.
    bool addRow(const std::string& folder, int64_t& free);
    void showTable();
};

} // namespace Velmora
