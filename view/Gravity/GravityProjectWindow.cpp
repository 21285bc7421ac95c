/*
 * Collects a data root and a project name from one of two modal dialogs and hands them to
 * addProject, the single place where names are checked and tabs are made. Each tab gets its own
 * project object, owned jointly with the widget that shows it. Nothing records which projects are
 * open, so opening one twice gives two tabs.
 */
#include "Gravity/GravityProjectWindow.h"

#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/GravityWidget_SelectProject.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>

namespace Velmora {

GravityProjectWindow::GravityProjectWindow(QWidget*) : QMainWindow(nullptr)
{
    auto* central = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = central->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Open project", 0, this, SLOT(open_project()));
    row->addPushButton("New project", 0, this, SLOT(new_project()));
    row->addStretch(10);
    m_tabs = new QTabWidget();
    central->addWidget(m_tabs, 10);
    setCentralWidget(central);
}

// Checks the name before the root, so with both missing the user is told about the name. An empty
// root returns false without a box. True means that a tab was added, even if its widget reports
// that the project cannot be opened.
bool GravityProjectWindow::addProject(const std::string& root, const std::string& name, const QString& boxTitle,
                                      const std::string& units)
{
    if (name.empty()) {
        QMessageBox::warning(nullptr, boxTitle, "Must enter name");
        return false;
    }
    if (!QuandorFileSystem::name_valid(name)) {
        QMessageBox::warning(nullptr, boxTitle, "Name must be a single folder name");
        return false;
    }
    if (root.empty())
        return false;
    auto project = std::make_shared<GravityProject>(root, name, units);
    m_tabs->addTab(new GravityProjectWidget(project), Utf8::toQt(name));
    // An empty text means there is nothing to tell. The tab is added before this, so the project
    // is already in place behind the modal box.
    const std::string kept = project->unitsKept(units);
    if (!kept.empty())
        QMessageBox::information(nullptr, boxTitle, Utf8::toQt(kept));
    return true;
}

void GravityProjectWindow::new_project()
{
    auto* form = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Project name", "", 0, nullptr, nullptr);
    QComboBox* units = grid->addLabelCombo("Project units", 1, nullptr, nullptr);
    units->addItem(Utf8::toQt(WG::Feet));
    units->addItem(Utf8::toQt(WG::Meters));
    units->setCurrentIndex(0);
    form->addLabel("Select a QuandorData directory", 1, Qt::AlignCenter);
    auto* roots = new QListWidget();
    roots->setMinimumHeight(60);
    roots->setSelectionMode(QAbstractItemView::SingleSelection);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // Roots that do not exist are left out, so the list can end up empty.
    for (const std::string& root : QuandorAppData::singleton().quandorPathList_get())
        if (fs.path_exists(root))
            roots->addItem(Utf8::toQt(root));
    // The first root is preselected, so OK without a click still names one.
    if (roots->count() > 0)
        roots->setCurrentRow(0);
    form->addWidget(roots, 10);

    const auto dialog = WidgetDialog::runModal("Create new gravity project", form);
    if (!dialog)
        return;
    // With no root listed there is no current item; the root is then empty and addProject refuses
    // it.
    const std::string root = roots->currentItem() ? Utf8::toStd(roots->currentItem()->text()) : std::string();
    addProject(root, Utf8::toStd(name->text()), "Create new gravity project", Utf8::toStd(units->currentText()));
}

void GravityProjectWindow::open_project()
{
    auto* chooser = new GravityWidget_SelectProject();
    const auto dialog = WidgetDialog::runModal("Open gravity project", chooser);
    if (!dialog)
        return;
    const std::string name = Utf8::toStd(chooser->m_projects->currentText());
    // An empty choice (a root without projects) opens nothing.
    if (name.empty())
        return;
    // No units are passed, so the default empty string goes to the project.
    addProject(Utf8::toStd(chooser->m_roots->currentText()), name, "Open gravity project");
}

} // namespace Velmora
