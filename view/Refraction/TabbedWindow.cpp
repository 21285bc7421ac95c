/*
 * Builds the project window for one merge and opens the displays that work on it, as tabs or as
 * separate main windows. Tool buttons, menu actions and handle_open lead to the add_ methods,
 * which share the merge loaded in the constructor. Displays with a fixed or model-specific tab
 * text are first looked for and brought forward, while pickers and DXDY displays may be open
 * several times and get the lowest free number. Closing the window asks about running works, saves
 * the displays and then ends the whole process.
 */
#include "Refraction/TabbedWindow.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_ModelWidget.h"
#include "DelayTime/DelayTimeWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Refraction/DelatXDeltaYPickerWidget.h"
#include "Refraction/MergeInformationWidget.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget.h"
#include "Refraction/ProfileManagerWidget.h"
#include "Refraction/RefractionSeismicWidget.h"
#include "Refraction/ShotReceiverStackWidget.h"
#include "Refraction/VerticalProfileWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ModelWork.h"
#include "Shared/NewHelpButton.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "VNS/VNSMapWidget.h"
#include "Velocity/VelocityPickerWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>

namespace Velmora {

// The merge is loaded before any tool button is made, because its kind decides which buttons
// appear. m_tabsRight is created only with split, and the other methods test it to learn whether
// there is a second tab area.
TabbedWindow::TabbedWindow(std::shared_ptr<DataStore> options, bool split, QWidget* parent) : QMainWindow(parent)
{
    m_tabsMain = new QTabWidget;
    m_tabWidgets.push_back(m_tabsMain);
    if (split) {
        m_splitter = new QSplitter(Qt::Horizontal);
        m_tabsRight = new QTabWidget;
        m_splitter->addWidget(m_tabsMain);
        m_splitter->addWidget(m_tabsRight);
        m_tabWidgets.push_back(m_tabsRight);
        setCentralWidget(m_splitter);
    } else {
        setCentralWidget(m_tabsMain);
    }

    setStyleSheet("QSplitter::handle{background: teal;}");
    m_toolBar = addToolBar("Main");
    m_toolBar->addWidget(new NewHelpButton(nullptr, "Help"));
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setStyleSheet("QToolBar { background: teal; }");
    add_tab_space(30);

    if (!options)
        options = DataStore::instance();
    m_mergeName = options->value_get("Merge_Name", "ERROR");
    m_quandorPath = options->value_get("QuandorPath", "ERROR");
    std::cout << "TabbedWindow::TabbedWindow 1" << std::endl;
    std::string refusal;
    // A failed load gives a null merge and may put its reason in refusal. With no reason given,
    // the text is built from name and path: options lacking both keys give "No merge ERROR in
    // ERROR".
    m_merge = Program_Merge_Collection::singleton().merge(m_mergeName, m_quandorPath, refusal);
    std::cout << "TabbedWindow::TabbedWindow 2" << std::endl;
    if (!m_merge) {
        // Every display would otherwise make folders for a merge that does not exist.
        QMessageBox::critical(nullptr, "Cannot open merge",
                              Utf8::toQt(refusal.empty() ? "No merge " + m_mergeName + " in " + m_quandorPath : refusal));
        std::fflush(nullptr);
        // Ends the process with code 1 from inside the constructor, so the code below can rely on
        // m_merge being set. A normal close ends with 0.
        std::exit(1);
    }
    // A merge of picks only (no samples) has nothing to pick or stack on.
    const bool seismic = m_merge->m_connected && m_merge->m_datasetMethod == "DatasetMethod_Seismic";

    // The slot arrives as text from the SLOT macro and is looked up when connect runs. A misspelt
    // or renamed slot therefore still compiles and shows up only as a warning at run time and a
    // dead button.
    auto tool = [this](const QString& icon, const QString& text, const QString& tip, const char* slot) {
        QAction* a = m_toolBar->addAction(QIcon(icon), text);
        a->setToolTip(tip);
        connect(a, SIGNAL(triggered()), this, slot);
    };
    if (seismic) {
        tool(":Images/Wiggles.png", "Picker", "Open new picker window", SLOT(tool_picker()));
        tool(":Images/dxdy.png", "dxdy", "Open new DXDY offset window", SLOT(tool_dxdy()));
    }
    tool(":Images/vel_int.png", "Vertical", "Open vertical profile window", SLOT(tool_vert()));
    if (seismic)
        tool(":Images/trendicon.png", "stack", "Open trend definition display", SLOT(tool_trend()));

    m_btnVNS = addMenuButton(":Images/24x24_blkwht_volume.png", "VNS", m_menuVNS);
    m_btnAANS = addMenuButton(":Images/24x24_blkwht_volume.png", "AANS", m_menuAANS);
    m_btnDelayTime = addMenuButton(":Images/24x24_blkwht_semblance_horizon.png", "Delay time", m_menuDelayTime);
    add_tab_space(30);
    m_toolBar->addWidget(m_btnDelayTime);
    m_toolBar->addWidget(m_btnVNS);
    m_toolBar->addWidget(m_btnAANS);
    // Built for a merge without samples too, so m_btnSWI and m_menuSWI are set in both cases; the
    // button is then left off the tool bar, hidden and disabled.
    m_btnSWI = addMenuButton(":Images/24x24_blkwht_volume.png", "SWI", m_menuSWI);
    if (seismic)
        m_toolBar->addWidget(m_btnSWI);
    m_btnSWI->setVisible(seismic);
    m_btnSWI->setEnabled(seismic);

    QAction* reload = m_toolBar->addAction(QIcon(":Images/42a.png"), "reload");
    reload->setToolTip("Reload model menus");
    connect(reload, SIGNAL(triggered()), this, SLOT(reload_menus()));
    add_tab_space(30);

    m_btnDatabase = addMenuButton(":Images/Database.png", "Database", m_menuDatabase);
    m_btnPicks = addMenuButton(":Images/Wiggles.png", "Picks", m_menuPicks);
    m_toolBar->addWidget(m_btnDatabase);
    m_toolBar->addWidget(m_btnPicks);
    fill_database_menu();
    fill_picks_menu();

    setWindowTitle(Utf8::toQt(m_mergeName + "     " + m_quandorPath));

    // Must stay the first tab of the main area: close_tab_main protects index 0, whatever widget
    // is there.
    m_information = new MergeInformationWidget(m_merge);
    m_tabsMain->addTab(m_information, "Information");
    // Connected after the Information tab is in, so adding that first tab does not yet call
    // handle_tab_index_main.
    connect(m_tabsMain, SIGNAL(tabCloseRequested(int)), this, SLOT(close_tab_main(int)));
    connect(m_tabsMain, SIGNAL(currentChanged(int)), this, SLOT(handle_tab_index_main(int)));
    m_tabsMain->setTabsClosable(true);
    if (m_tabsRight) {
        connect(m_tabsRight, SIGNAL(tabCloseRequested(int)), this, SLOT(close_tab_right(int)));
        connect(m_tabsRight, SIGNAL(currentChanged(int)), this, SLOT(handle_tab_index_right(int)));
        m_tabsRight->setTabsClosable(true);
    }

    reload_menus();
    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate, this, &TabbedWindow::ipc_jobupdate);
}

