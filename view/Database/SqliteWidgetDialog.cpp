#include "Database/SqliteWidgetDialog.h"

#include <QMessageBox>

#include <iostream>

namespace Velmora {

SqliteWidgetDialog::Hook SqliteWidgetDialog::s_showDialogHook;
std::function<void()> SqliteWidgetDialog::s_asciiImportHook;

bool SqliteWidgetDialog::showDialog(const std::string& folder, ChangeList& changes, std::shared_ptr<Table> shots,
                                    std::shared_ptr<Table> stations)
{
    if (s_showDialogHook)
        return s_showDialogHook(folder, changes, std::move(shots), std::move(stations));
    std::cout << "SqliteWidgetDialog::showDialog() the SQLite editor is not available yet" << std::endl;
    QMessageBox::information(nullptr, "SQLite database editor", "The SQLite editor is not available yet");
    return false;
}

void SqliteWidgetDialog::ascii_import_dialog()
{
    if (s_asciiImportHook) {
        s_asciiImportHook();
        return;
    }
    std::cout << "SqliteWidgetDialog::ascii_import_dialog() the SQLite editor is not available yet" << std::endl;
    QMessageBox::information(nullptr, "SQLite database editor", "The SQLite editor is not available yet");
}

} // namespace Velmora
