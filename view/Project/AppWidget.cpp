/*
 * Launches project windows and tools from tables of projects, buttons and menus. Projects are not
 * opened in this widget: a slot fills a DataStore and hands it with a launch code to
 * Tools_Qt::execute_GUI, or to execute_SingleCPU for a job. The constructor makes the display
 * tables first, because the page methods and the open slots use them, and then the two splitter
 * panes. The four open slots share openSelected and differ in their arguments alone. Each page
 * method places its own table, which can sit in one page only, so it should be called once.
 */
#include "Project/AppWidget.h"

#include "Project/UDPWrapper.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/sysinfo.h>

#include <iostream>
#include <utility>
#include <vector>

namespace Velmora {

AppWidget::AppWidget() : QSplitter(Qt::Vertical), m_unplaced(std::make_unique<QWidget>())
{
    // The tables need an owner until page() places them in a layout, which gives them a new
    // parent. A table that is never placed is deleted with m_unplaced.
    m_refractionDisplay = new SimpleTableWidget(m_unplaced.get());
    m_gravityDisplay = new SimpleTableWidget(m_unplaced.get());
    m_wellDisplay = new SimpleTableWidget(m_unplaced.get());
    m_upholeDisplay = new SimpleTableWidget(m_unplaced.get());
    addWidget(createTop());
    addWidget(createBottom());
    refraction_ReloadTable();
    gravity_ReloadTable();
    wells_ReloadTable();
    uphole__ReloadTable();
    // The receiver is kept but its loop is never started.
    m_udp = std::make_shared<UDPWrapper>(Port);
    connect(&m_timer, &QTimer::timeout, this, &AppWidget::handleTimer);
    m_timer.start(2000);
}

AppWidget::~AppWidget()
{
    std::cout << "AppWidget::~AppWidget() " << std::endl;
    std::cout << "AppWidget::~AppWidget()  m_udp.terminate() " << std::endl;
    std::cout << "AppWidget::~AppWidget() m_udp.wait()" << std::endl;
}

BoxLayoutWidget* AppWidget::createTop()
{
    return new BoxLayoutWidget(new QVBoxLayout, 3, 3);
}

SimpleTableWidget* AppWidget::createBottom()
{
    m_jobDisplay = new SimpleTableWidget;
    m_jobTable = Table::instance("Jobs", 0);
    return m_jobDisplay;
}

// Shared frame of the project pages: a button row on top and the table below. The row is handed
// back through buttons for the caller to fill; it belongs to the page, so the caller must not
// delete it.
BoxLayoutWidget* AppWidget::page(SimpleTableWidget* display, int rowMargin, BoxLayoutWidget*& buttons)
{
    auto* widget = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    buttons = widget->addHorizontalBoxLayoutWidget(0, rowMargin, rowMargin);
    widget->addStretch(10);
    if (display)
        widget->addWidget(display, 10);
    return widget;
}

BoxLayoutWidget* AppWidget::createRefractionWidget()
{
    BoxLayoutWidget* buttons = nullptr;
    BoxLayoutWidget* widget = page(m_refractionDisplay, 3, buttons);
    QPushButton* create = buttons->addPushButton("New project", 0, nullptr, nullptr);
    // The button is the menu's parent because setMenu does not take ownership. Pressing the button
    // shows the menu, so it needs no click slot of its own.
    auto* menu = new QMenu(create);
    // SLOT names are matched as text at run time: after renaming a slot the code still compiles,
    // but the entry no longer reaches it.
    Tools_Qt::action(menu, "Local machine - Binary geometry / picks files", this, SLOT(refraction_NewProject_Binary()));
    Tools_Qt::action(menu, "Local machine - GLI files", this, SLOT(refraction_NewProject_GLI()));
    Tools_Qt::action(menu, "Local machine - SEG-Y files", this, SLOT(refraction_NewProject_SEGY()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Merge existing projects", this, SLOT(refraction_NewProject_Merge()));
    create->setMenu(menu);
    buttons->addPushButton("Open selected", 0, this, SLOT(refraction_OpenProject()));
    buttons->addPushButton("Reload", 0, this, SLOT(refraction_ReloadTable()));
    buttons->addStretch(10);
    return widget;
}

BoxLayoutWidget* AppWidget::createGravityWidget()
{
    BoxLayoutWidget* buttons = nullptr;
    BoxLayoutWidget* widget = page(m_gravityDisplay, 0, buttons);
    buttons->addPushButton("New project", 0, this, SLOT(gravity_NewProject()));
    buttons->addPushButton("Open selected", 0, this, SLOT(gravity_OpenProject()));
    buttons->addPushButton("Reload table", 0, this, SLOT(gravity_ReloadTable()));
    buttons->addStretch(10);
    return widget;
}

BoxLayoutWidget* AppWidget::createWellWidget()
{
    BoxLayoutWidget* buttons = nullptr;
    BoxLayoutWidget* widget = page(m_wellDisplay, 0, buttons);
    buttons->addPushButton("New well collection", 0, this, SLOT(wells_NewProject()));
    buttons->addPushButton("Open selected", 0, this, SLOT(wells_OpenProject()));
    buttons->addPushButton("Reload table", 0, this, SLOT(wells_ReloadTable()));
    buttons->addStretch(10);
    return widget;
}

BoxLayoutWidget* AppWidget::createUpholeWidget()
{
    BoxLayoutWidget* buttons = nullptr;
    BoxLayoutWidget* widget = page(m_upholeDisplay, 0, buttons);
    buttons->addPushButton("New uphole collection", 0, this, SLOT(uphole_NewProject()));
    buttons->addPushButton("Open selected", 0, this, SLOT(uphole_OpenProject()));
    // The slot name has two underscores, unlike those of the other tables; the string must match
    // exactly.
    buttons->addPushButton("Reload table", 0, this, SLOT(uphole__ReloadTable()));
    buttons->addStretch(10);
    return widget;
}

std::shared_ptr<DataStore> AppWidget::newProject(QLineEdit*, QLineEdit*)
{
    return nullptr;
}

// Derives a number from the memory in use at the moment: used bytes modulo 2000000000, lifted to
// at least 1000. The result lies between 1000 and 1999999999 and fits an int; it depends on the
// machine's state, not on the projects that exist.
int AppWidget::nextProjectID()
{
    struct sysinfo info {};
    long long id = 0;
    // If the call fails, id stays 0 and the loop below makes it 1000.
    if (::sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes, so the difference is multiplied, in 64 bits,
        // to get bytes.
        const unsigned long long used =
            (static_cast<unsigned long long>(info.totalram) - info.freeram) * static_cast<unsigned long long>(info.mem_unit);
        id = static_cast<long long>(used % 2000000000ULL);
    }
    while (id < 1000)
        id += 1000;
    std::cout << "AppWidget::nextProjectID() " << id << std::endl;
    return static_cast<int>(id);
}

// Opens the project named in the first column of the selected row. The name goes into a new store
// under key, and launchCode says which window to start. The display's row number is used directly
// as the table's row, so the two must list the same rows in the same order.
void AppWidget::openSelected(const std::shared_ptr<Table>& table, SimpleTableWidget* display, const char* label,
                             const std::string& key, const std::string& launchCode)
{
    if (!table || table->row_count() == 0 || !display)
        return;
    const int row = display->currentRow();
    // A negative row, meaning no selection, has to be caught before the cast to an unsigned type.
    // The upper limit covers a display with more rows than the table.
    if (row < 0 || static_cast<uint64_t>(row) >= table->row_count() || table->column_count() == 0)
        return;
    const std::string name = table->getString(static_cast<size_t>(row), 0);
    std::cout << label << name << std::endl;
    auto store = DataStore::instance();
    store->value_put(key, name);
    Tools_Qt::execute_GUI(launchCode, store, "");
}

void AppWidget::refraction_OpenProject()
{
    openSelected(m_refractionTable, m_refractionDisplay, "AppWidget::refraction_OpenProject() ", WG::Merge_Name,
                 WG::LCRefractionProject);
}

void AppWidget::gravity_OpenProject()
{
    openSelected(m_gravityTable, m_gravityDisplay, "AppWidget::gravity_OpenProject() ", "GravityProject",
                 WG::LCGravityProjectWidget);
}

void AppWidget::wells_OpenProject()
{
    openSelected(m_wellTable, m_wellDisplay, "AppWidget::wells_OpenProject() ", "WellCollection",
                 WG::LCWellCollectionWidget);
}

void AppWidget::uphole_OpenProject()
{
    openSelected(m_upholeTable, m_upholeDisplay, "AppWidget::uphole_OpenProject() ", "UpholeSurvey",
                 WG::LCUpholeSurveyWidget);
}

void AppWidget::tools_SegyMapEditor()
{
    Tools_Qt::execute_GUI(WG::LCSegyMapEditor, DataStore::instance(), "");
}

void AppWidget::tools_ImportedDatabase()
{
    Tools_Qt::execute_GUI(WG::LCASCIIImportDatabase, DataStore::instance(), "");
}

void AppWidget::tools_TcpServer()
{
    Tools_Qt::execute_GUI(WG::LCTCPServerWidget, DataStore::instance(), "");
}

void AppWidget::uphole_NewProject()
{
    // The survey would be made under an empty project path, that is in the working folder of the
    // process: nothing is created.
    std::cout << "AppWidget::uphole_NewProject() no project path, no uphole survey created" << std::endl;
}

// Asks for the survey's parameters in a modal dialog and passes them on to a SyntheticExport job.
// Grid rows are numbered by hand, so inserting an entry means renumbering those below it.
void AppWidget::tools_Synthetic()
{
    auto* form = new GridLayoutWidget(3, 3);
    // Each edit is remembered with its key, so the accepted form can be copied in one loop. A new
    // text entry made with edit() reaches the job without further code.
    std::vector<std::pair<std::string, QLineEdit*>> edits;
    auto blank = [&](int row) { form->addLabel("  ", row, 0, Qt::AlignLeft | Qt::AlignVCenter); };
    auto title = [&](const QString& text, int row) { form->addBlueLabel(text, row, 1); };
    auto edit = [&](const char* key, const QString& label, const QString& text, int row) {
        QLineEdit* e = form->addLabelLineEdit(label, text, row, nullptr, nullptr);
        // One key serves as the object name here and as the job's key later, so renaming it
        // changes what the job is given.
        e->setObjectName(key);
        edits.emplace_back(key, e);
    };
    blank(0);
    title("Storage options", 1);
    edit("leName", "Root name", "H5_W5", 2);
    // The folder selector is built apart from edit(), so its text is not in edits and is put into
    // the job on its own.
    auto* folder = new FileSelectorWidget_Grid(form, 3, "Parent output path", false);
    folder->setParent(form);
    folder->m_edit->setObjectName("fs");
    // The site's default output folder: the one the synthetic survey dialogs remember.
    folder->m_edit->setText(
        Utf8::toQt(QuandorAppData::singleton().defaults_get()->value_get("synthetics_dir", "")));
    edit("leChunks", "Output chunk count", "1", 4);
    QCheckBox* gli = form->addCheckBox("Also output standard ASCII GLI file(s)", 5, 1, nullptr, nullptr);
    gli->setObjectName("chkGLI");
    blank(6);
    form->addRedLabel("NOTE - bin size is 25m", 7, 1);
    blank(8);
    title("Survey dimemsions", 9);
    edit("leWidth", "Approximate survey width (m)", "5000", 10);
    edit("leHeight", "Approximate survey height (m)", "5000", 11);
    blank(12);
    title("Acquistion geometry", 13);
    edit("leLineSpacing", "Line spacing (bins)", "6", 14);
    edit("leActiveLines", "Active lines", "12", 15);
    edit("leActiveChannelsPerLine", "Active channels per line", "240", 16);
    blank(17);
    title("Surface elevation definition", 18);
    edit("leSurfaceElev", "Surface elevation (m)", "1500", 19);
    edit("leSurfaceSineAmp", "Surface sine wave amplitude (m)", "50", 20);
    edit("leSurfaceSineLength", "Surface sine wave wavelength (m)", "1000", 21);
    edit("leSurfaceSineAzimuth", "Surface sine wave azimuth (wrt easting)", "45", 22);
    blank(23);
    title("Refractor elevation/velocity", 24);
    edit("leV0", "Weathering velocity (m/s)", "1000", 25);
    edit("leZ1", "Refractor #1 elevation (m)", "1300", 26);
    edit("leV1", "Refractor #1 velocity (m/s)", "2000", 27);
    edit("leZ2", "Refractor #2 elevation (m)", "700", 28);
    edit("leV2", "Refractor #2 velocity (m/s)", "2500", 29);
    edit("leZ3", "Refractor #3 elevation (m)", "100", 30);
    edit("leV3", "Refractor #3 velocity (m/s)", "3000", 31);

    WidgetDialog dialog(nullptr, "Generate synthetic picks", form, true);
    // Blocks until the dialog is closed. The dialog is a local object that lives to the end of the
    // method, which lets the edits be read afterwards.
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = DataStore::instance();
    job->value_putBool("chkGLI", gli->isChecked());
    job->value_put("fs", Utf8::toStd(folder->m_edit->text()));
    // The numbers go as typed; the job reads them.
    for (const auto& [key, e] : edits)
        job->value_put(key, Utf8::toStd(e->text()));
    job->value_put(WG::ClassName, "SyntheticExport");
    Tools_Qt::execute_SingleCPU(job);
}

void AppWidget::handleTimer() {}
void AppWidget::selectPath() {}
void AppWidget::handleUDPWrapper(std::shared_ptr<DataStore>) {}
void AppWidget::tools_UpholeSurvey() {}
void AppWidget::test_ZeroMQ() {}
void AppWidget::refraction_NewProject_Binary() {}
void AppWidget::refraction_NewProject_GLI() {}
void AppWidget::refraction_NewProject_SEGY() {}
void AppWidget::refraction_NewProject_Merge() {}
void AppWidget::refraction_NewRemoteProject_Binary() {}
void AppWidget::refraction_NewRemoteProject_GLI() {}
void AppWidget::refraction_NewRemoteProject_SEGY() {}
// The constructor calls the four reload slots directly and their buttons reach them by name, so a
// change to one acts at start-up as well as on a click.
void AppWidget::refraction_ReloadTable() {}
void AppWidget::gravity_NewProject() {}
void AppWidget::gravity_ReloadTable() {}
void AppWidget::uphole__ReloadTable() {}
void AppWidget::wells_NewProject() {}
void AppWidget::wells_ReloadTable() {}
void AppWidget::handleStatusChanged(const QByteArray&) {}

} // namespace Velmora