TabbedWindow::~TabbedWindow() = default;

// Hands back two objects: the button as the result and its menu through the reference, which sets
// the caller's member. The menu is a child of the button and is deleted with it; the button has no
// parent until it is placed in the tool bar.
QPushButton* TabbedWindow::addMenuButton(const QString& icon, const QString& text, QMenu*& menu)
{
    auto* button = new QPushButton(QIcon(icon), text);
    menu = new QMenu(button);
    button->setMenu(menu);
    return button;
}

QAction* TabbedWindow::add_tab_space(int width)
{
    auto* spacer = new QWidget;
    spacer->setFixedWidth(width);
    return m_toolBar->addWidget(spacer);
}

// ---- placing displays ---------------------------------------------------------------------------

int TabbedWindow::open_window()
{
    // Asks where a new display should go: 0 means cancelled, 1 a tab, 2 a stand-alone window.
    // Callers must stop on 0 before they create the display.
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    QRadioButton* tab = box->addRadioButton("Open display in tab", 0, nullptr, nullptr);
    QRadioButton* standalone = box->addRadioButton("Open display in stand alone window", 0, nullptr, nullptr);
    box->addStretch(10);
    tab->setChecked(true);
    WidgetDialog dialog(this, "", box, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return 0;
    if (tab->isChecked())
        return 1;
    if (standalone->isChecked())
        return 2;
    return 0;
}

bool TabbedWindow::add_tab(QWidget* widget, QIcon icon, const std::string& name)
{
    QTabWidget* area = m_tabsMain;
    if (m_tabsRight) {
        QMessageBox box;
        box.setText("New window placement");
        QPushButton* left = box.addButton("Left tabs", QMessageBox::YesRole);
        box.addButton("Right tabs", QMessageBox::NoRole);
        box.exec();
        // Only a click on the left button chooses the main area; any other way out of the box
        // places the display on the right, so this question cannot cancel the opening.
        area = box.clickedButton() == left ? m_tabsMain : m_tabsRight;
    }
    area->addTab(widget, icon, Utf8::toQt(name));
    // The tab just added is the last one. When this changes the current tab, the currentChanged
    // handler lays out its plots.
    area->setCurrentIndex(area->count() - 1);
    return true;
}

bool TabbedWindow::add_tab(QWidget* widget, const std::string& name)
{
    return add_tab(widget, QIcon(), name);
}

// A negative number means an unnumbered title, which is why some callers pass -9999. With a = "M",
// b = "Picker" and number 2 the title is "M  ==============  Picker #2". The window gets no parent
// here, so the searches through the application's top-level widgets can find it, and it owns the
// display as its central widget.
bool TabbedWindow::open_standalone(QWidget* widget, const std::string& a, const std::string& b, int number)
{
    const std::string title = number < 0 ? a + "  ==============  " + b
                                         : a + "  ==============  " + b + " #" + std::to_string(number);
    auto* top = new TopWindow;
    widget->setMinimumWidth(600);
    widget->setMinimumHeight(600);
    top->setStyleSheet("QSplitter::handle{background: teal;}");
    top->setCentralWidget(widget);
    top->setWindowTitle(Utf8::toQt(title));
    top->show();
    return true;
}

// The tab text is the identity of a display, so it must match exactly what add_tab was given. The
// main area is searched first. child_resize is called directly because setCurrentIndex sends no
// signal when the tab is already the current one.
bool TabbedWindow::try_to_select_tab(const std::string& name)
{
    for (QTabWidget* area : m_tabWidgets)
        for (int i = 0; i < area->count(); ++i)
            if (Utf8::toStd(area->tabText(i)) == name) {
                area->setCurrentIndex(i);
                child_resize(area->currentWidget());
                return true;
            }
    return false;
}

// Walks down the widget tree and has each composite plot place its widgets. The walk does not go
// below such a plot. The widget passed in is not tested itself, only its descendants; null, as
// from an empty tab area, does nothing.
void TabbedWindow::child_resize(QWidget* widget)
{
    if (!widget)
        return;
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (auto* plot = qobject_cast<Painter_CompositeWidget*>(w))
            plot->placeWidgets();
        else
            child_resize(w);
    }
}

