#pragma once

// The "Job monitor" tab: one row per job process that reported its status since the window
// opened, keyed by the PID text of its job-update events; rows keep the order in which their
// PIDs first reported and never move. A listed job of this user can be stopped from here.
// Nothing is kept on disk.

#include "Shared/BoxLayoutWidget.h"

#include <map>
#include <memory>
#include <string>

class QLineEdit;
class QTableWidgetItem;

namespace Velmora {

class DataStore;
class SimpleTableWidget;
class Table;

class JobMonitorWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    JobMonitorWidget();

    // Re-fills the row of the PID from its last job data; an unknown PID does nothing.
    void update(const std::string& pid);

    // Why the process may not be stopped from here, or empty when it may: it must be the PID of
    // a listed row, alive, this user's, and run one of the suite's job programs.
    std::string kill_refusal(int pid);

    std::shared_ptr<Table> m_table;
    SimpleTableWidget* m_tableWidget = nullptr;
    QLineEdit* m_pidEdit = nullptr;

public slots:
    void killSelectedPID();
    void handleItemClicked(QTableWidgetItem* item);
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void refresh();
    void clearAll();

private:
    void fill(size_t row, DataStore& job);

    // Column indexes in the order of creation.
    int64_t m_columns[12] = {};
    std::map<std::string, size_t> m_rows;
    std::map<std::string, std::shared_ptr<DataStore>> m_jobs;
};

} // namespace Velmora
