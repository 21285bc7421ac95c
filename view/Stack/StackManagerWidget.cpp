/*
 * Compares stacks by keeping one map location and one selected index over a fixed set of panels. A
 * map click stores the location and sends it to every panel, while handleStreamEditor reruns the
 * processing on the sections they hold; both end in a redraw of the selected panel's sections.
 * Selecting a panel, by radio button or arrow key, reloads no sections: map, plots and history are
 * redrawn from what that panel already holds. Those redraws need the widgets of both sides, so the
 * constructor selects panel 0 last.
 */
#include "Stack/StackManagerWidget.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Job/Job_Launch.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stack/SMW_Stack.h"
#include "Stack/StackSections.h"
#include "Stack/Stack_Old.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

namespace {
// Also the number of entries in m_panels, so valid indices run from 0 to 3.
constexpr int kPanelCount = 4;
const QString kNewStack = "Create new stack";
} // namespace

StackManagerWidget::StackManagerWidget(std::shared_ptr<Program_Merge> merge)
    : StackSectionsWindow(std::move(merge))
{
    addWidget(createLeftWidget());
    addWidget(createRightWidget());
    // With stretch 0 against 10, extra width goes to the sections on the right.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    // Checking panel 0's button emitted no pressed signal, so the first drawing has to be asked
    // for here.
    handleRadio(0);
}

StackManagerWidget::~StackManagerWidget() = default;

// ---- layout -------------------------------------------------------------------------------------

QWidget* StackManagerWidget::createLeftWidget()
{
    // The editor comes before createMainWidget, because each panel built there copies the
    // m_streamEditor pointer and keeps it.
    createStreamEditor("Stacks.stream");

    auto* splitter = new QSplitter(Qt::Vertical);
    auto* buttons = new BoxLayoutWidget(new QHBoxLayout(), 3, 3);
    buttons->addPushButton("Screen capture", 0, this, SLOT(handleScreenCap()));
    buttons->addStretch(10);

    m_leftTabs = new QTabWidget();
    m_leftTabs->addTab(createMainWidget(), QIcon(":Images/24x24_blkwht_volume.png"), "");
    m_leftTabs->addTab(createMapOptionsWidget(), QIcon(":Images/Windows.png"), "");
    m_leftTabs->addTab(m_streamEditor, QIcon(":Images/61.png"), "");

    m_map = new Painter_CompositeWidget(nullptr, false, true, 3);
    splitter->addWidget(buttons);
    splitter->addWidget(m_leftTabs);
    splitter->addWidget(m_map);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    splitter->setStretchFactor(2, 0);
    return splitter;
}

QWidget* StackManagerWidget::createMainWidget()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = box->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton(kNewStack, 0, this, SLOT(handleNewStack()));
    row->addPushButton("Reload stacks", 0, this, SLOT(handleReloadStacks()));
    row->addStretch(10);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    grid->gridLayout()->setColumnStretch(0, 10);
    grid->gridLayout()->setColumnStretch(1, 5);
    grid->gridLayout()->setColumnStretch(2, 0);
    for (int i = 0; i < kPanelCount; ++i) {
        auto panel = std::make_shared<SMW_Stack>(m_merge, m_streamEditor, i);
        grid->addWidget(panel->m_comboStack, i, 0);
        grid->addWidget(panel->m_comboVersion, i, 1);
        grid->addWidget(panel->m_radio, i, 2);
        // Agrees with m_selected, which starts at 0. The two must match, since a panel emits
        // changed() only while its button is checked and handleChanged drops other indices.
        if (i == 0)
            panel->m_radio->setChecked(true);
        connect(panel.get(), &SMW_Stack::radio, this, &StackManagerWidget::handleRadio);
        connect(panel.get(), &SMW_Stack::changed, this, &StackManagerWidget::handleChanged);
        // A connection does not keep its sender alive: without this entry the panel would be
        // destroyed at the end of the pass.
        m_panels.push_back(panel);
    }
    // Every panel starts at the centre node of panel 0's stack, each snapped to its own grid.
    m_mapX = m_panels[0]->m_x;
    m_mapY = m_panels[0]->m_y;
    // Panel 0 already stands at this location, and a panel without a stack has no grid to snap to.
    for (int i = 1; i < kPanelCount; ++i)
        if (m_panels[i]->m_stack)
            m_panels[i]->setWorldLocation(m_mapX, m_mapY);
    box->addColorLabel("", 0, Qt::AlignCenter)->setTextBlue("History of selected stack");
    m_history = new QListWidget();
    box->addWidget(m_history, 10);
    Tools_Qt::fontResize(box, -1, true);
    return box;
}