void TabbedWindow::close_tab_main(int index)
{
    // Index 0, the Information tab, cannot be closed; the right area has no such tab and allows 0.
    // removeTab does not delete the display, which stays a child of the window, so allDisplays
    // still finds it when the displays are saved.
    if (index > 0 && index < m_tabsMain->count())
        m_tabsMain->removeTab(index);
}

void TabbedWindow::close_tab_right(int index)
{
    if (m_tabsRight && index >= 0 && index < m_tabsRight->count())
        m_tabsRight->removeTab(index);
}

void TabbedWindow::handle_tab_index_main(int)
{
    child_resize(m_tabsMain->currentWidget());
}

void TabbedWindow::handle_tab_index_right(int)
{
    if (m_tabsRight)
        child_resize(m_tabsRight->currentWidget());
}

// ---- the display family -------------------------------------------------------------------------

bool TabbedWindow::handle_open(const std::string& code, std::shared_ptr<DataStore> options)
{
    // Turns a display code into the matching add_ call. A false result means either an unknown
    // code or a placement the user cancelled. New displays that are to be opened by code need an
    // entry here.
    if (code == "LCPickerWidget")
        return add_picker(options);
    if (code == "LCDXDYWidget")
        return add_dxdy(options);
    if (code == "LCVerticalProfiles")
        return add_vertprofile(options);
    if (code == "LCDelayTimeWidget")
        return add_delaytime(options);
    if (code == "LCVNSMapWidget")
        return add_vns(options);
    if (code == "LCAANSMapWidget")
        return add_aans(options);
    if (code == "LCMoveoutTrendAzimuthDisplay")
        return add_trendaz(options);
    if (code == "LCMoveoutTrendDisplay")
        return add_trend(options);
    return false;
}

