/*
 * Shows the profiles of one collection as lines on a map, plots the stacks of the profile picked
 * there, and starts the jobs that make profiles and stacks. A map click sets m_profile;
 * reloadListOfStacks then fills the lists from that profile's stack folders, and reloadMainPlot
 * draws the stack named by m_currentStack. The folders on disk are the source of what is listed,
 * so they are read again after each change. The end of a job comes back through ipc_jobupdate,
 * which reloads the map and the lists.
 */
#include "Refraction/ProfileManagerWidget.h"

#include "Gather/Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_LineSegments.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/AddProfilesWidget.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stack/Profile.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>
#include <set>

namespace Velmora {

namespace {

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// Names pass to the widgets as UTF-8 and come back through Utf8::toStd, so the text of a list item
// can be used again as the folder name it came from.
QString text(const std::string& s)
{
    return Utf8::toQt(s);
}

// The capper is asked for at each click, not when the buttons are made, because the plot's capper
// does not exist yet when createMainPlotWidget builds its row. The owner is the context of both
// connections, so they end with it.
void captureButtons(BoxLayoutWidget* row, QObject* owner, const std::function<std::shared_ptr<ScreenCapper>()>& capper)
{
    QToolButton* save = row->addToolButton(QIcon(":Images/66.png"), "Screen capture", 0, nullptr, nullptr);
    QToolButton* clip = row->addToolButton(QIcon(":Images/Camera.png"), "Screen capture", 0, nullptr, nullptr);
    QObject::connect(save, &QToolButton::clicked, owner, [capper] { capper()->screenshot(); });
    QObject::connect(clip, &QToolButton::clicked, owner, [capper] { capper()->screenshot_justclip(); });
}

} // namespace

// The build order matters: createLeft makes the map and the status label that reload_map uses, and
// createMainPlotWidget makes the plot that m_plotScreenCapper is bound to. The three event
// handlers can come last, since reloadMainPlot adds them to the plot only when a picked profile
// has the current stack, and a profile is picked by a map click.
ProfileManagerWidget::ProfileManagerWidget(std::shared_ptr<Program_Merge> merge, const std::string& collectionName)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_collectionName(collectionName)
{
    // The name becomes a folder under the merge: one plain path element or nothing is made.
    if (QuandorFileSystem::name_valid(m_collectionName)) {
        m_collectionPath = m_merge->path_sub("ProfileCollections") + "/" + m_collectionName;
        qfs().path_create(m_collectionPath);
        qfs().path_create(m_collectionPath + "/ScreenCaps");
    } else {
        // The window is still built after this message. m_collectionPath stays empty, which
        // profileFolders takes as a collection with no profiles, so the map shows no lines.
        QMessageBox box(QMessageBox::Critical, "Cannot create collection", "Collection name not valid",
                        QMessageBox::Ok, nullptr);
        box.exec();
    }

    BoxLayoutWidget* header = addHorizontalBoxLayoutWidget(0, 3, 3);
    m_headerLabel = header->addColorLabel("", 0, Qt::AlignCenter);
    // Escaped because the label may take its text as rich text, where a "<" or "&" in a merge or
    // collection name would be read as markup.
    m_headerLabel->setTextBlue(
        text("Merge: " + m_merge->name() + " ===== Profile collection: " + m_collectionName).toHtmlEscaped());
    m_headerLabel->setFont(QFont("Courier"));
    Tools_Qt::fontResize(m_headerLabel, 5, false);
    captureButtons(header, this, [this] { return screenCapper(); });

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(createLeft());
    m_mainTabs = new QTabWidget;
    m_mainTabs->addTab(createMainPlotWidget(), "Single gather");
    splitter->addWidget(m_mainTabs);
    // Extra width goes to the plot tabs; the left side keeps its size when the window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    addWidget(splitter, 10);

    m_plotScreenCapper = std::make_shared<ScreenCapper>(m_mainPlot);
    m_plotScreenCapper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    m_plotScreenCapper->ImageName = "PROMAN_PROFILE_";

    reload_map();
    m_mouseClickUIH = std::make_shared<MouseClickUIH>();
    m_keyClickUIH = std::make_shared<KeyClickUIH>();
    m_mouseMoveUIH = std::make_shared<MouseMoveUIH>();
    connect(m_mouseClickUIH.get(), &UIH::userEvent, this, &ProfileManagerWidget::handleUIH_MouseClick);
    connect(m_keyClickUIH.get(), &UIH::userEvent, this, &ProfileManagerWidget::handleUIH_KeyClick);
    connect(m_mouseMoveUIH.get(), &UIH::userEvent, this, &ProfileManagerWidget::handleUIH_MouseMove);
    // The controller is a singleton that reports on jobs of other windows too, so the slot itself
    // sorts out which updates belong to this merge and collection.
    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate, this, &ProfileManagerWidget::ipc_jobupdate);
}

