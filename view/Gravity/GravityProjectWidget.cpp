/*
 * Builds the two-sided working area of a project and routes its buttons to one shared project
 * object. The constructor has createLeft make the four lists before it calls reload slots to fill
 * them. Actions that add to the project do so first and then refill the list concerned from it, so
 * the lists hold only names and no state of their own. When the project is unusable the
 * constructor stops early, leaving the project pointer and the lists null, and the slots have to
 * allow for that.
 */
#include "Gravity/GravityProjectWidget.h"

#include "Gravity/GravityBinGridWidget.h"
#include "Gravity/GravityImportWidget.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityProject.h"
#include "Gravity/NewGravityModelWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/RegularGridWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>

namespace Velmora {

namespace {

// Replaces the whole content of a list, so calling it again leaves no duplicates; the clearing
// also drops the current entry. The list is null when the constructor ended early, and then
// nothing is done.
void fill(QListWidget* list, const std::vector<std::string>& names)
{
    if (!list)
        return;
    list->clear();
    list->addItems(Utf8::toQt(names));
}

// Puts four separate W widgets over the same project into a 2 by 2 grid, so each can show
// something different. W needs a constructor that takes the shared project pointer.
template <class W> RegularGridWidget* fourOf(const std::shared_ptr<GravityProject>& project)
{
    auto* grid = new RegularGridWidget(2, 2);
    // Cells are (column, row): down the first column, then down the second.
    grid->addWidget(new W(project), 0, 0);
    grid->addWidget(new W(project), 0, 1);
    grid->addWidget(new W(project), 1, 0);
    grid->addWidget(new W(project), 1, 1);
    return grid;
}

} // namespace

GravityProjectWidget::GravityProjectWidget(std::shared_ptr<GravityProject> project)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_project(std::move(project))
{
    m_title = addColorLabel("", 0, Qt::AlignCenter);
    m_title->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_title, 5, false);
    // The null test has to come first, because the folder is read through the pointer. A project
    // with an empty folder is treated the same as no project.
    if (!m_project || m_project->m_folder.empty()) {
        // Nothing to show and nothing to write: the window says so and stays empty.
        m_project.reset();
        m_title->setTextRed("Gravity project manager - the project cannot be opened");
        addStretch(10);
        return;
    }
    // The name is escaped because the label may take its text as HTML: a project called "a<b"
    // would otherwise lose part of its title.
    m_title->setTextBlue("Gravity project manager - " + Utf8::toQt(m_project->m_name).toHtmlEscaped());
    m_tabs = new QTabWidget();
    m_splitter = new QSplitter(Qt::Horizontal);
    addWidget(m_splitter, 10);
    // This call creates the four list widgets and stores them in the members, so it has to run
    // before the reload slots below.
    m_splitter->addWidget(createLeft());
    m_splitter->addWidget(m_tabs);
    // With factors 0 and 10 the extra width of a larger window goes to the tabs, while the lists
    // keep theirs.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 10);

    m_tabs->addTab(new GravityImportWidget(m_project), "Imported");
    m_tabs->addTab(fourOf<GravityImportWidget>(m_project), "Imported (2x2)");
    m_tabs->addTab(new GravityBinGridWidget(m_project), "Binned");
    m_tabs->addTab(fourOf<GravityBinGridWidget>(m_project), "Binned (2x2)");

    raw_reload();
    bin_reload();
    model_reload();
}

QWidget* GravityProjectWidget::createLeft()
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    left->addWidget(createAscii(), 10);
    left->addSpacing(20);
    left->addWidget(createBinned(), 10);
    left->addSpacing(20);
    left->addWidget(createModels(), 10);
    left->addSpacing(20);
    left->addWidget(createModelsV2(), 10);
    Tools_Qt::fontResize(left, -1, true);
    return left;
}

// Builds one box of the left side. The list comes back through a reference to the caller's member
// pointer, which lets the four create methods share this code and still leave each list where its
// slots look for it.
GroupBoxLayoutWidget* GravityProjectWidget::group(const QString& title, const QString& description,
                                                  const std::vector<std::pair<QString, const char*>>& buttons,
                                                  QListWidget*& list)
{
    auto* box = new GroupBoxLayoutWidget(title, new QVBoxLayout(), 3, 3);
    if (!description.isEmpty())
        box->addColorLabel("", 0, Qt::AlignLeft)->setTextBlue(description);
    BoxLayoutWidget* row = box->addHorizontalBoxLayoutWidget(0, 3, 3);
    // The slots are SLOT() strings, matched by name against this object at run time. Renaming a
    // slot without changing its string still compiles, but the button then does nothing.
    for (const auto& [text, slot] : buttons)
        row->addPushButton(text, 0, this, slot);
    row->addStretch(10);
    list = new QListWidget();
    box->addWidget(list, 10);
    return box;
}

