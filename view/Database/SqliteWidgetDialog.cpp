/*
 * Loads the caller's shot and station tables into an in-memory SQLite database, lets the user edit
 * them there, and after OK works out what changed by comparing both tables with what is read back.
 * The comparison matches rows by key and alone decides which columns are copied, so the order is
 * fixed: create the tables, run the dialog, read back, compare, copy, then save. The second entry
 * point opens the same editor on a database file instead, where nothing has to be carried back.
 */
#include "Database/SqliteWidgetDialog.h"

#include "Database/SqliteWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Shared/WidgetDialog.h"
#include "Sqlite/SqliteWrapper.h"

#include <QMessageBox>

#include <cmath>
#include <iostream>
#include <map>

namespace Velmora {

// Both hooks start empty, and an empty std::function tests false, so the real dialogs run unless a
// hook has been set.
SqliteWidgetDialog::Hook SqliteWidgetDialog::s_showDialogHook;
std::function<void()> SqliteWidgetDialog::s_asciiImportHook;

namespace {

// Text columns are the one kind left out of the comparison, so an edited or added text column is
// not reported or copied back.
bool numeric(int32_t type)
{
    return type != DataType::Text;
}

bool sameValue(Table& a, uint64_t ra, size_t ca, Table& b, uint64_t rb, size_t cb)
{
    const int32_t ta = a.column_datatype(ca);
    const int32_t tb = b.column_datatype(cb);
    const bool intA = ta == DataType::Int32 || ta == DataType::Int64;
    const bool intB = tb == DataType::Int32 || tb == DataType::Int64;
    // Two integers are compared as 64-bit values because a double cannot tell neighbours above
    // 2^53 apart: 9007199254740993 and 9007199254740992 would look equal. An integer against a
    // floating column goes through double, so 5 equals 5.0.
    if (intA && intB)
        return a.getInt64(ra, ca) == b.getInt64(rb, cb);
    const double x = a.getDouble(ra, ca);
    const double y = b.getDouble(rb, cb);
    // NaN differs from itself under ==, so without the second test a column holding NaN in both
    // tables would count as changed.
    return x == y || (std::isnan(x) && std::isnan(y));
}

// The columns of the read-back table that are new or hold another value in some row of the
// caller's table (rows matched by the key). added tells whether rows were added or deleted.
std::vector<std::string> changedColumns(Table& caller, Table& back, const std::string& key, bool& added)
{
    std::vector<std::string> changed;
    const int32_t keyCaller = caller.column_indexIfValid(key, -1);
    const int32_t keyBack = back.column_indexIfValid(key, -1);
    // Without the key on both sides no row can be matched: the result is empty and added keeps the
    // value the caller gave it.
    if (keyCaller < 0 || keyBack < 0)
        return changed;
    // Maps key to row, since the rows read back need not stand in the caller's order. If a key
    // occurs twice, the later row wins.
    std::map<int64_t, uint64_t> backRows;
    for (uint64_t r = 0; r < back.row_count(); ++r)
        backRows[back.getInt64(r, static_cast<size_t>(keyBack))] = r;
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    for (uint64_t r = 0; r < caller.row_count(); ++r) {
        auto it = backRows.find(caller.getInt64(r, static_cast<size_t>(keyCaller)));
        if (it != backRows.end())
            pairs.emplace_back(r, it->second);
    }
    // Both counts are needed. Deleting 2 of 100 rows gives 98 pairs against 100 caller rows;
    // adding one gives 100 pairs, equal to the caller's count but not to the 101 rows read back.
    added = pairs.size() != caller.row_count() || pairs.size() != back.row_count();
    for (const auto& column : back.column_names()) {
        if (column == key)
            continue;
        const auto cb = static_cast<size_t>(back.column_indexIfValid(column, -1));
        if (!numeric(back.column_datatype(cb)))
            continue;
        const int32_t ca = caller.column_indexIfValid(column, -1);
        // A column the caller lacks counts as changed at once. The loop below then never runs, so
        // the index -1 is not used to read a value.
        bool differs = ca < 0;
        for (size_t i = 0; !differs && i < pairs.size(); ++i)
            differs = !sameValue(caller, pairs[i].first, static_cast<size_t>(ca), back, pairs[i].second, cb);
        if (differs)
            changed.push_back(column);
    }
    return changed;
}

} // namespace

bool SqliteWidgetDialog::showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations, bool saveColumns)
{
    // A set hook answers before the tables and folders are checked, and it is not told
    // saveColumns.
    if (s_showDialogHook)
        return s_showDialogHook(folder, changes, std::move(shots), std::move(stations));
    auto& files = QuandorFileSystem::singleton();
    const std::string shotFolder = folder + "/ShotTable";
    const std::string stationFolder = folder + "/StationTable";
    if (!shots || !stations || !files.path_exists(shotFolder) || !files.path_exists(stationFolder))
        return false;
    TableFileManager shotFiles(shotFolder, "Shot");
    TableFileManager stationFiles(stationFolder, "Station");
    ElapsedTimer timer;
    timer.milli("SqliteWidgetDialog::showDialog Table read ", true);

    auto connection = std::make_shared<SqliteWrapper>(":memory:");
    connection->runUpdate("DROP TABLE IF EXISTS Shot");
    connection->runUpdate("DROP TABLE IF EXISTS Station");
    timer.milli("SqliteWidgetDialog::showDialog drop table ", true);
    connection->createTable(shots, true);
    connection->createTable(stations, true);
    timer.milli("SqliteWidgetDialog::showDialog create table ", true);

    auto* editor = new SqliteWidget(connection, "Shot");
    WidgetDialog dialog(nullptr, "SQLite database editor", editor, true);
    dialog.exec();
    // Cancelling needs no undo, because the edits so far exist only in the in-memory database.
    if (!dialog.m_accepted)
        return false;

    std::string message;
    auto shotBack = connection->extractData("Shot", "SELECT * FROM Shot", message);
    auto stationBack = connection->extractData("Station", "SELECT * FROM Station", message);
    bool copied = false;
    bool rowsChanged = false;
    struct Side {
        const char* name;
        const char* key;
        std::shared_ptr<Table> caller;
        std::shared_ptr<Table> back;
        TableFileManager& files;
    };
    for (Side side : {Side{"Shot", "ShotID", shots, shotBack, shotFiles},
                      Side{"Station", "StationID", stations, stationBack, stationFiles}}) {
        bool added = false;
        for (const auto& column : changedColumns(*side.caller, *side.back, side.key, added)) {
            std::cout << "SqliteWidgetDialog::showDialog " << " " << side.name << " " << column << std::endl;
            changes.emplace_back(side.name, column);
            // Copied before the save below, which writes the column from the caller's table. The
            // pointer is shared, so the caller sees the new values directly.
            side.caller->column_copy(column, side.back);
            if (saveColumns)
                side.files.column_save(side.caller, column, true);
            copied = true;
        }
        rowsChanged = rowsChanged || added;
    }
    if (rowsChanged)
        QMessageBox::warning(nullptr, "SQLite database editor",
                             "Rows were added to or deleted from the Shot or Station table; they are not copied back.");
    return copied;
}

void SqliteWidgetDialog::ascii_import_dialog()
{
    if (s_asciiImportHook) {
        s_asciiImportHook();
        return;
    }
    // The editor works on the file itself here, so whether the dialog was accepted makes no
    // difference afterwards.
    auto* editor = new SqliteWidget(QuandorAppData::singleton().asciiDatabase_fileName(), "", true);
    WidgetDialog dialog(nullptr, "SQLite database editor", editor, true);
    dialog.exec();
}

} // namespace Velmora
