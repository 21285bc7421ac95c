#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Table;

// The ways to the SQLite editor from other windows. showDialog edits a model's or merge's shot
// and station tables in an in-memory database and, after OK, copies every column that is new or
// changed back into the caller's tables and, with saveColumns, their table folders (a model
// saves them itself, with the rest of its save); it returns true only when it copied a column,
// each listed in changes as (table, column). ascii_import_dialog opens the editor on the per-user ASCII-import database. Tests set
// the hooks to answer in place of the dialogs.
class SqliteWidgetDialog {
public:
    using ChangeList = std::vector<std::pair<std::string, std::string>>;
    using Hook = std::function<bool(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations)>;

    static bool showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                           std::shared_ptr<Table> stations, bool saveColumns = true);
    static void ascii_import_dialog();

    static Hook s_showDialogHook;
    static std::function<void()> s_asciiImportHook;
};

} // namespace Velmora