ProfileManagerWidget::~ProfileManagerWidget() = default;

std::shared_ptr<ScreenCapper> ProfileManagerWidget::screenCapper()
{
    // Made at the first request and then kept, so both header buttons work with the same capper
    // and its settings.
    if (!m_screenCapper) {
        m_screenCapper = std::make_shared<ScreenCapper>(this);
        m_screenCapper->OutputDirectory = m_merge->path_sub("ScreenCaps");
        m_screenCapper->ImageName = "PROMAN_WINDOW_";
    }
    return m_screenCapper;
}

// ---- layout -------------------------------------------------------------------------------------

QWidget* ProfileManagerWidget::createLeft()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* top = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    auto* tabs = new QTabWidget;
    tabs->addTab(createNewProfileWidget(), "Profiles");
    m_displayWidget = new GatherDisplayWidget(true);
    // These settings are made before the changed signal is connected. createLeft runs before
    // createMainPlotWidget, so a signal at this point would reach reloadMainPlot while m_mainPlot
    // is still null.
    m_displayWidget->m_colorPos->m_color = QColor(0, 0, 0);
    m_displayWidget->m_chkIndividualScaling->setChecked(true);
    connect(m_displayWidget, &GatherDisplayWidget::changed, this, &ProfileManagerWidget::reloadMainPlot);
    tabs->addTab(m_displayWidget, "Display");
    tabs->addTab(createStackSelection(), "Stacks");
    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    // The file name is also set ahead of the connection below, for the same reason.
    m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/ProfileStacks" + ".stream");
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &ProfileManagerWidget::reloadMainPlot);
    tabs->addTab(m_streamEditor, "Flow");
    top->addWidget(tabs, 10);
    BoxLayoutWidget* row = top->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload map", 0, this, SLOT(reload_map()));
    m_statusLabel = row->addColorLabel("", 10, Qt::AlignCenter);
    splitter->addWidget(top);

    m_map = new RefractionMapWidget(m_merge, true);
    // A click only reports where it was: it picks a profile here, not a shot or a station.
    m_map->m_signalOnly = true;
    connect(m_map, &RefractionMapWidget::leftClickSignal, this, &ProfileManagerWidget::handleMapClick);
    splitter->addWidget(m_map);
    // The map is where profiles are picked: it takes the height the buttons do not need.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setSizes({250, 600});
    Tools_Qt::fontResize(splitter, -1, true);
    return splitter;
}

QWidget* ProfileManagerWidget::createNewProfileWidget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    panel->addPushButton("Add new free-form profiles to collection ", 0, this, SLOT(add_new_profiles()));
    panel->addPushButton("Generate stacks on all profiles using all statics", 0, this, SLOT(stack()));
    panel->addPushButton("Delete all stacks on all profiles", 0, this, SLOT(deleteAllStacks()));
    panel->addSpacing(20);
    panel->addPushButton("Reload basemap", 0, this, SLOT(reload_map()));
    panel->addStretch(10);
    return panel;
}