namespace {

// The smallest number from 1 up that no display of this kind uses, in this window's tab areas or
// as the central widget of another main window of the process.
template <class Display>
int lowestFreeNumber(const std::vector<QTabWidget*>& areas, const QMainWindow* self)
{
    // Collects numbers from two places, since a display sits either in one of this window's tabs
    // or in a window of its own. A removed tab no longer counts, so its number can be given out
    // again.
    std::set<int> used;
    for (QTabWidget* area : areas)
        for (int i = 0; i < area->count(); ++i)
            if (auto* display = qobject_cast<Display*>(area->widget(i)))
                used.insert(display->m_index);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(w);
        if (!window || window == self)
            continue;
        std::cout << "TabbedWindow::add_picker, QMainWindow, w!=this " << std::endl;
        if (auto* display = qobject_cast<Display*>(window->centralWidget()))
            used.insert(display->m_index);
    }
    // With 1, 2 and 4 in use the result is 3; with only 2 in use, or nothing at all, it is 1.
    int number = 1;
    while (used.count(number))
        ++number;
    return number;
}

// Every display of this kind of the process: tabs, removed tabs (still children of the window)
// and stand-alone windows alike.
template <class Display>
std::set<Display*> allDisplays(QWidget* self)
{
    // A set, because the same display can be reached both through a top-level widget and through
    // self, and it should be saved once. findChildren searches all levels but leaves out the
    // widget it is called on, hence the separate cast for top.
    std::set<Display*> found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* display = qobject_cast<Display*>(top))
            found.insert(display);
        for (auto* display : top->findChildren<Display*>())
            found.insert(display);
    }
    for (auto* display : self->findChildren<Display*>())
        found.insert(display);
    return found;
}

} // namespace

// Opens a further picker each time instead of bringing an existing one forward. The options are
// ignored, so the tool button can pass null.
bool TabbedWindow::add_picker(std::shared_ptr<DataStore>)
{
    const int placement = open_window();
    if (placement == 0)
        return false;
    // Taken before the new picker is created, so the picker cannot count itself.
    const int number = lowestFreeNumber<RefractionSeismicWidget>(m_tabWidgets, this);
    auto* picker = new RefractionSeismicWidget(m_merge, "Picker", number, true);
    if (placement == 2)
        open_standalone(picker, Utf8::toStd(windowTitle()), "Picker", number);
    else
        add_tab(picker, QIcon(":Images/Wiggles.png"), "Picker #" + std::to_string(number));
    // Placed only now, once the picker sits in its tab or window.
    picker->m_gatherPlot->placeWidgets();
    return true;
}

