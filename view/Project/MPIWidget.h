#pragma once

// The job status files of the data root's "Jobs" folder (names ending in "csv", lines of
// "key,value") as a table, one row per file in name order. Any change to the folder or to a
// listed file rebuilds the table; "Clear all status files" deletes them all.

#include "Shared/BoxLayoutWidget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QListView;

namespace Velmora {

class SimpleTableWidget;
class Table;

class MPIWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    MPIWidget();
    ~MPIWidget() override;

    // Adds the row of one status file; false (no row) for a missing, empty or blank file.
    bool loadFile(const std::string& path);
    // Writes the key's value from the map into one cell, or the fallback when the map lacks it.
    void update(std::map<std::string, std::string>& values, unsigned long row, unsigned long column,
                const std::string& key, const std::string& fallback);

    std::string m_folder;
    std::shared_ptr<Table> m_table;
    // The status keys of the columns, in column order.
    std::vector<std::string> m_keys;
    std::vector<int64_t> m_columns;
    QFileSystemWatcher* m_watcher = nullptr;
    SimpleTableWidget* m_display = nullptr;
    QListView* m_list = nullptr;

public slots:
    void handlePathChanged(const QString& path);
    void handleFileChanged(const QString& path);
    void clearAll();
    void refresh();

private:
    // The status files of the folder, sorted by name.
    std::vector<std::string> statusFiles();
};

} // namespace Velmora
