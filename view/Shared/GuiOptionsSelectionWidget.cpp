/*
 * Stores sets of options as files in m_folder, with the file name serving as the name of the set
 * in the combo. m_currentFile and m_options belong together: choosing a name sets the path and
 * reads the store from it, and saving writes the store back to that path. Reading assigns a new
 * pointer to m_options, so an owner should take it from here on each changed() and not keep a
 * copy.
 */
#include "Shared/GuiOptionsSelectionWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

namespace Velmora {

GuiOptionsSelectionWidget::GuiOptionsSelectionWidget(const std::string& name)
    : BoxLayoutWidget(new QHBoxLayout(), 3, 3), m_name(name)
{
    addLabel("Display options", 0, Qt::AlignCenter);
    m_combo = addComboStringList(10, this, SLOT(handleCombo()));
    addToolButton(QIcon(":Images/42a.png"), "Reload list", 0, this, SLOT(reloadList()));
    addToolButton(QIcon(":Images/78.png"), "Create new set of options", 0, this, SLOT(newOptions()));
    addToolButton(QIcon(":Images/22.png"), "Save current options", 0, this, SLOT(save()));

    m_options = DataStore::instance();
    m_folder = QuandorAppData::singleton().path_GuiOptions(name);
    auto& files = QuandorFileSystem::singleton();
    // An empty folder gets a file named Default that holds the fresh store, so that the combo has
    // an entry to select.
    if (files.files_standard(m_folder, "").empty()) {
        m_currentFile = m_folder + "/Default";
        files.dataStore_save(m_currentFile, m_options);
    }
    fillCombo("Default");
    // The name is read back from the combo, since a folder with other files may hold no Default.
    m_currentFile = m_folder + "/" + Utf8::toStd(m_combo->currentText());
    m_options = files.dataStore_read(m_currentFile);
}

void GuiOptionsSelectionWidget::fillCombo(const QString& select)
{
    std::vector<std::string> names = QuandorFileSystem::singleton().files_standard(m_folder, "");
    std::sort(names.begin(), names.end());
    m_combo->clearList();
    m_combo->insertList(names);
    m_combo->tryToSelect(select);
}

void GuiOptionsSelectionWidget::handleCombo()
{
    m_currentFile = m_folder + "/" + Utf8::toStd(m_combo->currentText());
    m_options = QuandorFileSystem::singleton().dataStore_read(m_currentFile);
    emit changed();
}

void GuiOptionsSelectionWidget::reloadList()
{
    // currentText() gives a copy, so the name outlives the clearing of the list in fillCombo() and
    // can be selected again.
    fillCombo(m_combo->currentText());
    emit changed();
}

void GuiOptionsSelectionWidget::newOptions()
{
    const QString name =
        QInputDialog::getText(this, "New options file", "Options name", QLineEdit::Normal, QString());
    // Cancelling gives an empty string and ends here. So does a name of one character, while one
    // of two goes on.
    if (name.size() < 2)
        return;
    // The name becomes a file name in the family's folder.
    if (!QuandorFileSystem::name_valid(Utf8::toStd(name))) {
        QMessageBox::warning(this, "New options file", "A name may not hold '/', '\\' or control characters, nor be \"..\".");
        return;
    }
    m_currentFile = m_folder + "/" + Utf8::toStd(name);
    QuandorFileSystem::singleton().dataStore_save(m_currentFile, m_options);
    fillCombo(name);
    emit changed();
}

void GuiOptionsSelectionWidget::save()
{
    // The owner has to fill m_options before the file is written. A direct connection does so,
    // because its slot runs inside this emit.
    emit saveOptions();
    QuandorFileSystem::singleton().dataStore_save(m_currentFile, m_options);
}

} // namespace Velmora