bool TabbedWindow::add_dxdy(std::shared_ptr<DataStore>)
{
    const int placement = open_window();
    if (placement == 0)
        return false;
    // Numbers are counted per display type, so "DXDY #1" can stand beside "Picker #1".
    const int number = lowestFreeNumber<DelatXDeltaYPickerWidget>(m_tabWidgets, this);
    auto* display = new DelatXDeltaYPickerWidget(m_merge, number, true);
    if (placement == 2)
        open_standalone(display, Utf8::toStd(windowTitle()), "DXDY", number);
    else
        add_tab(display, QIcon(":Images/dxdy.png"), "DXDY #" + std::to_string(number));
    display->m_gatherPlot->placeWidgets();
    return true;
}

// Brings an existing display forward or opens the first one. It looks for the tab by its text,
// then for another main window whose central widget has this type, and only then asks for a
// placement. The display comes from a callback so that nothing is built when one exists already or
// the user cancels. The tab text serves as both search key and caption.
template <class Display>
bool TabbedWindow::addOncePerMerge(const std::string& tabText, const char* operation, const char* icon,
                                   const std::function<Display*()>& make)
{
    if (try_to_select_tab(tabText))
        return true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(w);
        if (!window || window == this || !qobject_cast<Display*>(window->centralWidget()))
            continue;
        std::cout << "TabbedWindow::" << operation << ", QMainWindow, w!=this " << std::endl;
        // Top-level widgets include hidden ones, so the window is shown before it is activated.
        window->show();
        window->activateWindow();
        return true;
    }
    const int placement = open_window();
    if (placement == 0)
        return false;
    Display* display = make();
    if (placement == 2)
        open_standalone(display, Utf8::toStd(windowTitle()), tabText, -9999);
    else
        add_tab(display, QIcon(icon), tabText);
    return true;
}

bool TabbedWindow::add_trend(std::shared_ptr<DataStore>)
{
    // The display type is written out because it cannot be deduced from a lambda through
    // std::function.
    return addOncePerMerge<MoveoutTrendWidget>("Moveout trend", "add_trend", ":Images/trendicon.png",
                                               [this] { return new MoveoutTrendWidget(m_merge, false); });
}

bool TabbedWindow::add_vertprofile(std::shared_ptr<DataStore>)
{
    return addOncePerMerge<VerticalProfileWidget>("Vertical profile", "add_vertprofile", ":Images/vel_int.png",
                                                  [this] { return new VerticalProfileWidget(m_merge); });
}

// Unlike the plain trend display, this one goes straight into a tab: open_window is not asked and
// other main windows are not searched.
bool TabbedWindow::add_trendaz(std::shared_ptr<DataStore>)
{
    if (try_to_select_tab("Moveout trend - azimuth"))
        return true;
    add_tab(new MoveoutTrend_Azimuth_Widget(m_merge), QIcon(":Images/trendicon.png"), "Moveout trend - azimuth");
    return true;
}

bool TabbedWindow::add_profile(std::shared_ptr<DataStore> options)
{
    // The collection name is part of the tab text, so each collection gets its own tab and a
    // second request for it selects that tab. Null options give an empty name and the tab "Stacks
    // - ".
    const std::string name = options ? options->value_get("ProfileCollectionName", "") : std::string();
    const std::string tab = "Stacks - " + name;
    if (try_to_select_tab(tab))
        return true;
    add_tab(new ProfileManagerWidget(m_merge, name), QIcon(":Images/24x24_blkwht_stack.png"), tab);
    return true;
}

bool TabbedWindow::add_velocity(std::shared_ptr<DataStore> options)
{
    const std::string name = options ? options->value_get("VelocityVersionName", "") : std::string();
    const std::string tab = "Velocity - " + name;
    if (try_to_select_tab(tab))
        return true;
    add_tab(new VelocityPickerWidget(m_merge, name, 2), QIcon(":Images/24x24_blkwht_semblance.png"), tab);
    return true;
}

