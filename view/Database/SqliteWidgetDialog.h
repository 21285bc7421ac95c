#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Table;

// The way to the SQL editor over a model's shot and station tables (showDialog: true when columns
// were written back into the tables and saved in the folder) and over the per-user ASCII-import
// database (ascii_import_dialog). Until the editor itself is built, the defaults tell the user so
// (showDialog returns false); tests set the hooks.
class SqliteWidgetDialog {
public:
    using ChangeList = std::vector<std::pair<std::string, std::string>>;
    using Hook = std::function<bool(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations)>;

    static bool showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                           std::shared_ptr<Table> stations);

    static void ascii_import_dialog();

    static Hook s_showDialogHook;
    static std::function<void()> s_asciiImportHook;
};

} // namespace Velmora