QWidget* ProfileManagerWidget::createStackSelection()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    // reloadMainPlot passes the position in this list to the stack, not the number of bins: "Do
    // not mix traces" is 0 and "7 bin mixing" is 3. Inserting or reordering entries changes which
    // mixing is asked for.
    std::vector<std::string> mixing{"Do not mix traces", "3 bin mixing", "5 bin mixing", "7 bin mixing",
                                    "9 bin mixing"};
    m_traceMixing = grid->addLabelComboStringList("Trace mixing", 0, mixing, this, SLOT(reloadMainPlot()));

    GroupBoxLayoutWidget* selected = panel->addGroupBox(10, "Selected stacks", new QVBoxLayout, 3, 3);
    BoxLayoutWidget* clearRow = selected->addHorizontalBoxLayoutWidget(0, 3, 3);
    clearRow->addPushButton("Clear selection", 0, this, SLOT(clearSelectedStacks()));
    clearRow->addStretch(10);
    m_selectedList = new QListWidget;
    connect(m_selectedList, &QListWidget::currentRowChanged, this, &ProfileManagerWidget::handleList_Selected);
    selected->addWidget(m_selectedList, 10);
    panel->addSpacing(16);

    GroupBoxLayoutWidget* available = panel->addGroupBox(10, "Available stacks", new QVBoxLayout, 3, 3);
    m_availableList = new QListWidget;
    connect(m_availableList, &QListWidget::currentRowChanged, this, &ProfileManagerWidget::handleList_All);
    available->addWidget(m_availableList, 10);

    BoxLayoutWidget* reloadRow = panel->addHorizontalBoxLayoutWidget(0, 3, 3);
    reloadRow->addPushButton("Reload stacks", 0, this, SLOT(reloadListOfStacks()));
    reloadRow->addStretch(10);
    return panel;
}

QWidget* ProfileManagerWidget::createMainPlotWidget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    BoxLayoutWidget* row = panel->addHorizontalBoxLayoutWidget(0, 3, 3);
    captureButtons(row, this, [this] { return m_plotScreenCapper; });
    m_stackLabel = row->addColorLabel("", 10, Qt::AlignCenter);
    Tools_Qt::fontResize(m_stackLabel, 4, false);
    m_mainPlot = new Painter_CompositeWidget(this, false, false, 1000);
    m_mainPlot->setLockOnZoom(true);
    panel->addWidget(m_mainPlot, 10);
    Tools_Qt::fontResize(panel, -1, true);
    return panel;
}

// ---- profiles on the map ------------------------------------------------------------------------

std::vector<std::string> ProfileManagerWidget::profileFolders()
{
    std::vector<std::string> profiles;
    // An empty path means the collection name was refused; a folder that does not exist is
    // likewise treated as an empty collection.
    if (m_collectionPath.empty() || !qfs().path_exists(m_collectionPath))
        return profiles;
    for (const std::string& d : qfs().subdirs(m_collectionPath)) {
        // A subfolder counts as a profile only once its options.store has content. This leaves out
        // "ScreenCaps", which the constructor makes beside the profiles and puts no options in,
        // and a profile folder whose options are not written yet.
        const std::string options = m_collectionPath + "/" + d + "/options.store";
        if (qfs().file_exists(options) && qfs().file_length(options) > 0)
            profiles.push_back(d);
    }
    return profiles;
}