namespace {

// The model name a model display shows.
std::string modelOf(const DelayTimeWidget* display) { return display->m_modelName; }
// These overloads let bringModelForward read the name from display types it handles alike. A
// further type used with that template needs its own overload.
std::string modelOf(const VNSMapWidget* display) { return display->m_modelName; }
std::string modelOf(const AANS_ModelWidget* display) { return display->m_modelName; }

} // namespace

// Returns true when the model is already on display and has been brought forward. Other windows
// must match in display type and in model name: with windows for models A and B, a request for B
// passes over the first and activates the second. False tells the caller to open a new display.
template <class Display>
bool TabbedWindow::bringModelForward(const std::string& tabText, const char* operation, const std::string& name)
{
    if (try_to_select_tab(tabText))
        return true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(w);
        if (!window || window == this)
            continue;
        auto* display = qobject_cast<Display*>(window->centralWidget());
        if (!display)
            continue;
        const std::string shown = modelOf(display);
        std::cout << "TabbedWindow::" << operation << ", QMainWindow, w!=this " << " model " << name
                  << " cw->model() " << shown << std::endl;
        if (shown == name) {
            window->show();
            window->activateWindow();
            return true;
        }
    }
    return false;
}

template <class Display>
bool TabbedWindow::placeModelDisplay(Display* display, const std::string& standaloneName, const char* icon,
                                     const std::string& tabText, int placement)
{
    // Callers have already dealt with placement 0, so anything but 2 means a tab here. The window
    // title and tab text are separate arguments because the delay time display uses two spellings.
    if (placement == 2)
        open_standalone(display, Utf8::toStd(windowTitle()), standaloneName, -9999);
    else
        add_tab(display, QIcon(icon), tabText);
    return true;
}

bool TabbedWindow::add_delaytime(std::shared_ptr<DataStore> options)
{
    const std::string name = options ? options->value_get("ModelName_DelayTime", "") : std::string();
    const std::string tab = "DelayTime - " + name;
    if (bringModelForward<DelayTimeWidget>(tab, "add_delaytime", name))
        return true;
    const int placement = open_window();
    if (placement == 0)
        return false;
    auto* display = new DelayTimeWidget(m_merge, name);
    // A model cloned or created inside the display is listed and opens at once.
    connect(display, &DelayTimeWidget::cloned, this, &TabbedWindow::reload_menus);
    // The created name picks the string overload, so the new model takes the usual path: an
    // existing display is looked for first, then the placement is asked. Giving this window as
    // context ends the connection when the window is destroyed.
    connect(display, &DelayTimeWidget::new_model_created, this,
            [this](std::string created) { add_delaytime(created); });
    return placeModelDisplay(display, "Delay time - " + name, ":Images/24x24_blkwht_semblance_horizon.png", tab,
                             placement);
}

bool TabbedWindow::add_delaytime(const std::string& name)
{
    auto options = DataStore::instance();
    options->value_put("ModelName_DelayTime", name);
    return add_delaytime(options);
}

bool TabbedWindow::add_vns(std::shared_ptr<DataStore> options)
{
    const std::string name = options ? options->value_get("ModelName_VNS", "") : std::string();
    const std::string tab = "VNS - " + name;
    if (bringModelForward<VNSMapWidget>(tab, "add_vns", name))
        return true;
    const int placement = open_window();
    if (placement == 0)
        return false;
    return placeModelDisplay(new VNSMapWidget(m_merge, name), tab, ":Images/24x24_blkwht_volume.png", tab,
                             placement);
}