QWidget* StackManagerWidget::createMapOptionsWidget()
{
    // The page holds only a stretch, but its creation is also where the map handlers are set up,
    // so removing the tab would remove this call with it.
    createMapHandlers();
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    box->addStretch(10);
    return box;
}

QWidget* StackManagerWidget::createRightWidget()
{
    m_rightTabs = createSectionTabs();
    return m_rightTabs;
}

// ---- panels -------------------------------------------------------------------------------------

void StackManagerWidget::handleRadio(int index)
{
    // Set first, because the three redraws below find their panel through m_selected.
    m_selected = index;
    handleReloadMap();
    handleReloadMainIC();
    populateHistory();
}

void StackManagerWidget::handleChanged(int index)
{
    // A press moves m_selected at once while the check mark follows on release, so the emitting
    // panel is compared with the selection.
    if (index != m_selected)
        return;
    handleReloadMap();
    handleReloadMainIC();
    populateHistory();
}

void StackManagerWidget::handleReloadStacks()
{
    // No redraw is asked for here: each reload runs through to the version handler, where the
    // checked panel emits changed().
    for (const auto& panel : m_panels)
        panel->handleReloadComboStack();
}

bool StackManagerWidget::checkUpDownKey(int key)
{
    int next = m_selected;
    if (key == Qt::Key_Up && m_selected > 0)
        next = m_selected - 1;
    else if (key == Qt::Key_Down && m_selected < kPanelCount - 1)
        next = m_selected + 1;
    // The selection does not wrap. With four panels, Down at index 2 gives 3, but Down at 3 leaves
    // next at 3 and returns false, as any other key does.
    if (next == m_selected)
        return false;
    {
        // The button stays silent while its mark is moved; the blocker ends with this scope,
        // before the redraw.
        const QSignalBlocker quiet(m_panels[next]->m_radio);
        m_panels[next]->m_radio->setChecked(true);
    }
    // Called directly, since setChecked does not emit pressed, the signal through which a panel
    // reports a click.
    handleRadio(next);
    return true;
}

void StackManagerWidget::populateHistory()
{
    // Cleared before the check, so a panel without a stack shows an empty list and not the
    // previous panel's history.
    m_history->clear();
    const auto& stack = m_panels[m_selected]->m_stack;
    if (!stack)
        return;
    m_history->addItems(Utf8::toQt(stack->m_history));
}

void StackManagerWidget::loadGathers()
{
    // Every panel gets the window's own location, not another panel's snapped one. For x = 110,
    // nodes 25 apart from 0 give 100 and nodes 40 apart give 120, and neither result affects the
    // other.
    for (const auto& panel : m_panels)
        panel->setWorldLocation(m_mapX, m_mapY);
    handleStreamEditor();
}

void StackManagerWidget::handleStreamEditor()
{
    // Processing starts from each panel's input sections rather than its last result, so nothing
    // is loaded again. Panels that are not selected are renewed too, as selecting one later only
    // draws what it holds.
    for (const auto& panel : m_panels)
        panel->processInputGathers();
    handleReloadMainIC();
}

// ---- plots --------------------------------------------------------------------------------------

void StackManagerWidget::handleReloadMainIC()
{
    // The old sections go first, so the early return below leaves none of the previous panel's on
    // show.
    StackSections::clearSections(m_inlinePlot, m_crosslinePlot);
    SMW_Stack& panel = *m_panels[m_selected];
    if (!panel.m_inlineProcessed) {
        m_inlinePlot->unzoom();
        return;
    }
    const QString title = "Stack: " + panel.m_comboStack->currentText() + "  Version: " + panel.m_comboVersion->currentText();
    showSections(title, panel.m_inlineWiggles, panel.m_crosslineWiggles, panel.m_inlineProcessed,
                 panel.m_crosslineProcessed);
}

void StackManagerWidget::handleReloadMap()
{
    showMap(m_panels[m_selected]->m_stack);
}

void StackManagerWidget::handleScreenCap()
{
    StackSections::capture(m_screenCapper, this, m_merge, "StackCompare");
}

// ---- handlers -----------------------------------------------------------------------------------

void StackManagerWidget::handleMapUIH_MouseClick(UIH*)
{
    // The position is stored as clicked, and loadGathers reads it from these members.
    m_mapX = m_mapClick->m_WorldX;
    m_mapY = m_mapClick->m_WorldY;
    loadGathers();
}

