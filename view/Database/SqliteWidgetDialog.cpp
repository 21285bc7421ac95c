#include "Database/SqliteWidgetDialog.h"

#include <QMessageBox>

namespace Velmora {

SqliteWidgetDialog::Hook SqliteWidgetDialog::s_showDialogHook;

bool SqliteWidgetDialog::showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations)
{
    if (s_showDialogHook)
        return s_showDialogHook(folder, changes, std::move(shots), std::move(stations));
    QMessageBox::information(nullptr, "SQLite editor", "The SQLite editor is not available yet");
    return false;
}

} // namespace Velmora