// Reached from handle_open by the code LCAANSMapWidget, although the display opened is an
// AANS_ModelWidget. Its tab text also serves as the stand-alone title.
bool TabbedWindow::add_aans(std::shared_ptr<DataStore> options)
{
    const std::string name = options ? options->value_get("ModelName_AANS", "") : std::string();
    const std::string tab = "AANS - " + name;
    if (bringModelForward<AANS_ModelWidget>(tab, "add_aans", name))
        return true;
    const int placement = open_window();
    if (placement == 0)
        return false;
    auto* display = new AANS_ModelWidget(m_merge, name);
    // A model an import or an edit writes as a copy is listed at once (the window's row is made
    // once its model is read, so the window passes the row's signal on).
    connect(display, &AANS_ModelWidget::reloadModelList, this, &TabbedWindow::reload_menus);
    return placeModelDisplay(display, tab, ":Images/24x24_blkwht_volume.png", tab, placement);
}

void TabbedWindow::add_swi(std::shared_ptr<DataStore> options)
{
    if (!options)
        options = DataStore::instance();
    // SWI is not placed as a tab; it is started through execute_GUI. The options carry the merge
    // name and project path under the same two keys that this window's constructor reads.
    options->value_put("Merge_Name", m_merge->name());
    options->value_put("QuandorPath", m_merge->projectPath());
    Tools_Qt::execute_GUI("LCSWIMainWindow", options, "");
}

void TabbedWindow::tool_picker() { add_picker(nullptr); }
void TabbedWindow::tool_dxdy() { add_dxdy(nullptr); }
void TabbedWindow::tool_vert() { add_vertprofile(nullptr); }
void TabbedWindow::tool_trend() { add_trend(nullptr); }
void TabbedWindow::tool_trendaz() { add_trendaz(nullptr); }

// ---- menu entries that open a display ---------------------------------------------------------

bool TabbedWindow::senderText(std::string& text)
{
    // sender() is set only while a slot runs in answer to a signal. When the slot is called
    // directly it is null, the result is false and text is left unchanged. The action's caption is
    // taken as the name, so menu entries must carry the exact model name.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return false;
    text = Utf8::toStd(action->text());
    return true;
}

std::shared_ptr<DataStore> TabbedWindow::mergeStore(const std::string& key, const std::string& value)
{
    auto store = DataStore::instance();
    if (!key.empty())
        store->value_put(key, value);
    return store;
}

void TabbedWindow::dt_handle_action()
{
    std::string name;
    if (senderText(name))
        add_delaytime(mergeStore("ModelName_DelayTime", name));
}

void TabbedWindow::vns_handle_action()
{
    std::string name;
    if (senderText(name))
        add_vns(mergeStore("ModelName_VNS", name));
}

void TabbedWindow::vns_handle_kill()
{
    vns_handle_action();
}

void TabbedWindow::aans_handle_action()
{
    std::string name;
    if (senderText(name))
        add_aans(mergeStore("ModelName_AANS", name));
}

void TabbedWindow::aans_handle_kill()
{
    std::string name;
    senderText(name);
}

void TabbedWindow::profile_handle_action()
{
    std::string name;
    if (senderText(name))
        add_profile(mergeStore("ProfileCollectionName", name));
}

void TabbedWindow::vel_handle_action()
{
    std::string name;
    if (senderText(name))
        add_velocity(mergeStore("VelocityVersionName", name));
}

void TabbedWindow::swi_handle_action()
{
    std::string name;
    if (!senderText(name))
        return;
    // Works like add_swi but also passes on the model chosen in the menu, under ModelName_SWI.
    auto options = mergeStore("ModelName_SWI", name);
    options->value_put("Merge_Name", m_merge->name());
    options->value_put("QuandorPath", m_merge->projectPath());
    Tools_Qt::execute_GUI("LCSWIMainWindow", options, "");
}

// ---- window events ------------------------------------------------------------------------------

