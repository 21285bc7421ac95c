#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Table;

// The way to the SQL editor over a model's shot and station tables: true when columns were
// written back into the tables and saved in the folder. Until the editor itself is built, the
// default tells the user so and returns false; tests set the hook.
class SqliteWidgetDialog {
public:
    using ChangeList = std::vector<std::pair<std::string, std::string>>;
    using Hook = std::function<bool(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations)>;

    static bool showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                           std::shared_ptr<Table> stations);

    static Hook s_showDialogHook;
};

} // namespace Velmora