GroupBoxLayoutWidget* GravityProjectWidget::createAscii()
{
    return group("Raw ASCII data", "Imported ASCII files converted to a binary format",
                 {{"Reload", SLOT(raw_reload())}, {"Import", SLOT(raw_import())}}, m_listRaw);
}

GroupBoxLayoutWidget* GravityProjectWidget::createBinned()
{
    return group("Binned data", "Generated from raw ascii data",
                 {{"Reload", SLOT(bin_reload())}, {"Add", SLOT(bin_add())}}, m_listBinned);
}

GroupBoxLayoutWidget* GravityProjectWidget::createModels()
{
    return group("Models", "",
                 {{"Reload", SLOT(model_reload())}, {"New model", SLOT(model_new())}, {"Open", SLOT(model_open())}},
                 m_listModels);
}

GroupBoxLayoutWidget* GravityProjectWidget::createModelsV2()
{
    return group("Models - new version", "",
                 {{"Reload", SLOT(modelv2_reload())}, {"New model", SLOT(modelv2_new())}, {"Open", SLOT(modelv2_open())}},
                 m_listModelsV2);
}

void GravityProjectWidget::raw_reload()
{
    fill(m_listRaw, m_project ? m_project->imported_dataFileList() : std::vector<std::string>());
}

void GravityProjectWidget::bin_reload()
{
    fill(m_listBinned, m_project ? m_project->binndedData_List() : std::vector<std::string>());
}

void GravityProjectWidget::model_reload()
{
    fill(m_listModels, m_project ? m_project->model_list() : std::vector<std::string>());
}

void GravityProjectWidget::modelv2_reload()
{
    fill(m_listModelsV2, m_project ? m_project->modelv2_list() : std::vector<std::string>());
}

void GravityProjectWidget::raw_import()
{
    if (!m_project)
        return;
    const QString path = Tools_Path::instance()->getPath("Top level path");
    // Two characters or fewer count as no choice: an empty path or "C:" ends here, while "C:/"
    // goes on to the scan.
    if (path.size() <= 2)
        return;
    m_project->scanXYZ(Utf8::toStd(path), "xyz", "");
    raw_reload();
}

// Asks for a name and a bin size in a modal dialog, adds the binning to the project and refills
// the binned list. The displays in the tabs are not told from here.
void GravityProjectWidget::bin_add()
{
    if (!m_project)
        return;
    auto* form = new GridLayoutWidget(3, 3);
    QLineEdit* name = form->addLabelLineEdit("New binning name", "", 0, nullptr, nullptr);
    QLineEdit* size = form->addLabelLineEdit("Bin size", "100", 1, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Create new binning", form);
    // The dialog is tested first, so a cancelled form is not read. A name of one character, such
    // as "a", is dropped without a message just like an empty one; "ab" is accepted.
    if (!dialog || name->text().size() <= 1)
        return;
    const double binSize = Tools_Qt::getDoubleLimits(size, 42.6, 1, 10000);
    m_project->binnedData_Add(Utf8::toStd(name->text()), binSize);
    bin_reload();
}

// Both kinds of model share this dialog; the flag only decides which create call the form gets
// after OK. The caller refills its own list, since this method touches none.
bool GravityProjectWidget::runNewModel(bool layered)
{
    if (!m_project)
        return false;
    auto* form = new NewGravityModelWidget(m_project, true);
    const auto dialog = WidgetDialog::runModal("New gravity model", form);
    if (!dialog)
        return false;
    if (layered)
        form->createNewModelV2();
    else
        form->createNewModel();
    return true;
}

void GravityProjectWidget::model_new()
{
    // Only a confirmed dialog leads to a refill; after a cancel the list and its current entry
    // stay as they were.
    if (runNewModel(false))
        model_reload();
}

void GravityProjectWidget::modelv2_new()
{
    if (runNewModel(true))
        modelv2_reload();
}

void GravityProjectWidget::model_open()
{
    // Only a current entry counts: a list without a chosen entry opens nothing.
    if (!m_project || m_listModels->count() < 1 || !m_listModels->currentItem())
        return;
    const QString name = m_listModels->currentItem()->text();
    if (name.isEmpty())
        return;
    // Opened models are not tracked, so opening the same one twice gives two tabs, each with its
    // own widget over the shared project. Adding a tab does not bring it to the front.
    m_tabs->addTab(new GravityModelWidget(m_project, Utf8::toStd(name)), name);
}

void GravityProjectWidget::modelv2_open()
{
    // The project is tested before the list is used, because both are null when the constructor
    // ended early.
    if (!m_project || m_listModelsV2->count() < 1 || !m_listModelsV2->currentItem())
        return;
    QMessageBox::information(nullptr, "Models - new version",
                             "Layered models cannot be opened in a window in this version.");
}

} // namespace Velmora