void TabbedWindow::save_displays()
{
    // Goes through allDisplays and not just the open tabs, so a display whose tab was closed, or
    // that stands in its own window, is saved as well. The first three kinds store their options,
    // the stacks their picks.
    for (auto* picker : allDisplays<RefractionSeismicWidget>(this))
        picker->options_save_to_storage();
    for (auto* dxdy : allDisplays<DelatXDeltaYPickerWidget>(this))
        dxdy->options_save_to_storage();
    for (auto* trend : allDisplays<MoveoutTrendWidget>(this))
        trend->options_save_to_storage();
    // Hand picks on stacks reach disk only by a save.
    for (auto* stacks : allDisplays<ShotReceiverStackWidget>(this))
        stacks->savePicks();
}

void TabbedWindow::enterEvent(QEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    QMainWindow::enterEvent(event);
}

// Tells closeEvent whether the window may close now. It is true when no work runs or the user
// accepts losing the running ones; it is false after Cancel and also after choosing to wait, where
// the close follows later by itself.
bool TabbedWindow::closeDespiteWorks()
{
    const QStringList works = ModelWork::works();
    if (works.isEmpty())
        return true;
    // Joins the names as a sentence would: one work stands alone, and three called a, b and c give
    // "a, b and c".
    QString named = works.size() == 1 ? works.front()
                                      : QStringList(works.mid(0, works.size() - 1)).join(", ") + " and " + works.back();
    named[0] = named[0].toUpper();
    QMessageBox box(QMessageBox::Question, "A work is still running",
                    named + (works.size() == 1 ? " is" : " are") +
                        " still running.\nClosing the project window now ends the program, and what is still "
                        "running is lost.",
                    QMessageBox::NoButton, this);
    // Plain text keeps a work name with markup characters from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton* later = box.addButton("Close once it has ended", QMessageBox::AcceptRole);
    QPushButton* now = box.addButton("Close now", QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Enter then picks the choice that loses no running work.
    box.setDefaultButton(later);
    box.exec();
    if (box.clickedButton() == now)
        return true;
    // Cancel also withdraws an earlier wish to wait, since the flag is set anew at each answer. A
    // watch left from before then finds it false and does nothing.
    m_closeOnceWorksEnd = box.clickedButton() == later;
    if (m_closeOnceWorksEnd) {
        // Closed by itself from the turn after the last work's end (its result handed over).
        disconnect(m_watchingWorks);
        // The old watch is dropped first so that repeated close attempts do not pile up
        // connections. The condition is tested again inside the timer, because a new work may have
        // started or the user may have cancelled in between. close() then comes back through
        // closeEvent, which finds no work and asks nothing.
        m_watchingWorks = connect(&ModelWork::singleton(), &ModelWork::changed, this, [this] {
            if (m_closeOnceWorksEnd && ModelWork::works().isEmpty())
                QTimer::singleShot(0, this, [this] {
                    if (m_closeOnceWorksEnd && ModelWork::works().isEmpty())
                        close();
                });
        });
        statusBar()->showMessage("The window closes once " + works.join(", ") + (works.size() == 1 ? " has" : " have") +
                                 " ended.");
    }
    return false;
}

void TabbedWindow::closeEvent(QCloseEvent* event)
{
    // Ending the program ends its works too, their saves not made: the user is asked first.
    if (!closeDespiteWorks()) {
        event->ignore();
        return;
    }
    // Must come before the process ends below, since std::_Exit runs no destructors that could
    // still save anything.
    save_displays();
    std::cout << "TabbedWindow::closeEvent " << std::endl;
    // std::_Exit is not certain to write out buffered C streams, so they are flushed here.
    std::fflush(nullptr);
    event->accept();
    // The process ends with its project window, stand-alone displays included: through the
    // application's event loop when one runs (the program returns 0 from it), else at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        // Asks the running event loop to return, which lets the program leave in its normal way
        // after this handler is done.
        QCoreApplication::exit(0);
        return;
    }
    // Without a running loop QCoreApplication::exit would have no effect, so the process is ended
    // directly, with no static destructors or exit handlers run.
    std::_Exit(0);
}

} // namespace Velmora