// Rebuilds the lines from the folders on disk. m_profile is kept, so the picked profile stays
// current and its plot stays up, though the status text is cleared until the next map click.
void ProfileManagerWidget::reload_map()
{
    m_map->m_overlays.clear();
    m_profileLines.clear();
    m_statusLabel->setText("");
    for (const std::string& d : profileFolders()) {
        const std::string folder = m_collectionPath + "/" + d;
        // Has to come before path.csv is read two lines below.
        Profile::confirm_path_file(folder);
        auto line = std::make_shared<PR_LineSegments>();
        line->m_points = qfs().double_pair_read_csv(folder + "/path.csv");
        line->m_label = d;
        // The line objects are new, so the highlight is set again by comparing names with the
        // picked profile.
        line->m_selected = m_profile && m_profile->m_name == d;
        // Both lists hold the same line object. handleMapClick changes m_selected through
        // m_profileLines, and the map shows it through m_overlays without the overlays being built
        // again.
        m_profileLines.push_back(line);
        m_map->m_overlays.push_back(line);
    }
    m_map->overlays_add(true);
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

// Picks the profile whose line is nearest to the click, however far away it is. The comparison is
// strict, so of two lines at the same distance the earlier one in m_profileLines wins.
void ProfileManagerWidget::handleMapClick(double x, double y)
{
    if (m_profileLines.empty())
        return;
    double best = 1e20;
    std::shared_ptr<PR_LineSegments> closest;
    for (const auto& line : m_profileLines) {
        // Each line is deselected in the same pass that looks for the nearest, so at most one is
        // left highlighted.
        line->m_selected = false;
        const double d = line->distanceFromLine(x, y);
        if (d < best) {
            best = d;
            closest = line;
        }
    }
    // Reached only if no distance was below 1e20, for example when they are all NaN; the previous
    // profile then stays current.
    if (!closest)
        return;
    closest->m_selected = true;
    const std::string fullPath = m_collectionPath + "/" + closest->m_label;
    std::cout << "ProfileManagerWidget::handleMapClick " << "  fullPath  " << fullPath << "  closest->Label  "
              << closest->m_label << std::endl;
    // A new Profile is made at each pick, even when the same line is clicked again, so nothing
    // held by the old object is carried over.
    m_profile = std::make_shared<Profile>(closest->m_label, fullPath);
    m_profile->print_datarange();
    m_statusLabel->setTextBlue(text(m_profile->description()).toHtmlEscaped());
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
    // The selected names and m_currentStack outlive the change of profile. If line P1 was showing
    // stack "A" and P2 has a stack "A" too, picking P2 plots its "A" at once.
    reloadListOfStacks();
    reloadMainPlot();
}

// ---- stacks -------------------------------------------------------------------------------------

void ProfileManagerWidget::refillSelectedList()
{
    // Clearing the list also drops its current row, so after a refill no entry is current until
    // the user picks one or presses an arrow key.
    m_selectedList->clear();
    for (const std::string& name : m_selectedStacks)
        m_selectedList->addItem(text(name));
}

void ProfileManagerWidget::reloadListOfStacks()
{
    m_availableStacks.clear();
    // Without a profile the method ends before the list widgets are touched.
    if (!m_profile)
        return;
    if (qfs().path_exists(m_profile->m_stacksPath))
        m_availableStacks = qfs().subdirs(m_profile->m_stacksPath);
    m_availableList->clear();
    m_selectedList->clear();
    // The old selection is copied before it is cleared, then rebuilt from the stacks this profile
    // has. With B, A, B selected and A, C on disk, only A remains: missing names drop out, repeats
    // merge, and the order becomes that of the folders.
    const std::set<std::string> remembered(m_selectedStacks.begin(), m_selectedStacks.end());
    m_selectedStacks.clear();
    for (const std::string& name : m_availableStacks) {
        m_availableList->addItem(text(name));
        if (remembered.count(name)) {
            m_selectedStacks.push_back(name);
            m_selectedList->addItem(text(name));
        }
    }
}

// Runs when the current row changes, by mouse or keyboard, and appends that stack to the
// selection. Clicking the row that is already current sends no signal and so adds nothing.
void ProfileManagerWidget::handleList_All(int row)
{
    // Clearing the list reports row -1, which must not be taken for a choice.
    if (row < 0 || row >= m_availableList->count() || !m_availableList->currentItem())
        return;
    m_selectedStacks.push_back(Utf8::toStd(m_availableList->currentItem()->text()));
    refillSelectedList();
}

void ProfileManagerWidget::handleList_Selected(int row)
{
    // refillSelectedList and reloadListOfStacks clear this list and so send row -1 here; returning
    // keeps m_currentStack and the plot as they are.
    if (row < 0 || row >= m_selectedList->count() || !m_selectedList->currentItem())
        return;
    m_currentStack = Utf8::toStd(m_selectedList->currentItem()->text());
    reloadMainPlot();
}

void ProfileManagerWidget::clearSelectedStacks()
{
    m_selectedList->clear();
    m_selectedStacks.clear();
    // The plot is emptied directly instead of through reloadMainPlot, which would draw the stack
    // named by m_currentStack again.
    m_mainPlot->m_painter->clearRenderables_Base();
    m_mainPlot->unzoom();
    m_mainPlot->update();
}

// The arrow keys step through the selected stacks: left and up go back one, right and down go
// forward one, and other keys are ignored. The sender is not needed, as the key is read from
// m_keyClickUIH.
void ProfileManagerWidget::handleUIH_KeyClick(UIH*)
{
    const int count = m_selectedList->count();
    if (count == 0)
        return;
    const int key = m_keyClickUIH->m_Key;
    int row = m_selectedList->currentRow();
    if (key == Qt::Key_Left || key == Qt::Key_Up)
        row -= 1;
    else if (key == Qt::Key_Right || key == Qt::Key_Down)
        row += 1;
    else
        return;
    // With no current row the step has no starting point, since currentRow is -1, so either
    // direction begins at the first stack.
    if (m_selectedList->currentRow() < 0)
        row = 0;
    // The ends do not wrap around. With 3 stacks and row 2 current, a right key gives 3, which is
    // held at 2.
    row = std::max(0, std::min(count - 1, row));
    // A changed row already runs handleList_Selected through its signal. At either end the row
    // stays the same and no signal comes, so the two lines below are what redraws the stack then.
    m_selectedList->setCurrentRow(row);
    m_currentStack = Utf8::toStd(m_selectedList->currentItem()->text());
    reloadMainPlot();
}

void ProfileManagerWidget::handleUIH_MouseClick(UIH*) {}

void ProfileManagerWidget::handleUIH_MouseMove(UIH*) {}

void ProfileManagerWidget::handleStackCombo()
{
    reloadMainPlot();
}

// Draws m_currentStack of the picked profile from scratch. Other slots call it after any change to
// the profile, stack, mixing or display settings, so it takes its whole input from the members and
// widgets.
void ProfileManagerWidget::reloadMainPlot()
{
    m_stackLabel->setText("");
    m_mainPlot->m_painter->clearRenderables_Base();
    // The handlers are taken off here and put back at the end, so repeated reloads do not add them
    // twice. With no stack to show they stay off, and the arrow keys on the plot do nothing.
    m_mainPlot->clearUIH();
    // The name may belong to a stack of the previously picked profile, so it is checked against
    // this one; a name it lacks leaves an empty plot.
    if (!m_profile || !m_profile->stack_exists(m_currentStack)) {
        m_mainPlot->unzoom();
        m_mainPlot->update();
        return;
    }
    m_stackLabel->setTextBlue(text(m_currentStack).toHtmlEscaped());
    m_stack = m_profile->stack_get(m_currentStack);
    // A stack that could not be had gives a null gather, and then only the axis lines are drawn.
    m_stackGather = m_stack ? m_stack->gather(m_traceMixing->currentIndex()) : nullptr;
    if (m_stackGather) {
        auto wiggles = std::make_shared<PR_Wiggles>();
        wiggles->setEnsemble(m_stackGather);
        m_displayWidget->prepPR(wiggles);
        m_mainPlot->addRenderable_Base(wiggles, 0);
    }
    auto grid = std::make_shared<PR_AxisLines>(true, false);
    grid->m_pen = PR_Pixels::pen(QColor(170, 250, 170), 1);
    m_mainPlot->addRenderable_Base(grid, 1);
    m_mainPlot->setScaleMethod(2);
    m_mainPlot->unzoom();
    m_mainPlot->addUIH(m_mouseClickUIH);
    m_mainPlot->addUIH(m_keyClickUIH);
    m_mainPlot->addUIH(m_mouseMoveUIH);
    m_mainPlot->update();
}

void ProfileManagerWidget::deleteAllStacks()
{
    // The plot and the selection let go of the stacks before their folders are removed.
    clearSelectedStacks();
    // Only each profile's "Stacks" goes: its bins, path and options stay.
    for (const std::string& d : profileFolders()) {
        const std::string stacks = m_collectionPath + "/" + d + "/Stacks";
        if (qfs().path_exists(stacks))
            qfs().path_removeAll(stacks);
    }
    // The lists are read again from disk, where the picked profile now has no stacks left to
    // offer.
    reloadListOfStacks();
}

// ---- jobs ---------------------------------------------------------------------------------------

void ProfileManagerWidget::add_new_profiles()
{
    auto* content = new AddProfilesWidget(m_merge, m_collectionName);
    content->setMinimumWidth(600);
    WidgetDialog dialog(nullptr, "Add new free-form profiles", content, true);
    dialog.exec();
    // Neither a cancelled dialog nor one accepted without a drawn line starts a job.
    if (!dialog.m_accepted || content->m_drawnLines.empty())
        return;

    // Sized to what is written, so the record carries no tail after the last vertex.
    uint64_t size = 4;
    // The leading 4 bytes hold the line count; each line adds 4 for its vertex count and 16 for
    // each vertex, an x and a y of 8 bytes. Two lines of 3 and 2 vertices take 4 + 52 + 36 = 92
    // bytes.
    for (const auto& line : content->m_drawnLines)
        size += 4 + 16 * line->m_points.size();
    auto profiles = Buffer::instance(size);
    profiles->putInt32(int32_t(content->m_drawnLines.size()));
    for (const auto& line : content->m_drawnLines) {
        // The vertex count goes ahead of the coordinates because the lines differ in length and
        // nothing separates them in the buffer.
        profiles->putInt32(int32_t(line->m_points.size()));
        for (const auto& [x, y] : line->m_points) {
            profiles->putDouble(x);
            profiles->putDouble(y);
        }
    }
    profiles->m_position = 0;

    auto job = DataStore::instance();
    job->buffer_put("Profiles", profiles);
    job->value_put("m_le_bin_spacing", Utf8::toStd(content->m_le_bin_spacing->text()));
    job->value_put("m_le_bin_radius", Utf8::toStd(content->m_le_bin_radius->text()));
    job->value_put("m_leTime0", Utf8::toStd(content->m_leTime0->text()));
    job->value_put("m_leMaxTime", Utf8::toStd(content->m_leMaxTime->text()));
    job->value_put("m_leDigi", Utf8::toStd(content->m_leDigi->text()));
    job->value_put("Merge_Name", m_merge->name());
    job->value_put("QuandorPath", m_merge->projectPath());
    job->value_put("ProfileCollectionName", m_collectionName);
    job->value_put("ClassName", "GenerateProfileUsingLines");
    Tools_Qt::execute_SingleCPU(job);
}

void ProfileManagerWidget::stack()
{
    // Both files lie beside the collections, not inside one, so the last used options and flow are
    // shared by all profile collections of the merge.
    const std::string folder = m_merge->path_sub("ProfileCollections");
    const std::string optionsFile = folder + "/StackCreation.options";
    const std::string streamFile = folder + "/StackCreation.stream";
    std::shared_ptr<DataStore> options;
    // A missing or empty file, or one that yields no store, leads to a new store; the fields then
    // show the defaults PREFIX, 0 and 20000.
    if (qfs().file_exists(optionsFile) && qfs().file_length(optionsFile) > 0)
        options = qfs().dataStore_read(optionsFile);
    if (!options)
        options = DataStore::instance();

    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Stack prefix", text(options->value_get("leName", "PREFIX")), 0,
                                             nullptr, nullptr);
    QLineEdit* minOffset = grid->addLabelLineEdit("Minimum offset", text(options->value_get("leMinOff", "0")), 1,
                                                  nullptr, nullptr);
    QLineEdit* maxOffset = grid->addLabelLineEdit("Maximum offset", text(options->value_get("leMaxOff", "20000")), 2,
                                                  nullptr, nullptr);
    const std::vector<std::string> velocities = m_merge->velocity_list();
    if (velocities.empty()) {
        // No dialog has taken the panel yet, so it is deleted here along with the fields already
        // placed in it.
        delete panel;
        QMessageBox::critical(nullptr, "Cannot create stacks", "Need to define a stacking velocity", QMessageBox::Ok);
        return;
    }
    QComboBox* velocity = grid->addLabelCombo("Velocity field", 3, nullptr, nullptr);
    for (const std::string& v : velocities)
        velocity->addItem(text(v));
    const QString chosen = text(options->value_get("Velocity", ""));
    // The velocity used last is selected again, ignoring case. If it is no longer in the merge's
    // list, the combo box keeps its own initial choice.
    for (int i = 0; i < velocity->count(); ++i)
        if (velocity->itemText(i).compare(chosen, Qt::CaseInsensitive) == 0) {
            velocity->setCurrentIndex(i);
            break;
        }
    auto* editor = new StreamEditorWidget();
    editor->m_sharedData->m_merge = m_merge;
    editor->setFileName(streamFile);
    panel->addWidget(editor, 10);

    WidgetDialog dialog(nullptr, "Stack generation", panel, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    // The edits are saved and applied before the sequence is serialized, so that the job gets the
    // flow as it stood when the dialog was accepted.
    editor->save();
    editor->applyEdits();
    auto stream = Buffer::instance(100);
    editor->m_sequence->serialize_STL(stream);
    options->buffer_put("Stream", stream);
    // These are the keys the fields were filled from above, so the next dialog opens with the
    // values of this run.
    options->value_put("leMinOff", Utf8::toStd(minOffset->text()));
    options->value_put("leMaxOff", Utf8::toStd(maxOffset->text()));
    options->value_put("leName", Utf8::toStd(name->text()));
    options->value_put("Velocity", Utf8::toStd(velocity->currentText()));
    options->value_put("Merge_Name", m_merge->name());
    options->value_put("QuandorPath", m_merge->projectPath());
    options->value_put("ClassName", "GenerateProfileStacks");
    options->value_put("ProfileCollectionName", m_collectionName);
    // The same store serves as the remembered options and as the job description. The merge,
    // project and collection entries are put anew on each run, so those read from the file never
    // decide where a job works.
    qfs().dataStore_save(optionsFile, options);
    Tools_Qt::execute_SingleCPU(options);
    QMessageBox::information(nullptr, "Stack creation started", "The basemap will automatically reload when job done",
                             QMessageBox::Ok);
}

void ProfileManagerWidget::ipc_handle_message(std::shared_ptr<DataStore>)
{
    std::cout << "ProfileManagerWidget::ipc_handle_message()" << std::endl;
}

void ProfileManagerWidget::ipc_jobupdate(std::shared_ptr<DataStore> status)
{
    if (!status)
        return;
    // The keys are the ones add_new_profiles and stack put into their jobs. A status that lacks
    // one reads as an empty string and is dropped by the comparison with this window's names.
    const std::string merge = status->value_get("Merge_Name", "");
    const std::string collection = status->value_get("ProfileCollectionName", "");
    const std::string state = status->value_get("Status", "");
    if (merge != m_merge->name() || collection != m_collectionName)
        return;
    std::cout << "ProfileManagerWidget::ipc_jobupdate " << " merge " << merge << " profile " << collection
              << " status " << state << std::endl;
    // Other states change nothing on screen. The finished job may have added profiles or stacks,
    // so both are read from disk again; the plot itself is not redrawn.
    if (state == "Finished") {
        reload_map();
        reloadListOfStacks();
    }
}

} // namespace Velmora
