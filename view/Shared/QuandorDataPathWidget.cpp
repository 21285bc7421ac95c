/*
 * The path list feeds the combo for the main directory, which is refilled on each change of the
 * list. The constructor loads the known paths, fills the combo from them and tries to select the
 * main path in use. Edits then stay in the two controls until they are accepted.
 */
#include "Shared/QuandorDataPathWidget.h"

#include "Shared/ComboStringList.h"
#include "Shared/MultiPathSelectionWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QSettings>

namespace Velmora {

QuandorDataPathWidget::QuandorDataPathWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    std::vector<std::string> lines = {
        "By default Quandor will create a QuandorData directory in the users home directory. "
        "Additional QuandorData directories may be selected.",
        "The main QuandorData directory, selected below, is used to create temporary scratch disk storage. "
        "This directory should have a lot of storage space.",
        "NOTE - Changes will NOT be reflected in open Merge Manager windows!"};
    addTextBrowser(lines, 0);
    m_paths = new MultiPathSelectionWidget("Select QuandorData paths", true, true);
    addWidget(m_paths, 10);
    QuandorAppData& app = QuandorAppData::singleton();
    m_paths->list_insert(app.quandorPathList_get());
    addSpacing(30);
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Select main QuandorData directory", 0, Qt::AlignCenter);
    m_main = row->addComboStringList(10, nullptr, nullptr);
    // Called by hand, as the signal is not connected yet. It must come before tryToSelect, which
    // needs the paths in the combo.
    handle_path_widget();
    m_main->tryToSelect(Utf8::toQt(app.m_quandorPath));
    // Connected last: the slot uses m_main, which is still null while the list is first filled.
    connect(m_paths, &MultiPathSelectionWidget::changed, this, &QuandorDataPathWidget::handle_path_widget);
}

void QuandorDataPathWidget::handle_path_widget()
{
    std::vector<std::string> paths = m_paths->list_all();
    m_main->insertList(paths);
}

void QuandorDataPathWidget::accept_changes()
{
    QuandorAppData& app = QuandorAppData::singleton();
    app.quandorPathList_set(m_paths->list_all());
    const QString root = m_main->currentText();
    QSettings settings;
    settings.setValue("Path", root);
    // QSettings may put off writing; sync() stores the value now, so that another process can read
    // it.
    settings.sync();
    // Takes effect only when the folder exists.
    app.path_SetQuandorData(Utf8::toStd(root));
}

} // namespace Velmora