void StackManagerWidget::handleInlineUIH_KeyClick(UIH*)
{
    // The result is not needed: a key that moves nothing also redraws nothing.
    checkUpDownKey(m_inlineKey->m_Key);
}

void StackManagerWidget::handleCrosslineUIH_KeyClick(UIH*)
{
    checkUpDownKey(m_crosslineKey->m_Key);
}

// ---- stack request ------------------------------------------------------------------------------

void StackManagerWidget::handleNewStack()
{
    // The window can exist without a merge, and the paths below are built from it.
    if (!m_merge)
        return;
    const std::string folder = m_merge->path_sub("Stacks");
    const std::string optionFile = folder + "/StackCreation.options";
    const std::string streamFile = folder + "/StackCreation.stream";
    QuandorFileSystem& fs = QuandorFileSystem::singleton();

    std::vector<std::string> velocities = m_merge->velocity_list();
    if (velocities.empty()) {
        QMessageBox::information(this, kNewStack, "The merge has no velocity analysis.");
        return;
    }
    // No job of this system builds a stack from these options yet: say so, write and start nothing.
    if (!Job_Launch::classAvailable("CreateStack")) {
        QMessageBox::information(this, kNewStack,
                                 "Stack creation is not available: no job builds stacks from these options.");
        return;
    }
    // The last accepted entries come back as the form's start values; without a file the store is
    // new and the second arguments of value_get serve as defaults.
    auto options = fs.file_exists(optionFile) ? fs.dataStore_read(optionFile) : DataStore::instance();

    auto* content = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Stack name", Utf8::toQt(options->value_get("leName", "Stackname")), 0,
                                             nullptr, nullptr);
    QLineEdit* time0 = grid->addLabelLineEdit("Time of first sample (ms)",
                                              Utf8::toQt(options->value_get("leTime0", "0")), 1, nullptr, nullptr);
    QLineEdit* digi = grid->addLabelLineEdit("Sample interval (ms)", Utf8::toQt(options->value_get("leDigi", "4")), 2,
                                             nullptr, nullptr);
    // With the defaults, 275 samples at 4 ms from time 0 put the last one at 274 * 4 = 1096 ms.
    QLineEdit* count = grid->addLabelLineEdit("Number of samples",
                                              Utf8::toQt(options->value_get("leNumSamp", "275")), 3, nullptr, nullptr);
    ComboStringList* velocity = grid->addLabelComboStringList("Velocity field", 4, velocities, nullptr, nullptr);
    velocity->tryToSelect(Utf8::toQt(options->value_get("Velocity", "")));
    // This editor is separate from the window's own and has its own file, so edits made here do
    // not touch the stream of the panels.
    auto* editor = new StreamEditorWidget();
    editor->m_sharedData->m_merge = m_merge;
    editor->setFileName(streamFile);
    content->addWidget(editor, 10);

    // The dialog stays in scope until the function returns, and the fields and the editor are
    // still read after exec() ends.
    WidgetDialog dialog(nullptr, "Stack generation", content, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    // Checked before anything is written: a refused name leaves both files as they were and starts
    // no job, and the form has to be opened again.
    if (!QuandorFileSystem::name_valid(Utf8::toStd(name->text()))) {
        QMessageBox::warning(this, kNewStack, "Name must be a single folder name");
        return;
    }
    options->value_put("leName", Utf8::toStd(name->text()));
    options->value_put("leTime0", Utf8::toStd(time0->text()));
    options->value_put("leDigi", Utf8::toStd(digi->text()));
    options->value_put("leNumSamp", Utf8::toStd(count->text()));
    options->value_put("Velocity", Utf8::toStd(velocity->currentText()));
    // A stream file that did not load whole stays as it is on disk.
    if (!editor->m_fileNotLoaded)
        editor->save();
    // Saved before the stream, merge and class entries are added below, so those go to the job
    // without being written to the options file here.
    fs.dataStore_save(optionFile, options);

    auto stream = Buffer::instance(100);
    // Edits are applied before the sequence is serialised, so the job gets the stream as it stands
    // in the editor, even when the save above was skipped.
    editor->applyEdits();
    editor->m_sequence->serialize_STL(stream);
    options->buffer_put("Stream", stream);
    options->value_put(WG::Merge_Name, m_merge->name());
    options->value_put(WG::QuandorPath, m_merge->projectPath());
    options->value_put(WG::ClassName, "CreateStack");
    Tools_Qt::execute_SingleCPU(options);
}

} // namespace Velmora
