/*
 * Shows one version of a stack as an inline and a crossline section through a chosen node, beside
 * a fold map, and lets the user pick horizons on them by key. A choice of stack or version, a map
 * click and an arrow key all end in processInputGathers, which runs the stream on the loaded
 * sections and redraws both plots. The node indices m_ix and m_iy decide what is loaded; m_clickX
 * and m_clickY remember the last clicked position for the next stack or version. Horizon edits go
 * to the active horizon and are then copied onto the processed sections for drawing.
 */
#include "Stack/StackWidget.h"

#include "Gather/Gather.h"
#include "Graphics/HorizonHotKeyWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Stack/Horizon_Old.h"
#include "Stack/StackSections.h"
#include "Stack/Stack_Old.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora {

namespace {

// A component above 255 gives an invalid QColor instead of a wrong shade: (300, 0, 0) returns
// QColor(), while (255, 128, 0) is returned as it is.
QColor horizonColour(const Horizon_Old& h)
{
    if (h.m_red > 255 || h.m_green > 255 || h.m_blue > 255)
        return QColor();
    return QColor(h.m_red, h.m_green, h.m_blue);
}

} // namespace

// The order matters. The wiggles and all three columns must exist before the first load, because
// handleReloadComboStack runs through to the map, both section plots, the stream editor and the
// horizon controls.
StackWidget::StackWidget(std::shared_ptr<Program_Merge> merge, const std::string& stackName)
    : StackSectionsWindow(std::move(merge)), m_stackName(stackName)
{
    m_inlineWiggles = StackSections::sectionWiggles(true);
    m_crosslineWiggles = StackSections::sectionWiggles(false);
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    addWidget(createRightWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);
    // Set for this first load only: it makes the combo look for the requested stack name and
    // places the start position at the centre of the grid.
    m_loading = true;
    handleReloadComboStack();
    m_loading = false;
}

StackWidget::~StackWidget() = default;

// ---- layout -------------------------------------------------------------------------------------

QWidget* StackWidget::createLeftWidget()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    m_leftTabs = new QTabWidget();
    m_leftTabs->addTab(createMainWidget(), QIcon(":Images/stack.png"), "");
    m_leftTabs->addTab(createStreamEditor("Stack.stream"), QIcon(":Images/61.png"), "Flow");
    m_history = new QListWidget();
    m_leftTabs->addTab(m_history, QIcon(":Images/Report.png"), "History");
    splitter->addWidget(m_leftTabs);
    splitter->addWidget(createMapOptionsWidget());
    // The map shares the height with the controls, whose form is short.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({300, 600});
    return splitter;
}

QWidget* StackWidget::createMainWidget()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    grid->addLabel("Stack", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboStack = grid->addComboStringList(0, 1, this, SLOT(handleComboStack()));
    grid->addPushButton("Reload", 0, 2, this, SLOT(handleReloadComboStack()));
    grid->addLabel("Version", 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboVersion = grid->addComboStringList(1, 1, this, SLOT(handleComboVersion()));
    grid->addPushButton("Reload", 1, 2, this, SLOT(handleReloadComboVersion()));
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 30);
    grid->gridLayout()->setColumnStretch(2, 0);

    GridLayoutGroupBox* horizon = box->addGridLayoutGroupBox("Active horizon", 0, 3, 3);
    m_comboHorizon = horizon->addLabelComboStringList("Active horizon", 0, this, SLOT(handleActiveHorizon()));
    m_comboPickEvent = new QComboBox();
    // The index is cast straight to PickEvent and back, so the order of these entries must match
    // that enum. They are added before the connect, because the first entry already moves the
    // current index from -1 to 0.
    m_comboPickEvent->addItems({"Peak", "Trough", "PlusToMinus", "MinusToPlus"});
    horizon->addLabelWidget("Pick event", m_comboPickEvent, 1);
    connect(m_comboPickEvent, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &StackWidget::handlePickEvent);
    m_colorPicker = new ColorPicker(QColor(255, 0, 0));
    horizon->addLabelWidget("Pick color", m_colorPicker, 2);
    connect(m_colorPicker, &ColorPicker::colorChanged, this, &StackWidget::handleColorPicker);
    horizon->addPushButton("Add new horizon", 3, 1, this, SLOT(handleAddHorizon()));
    box->addStretch(10);
    Tools_Qt::fontResize(box, -1, true);
    return box;
}

QWidget* StackWidget::createMapOptionsWidget()
{
    // The handlers must exist before the first handleReloadMap, which passes them to the map.
    createMapHandlers();

    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    m_showShots = grid->addCheckBox("Show shots", 0, 0, this, SLOT(handleReloadMap()));
    m_showStations = grid->addCheckBox("Show stations", 0, 1, this, SLOT(handleReloadMap()));
    m_map = new Painter_CompositeWidget(nullptr, false, true, 3);
    box->addWidget(m_map, 10);
    Tools_Qt::fontResize(box, -1, true);
    return box;
}

QWidget* StackWidget::createMiddleWidget()
{
    m_middleTabs = createSectionTabs();
    return m_middleTabs;
}

QWidget* StackWidget::createRightWidget()
{
    m_rightTabs = new QTabWidget();
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    m_hotKeys = new HorizonHotKeyWidget();
    box->addWidget(m_hotKeys, 0);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    // None of these fields has a slot: handleKey reads them at each key press, so an edit counts
    // from the next pick. The starting texts repeat the numbers handleKey passes when reading
    // them; change both together.
    m_smallRadius = grid->addLabelLineEdit("Small radius (bins)", "5", 0, nullptr, nullptr);
    m_mediumRadius = grid->addLabelLineEdit("Medium radius (bins)", "20", 1, nullptr, nullptr);
    m_largeRadius = grid->addLabelLineEdit("Large radius (bins)", "1000", 2, nullptr, nullptr);
    m_maxShift = grid->addLabelLineEdit("Max shift (samples)", "4", 3, nullptr, nullptr);
    m_correlationWindow = grid->addLabelLineEdit("Correlation window (samples)", "17", 4, nullptr, nullptr);
    m_minCorrelation = grid->addLabelLineEdit("Minimum correlation", "0.8", 5, nullptr, nullptr);
    box->addStretch(10);
    Tools_Qt::fontResize(box, -1, true);
    m_rightTabs->addTab(box, QIcon(":Images/Pointer.png"), "Stack");
    return m_rightTabs;
}

// ---- stack and version --------------------------------------------------------------------------

void StackWidget::handleReloadComboStack()
{
    std::vector<std::string> stacks = m_merge ? m_merge->stack_list() : std::vector<std::string>();
    m_comboStack->insertList(stacks);
    if (m_loading)
        m_comboStack->tryToSelect(Utf8::toQt(m_stackName));
    // Called directly, so the window is refreshed from the new list even when the selected text is
    // the same as before.
    handleComboStack();
}

// Reloads everything that hangs on the stack, from the top down: history, map, versions, sections,
// horizons. After the first load the clicked position is kept, so another stack opens at the same
// world position, moved to the edge of its grid if it lies outside.
void StackWidget::handleComboStack()
{
    m_stackName = Utf8::toStd(m_comboStack->currentText());
    if (m_comboStack->count() > 0 && m_merge)
        m_stack = m_merge->stack_get(m_stackName);
    else
        m_stack.reset();
    // Before the first map click the window stands at the centre node of the stack it opened.
    if (m_loading)
        StackSections::centre(m_stack, m_clickX, m_clickY);
    m_history->clear();
    if (m_stack)
        m_history->addItems(Utf8::toQt(m_stack->m_history));
    handleReloadMap();
    // This only fills the version list; the call after it reads the selected version and loads the
    // sections.
    handleReloadComboVersion();
    handleComboVersion();
    std::vector<std::string> horizons = m_stack ? m_stack->horizon_list() : std::vector<std::string>();
    m_comboHorizon->insertList(horizons);
    handleActiveHorizon();
}

void StackWidget::handleReloadComboVersion()
{
    std::vector<std::string> versions = m_stack ? m_stack->threeD_List() : std::vector<std::string>();
    m_comboVersion->insertList(versions);
}

void StackWidget::handleComboVersion()
{
    m_versionName = m_comboVersion->count() > 0 ? Utf8::toStd(m_comboVersion->currentText()) : std::string();
    if (m_stack && !m_versionName.empty())
        m_stack->preparePickingData(m_versionName);
    // Starts again from the last click or the opening centre. Steps made with the arrow keys
    // change m_ix and m_iy but not the click position, so they do not carry over to another
    // version.
    setWorldLocation(m_clickX, m_clickY);
}

void StackWidget::handleMapUIH_MouseClick(UIH*)
{
    m_clickX = m_mapClick->m_WorldX;
    m_clickY = m_mapClick->m_WorldY;
    setWorldLocation(m_clickX, m_clickY);
}

// The wiggles still hold their ensembles after this, so a caller has to finish with
// processInputGathers, which passes them the new state. Both setWorldLocation and loadGathers do
// so on every path.
void StackWidget::dropSections()
{
    m_inline.reset();
    m_inlineProcessed.reset();
    m_crossline.reset();
    m_crosslineProcessed.reset();
}

void StackWidget::setWorldLocation(double x, double y)
{
    dropSections();
    // The position as given; loadGathers replaces it with that of the node really shown.
    m_nodeX = x;
    m_nodeY = y;
    // With the sections dropped, processInputGathers gets null ones and empties the plots.
    if (!m_stack || !m_stack->m_modelGrid || m_versionName.empty()) {
        processInputGathers();
        return;
    }
    StackSections::nearestNode(*m_stack->m_modelGrid, x, y, m_ix, m_iy);
    loadGathers();
}

// Loads the sections at m_ix and m_iy, which the caller has set from a map position or moved by
// one with an arrow key. Neither caller checks the range; that happens here.
void StackWidget::loadGathers()
{
    dropSections();
    // A version name of a single character counts as none, and handleKey applies the same limit.
    if (!m_stack || !m_stack->m_modelGrid || m_versionName.size() < 2) {
        // Nothing to show: the plots empty rather than keep the last sections.
        processInputGathers();
        return;
    }
    const ModelGrid& g = *m_stack->m_modelGrid;
    // Stepping right from the last of 100 nodes gives 100 and is brought back to 99; stepping left
    // from 0 gives -1 and becomes 0. A click outside the grid likewise shows the nearest edge. The
    // inner max keeps the upper bound at 0 for an empty grid, since std::clamp requires it not to
    // be below the lower one.
    m_ix = std::clamp(m_ix, 0, std::max(g.m_nodeCountX - 1, 0));
    m_iy = std::clamp(m_iy, 0, std::max(g.m_nodeCountY - 1, 0));
    StackSections::nodePosition(g, m_ix, m_iy, m_nodeX, m_nodeY);
    // The inline section holds ix fixed and the crossline section holds iy fixed, so the two cross
    // at the chosen node.
    m_inline = m_stack->gather_IndexX(m_ix, m_versionName);
    m_crossline = m_stack->gather_IndexY(m_iy, m_versionName);
    processInputGathers();
}

// Starts from the unprocessed sections each time, so repeated runs do not pile up the effect of
// the stream. Null sections pass through as null and lead to emptied plots.
void StackWidget::processInputGathers()
{
    m_inlineProcessed = StackSections::processed(m_streamEditor, m_inline);
    m_crosslineProcessed = StackSections::processed(m_streamEditor, m_crossline);
    m_inlineWiggles->setEnsemble(m_inlineProcessed);
    m_crosslineWiggles->setEnsemble(m_crosslineProcessed);
    handleReloadMainIC();
}

void StackWidget::handleStreamEditor()
{
    // The loaded sections are reused; a change of the stream does not read the stack again.
    processInputGathers();
}

// ---- plots --------------------------------------------------------------------------------------

void StackWidget::handleReloadMainIC()
{
    StackSections::clearSections(m_inlinePlot, m_crosslinePlot);
    // Both plots are already emptied here, so without an inline section they stay blank, and the
    // crossline is not shown alone.
    if (!m_inlineProcessed) {
        m_inlinePlot->unzoom();
        return;
    }
    // The picks go onto the sections before the plots are filled. No repaint is asked for, because
    // showSections sets up the plots right after.
    prepareHorizonPicks(false);
    const QString title = "Stack: " + m_comboStack->currentText() + "  Version: " + m_comboVersion->currentText();
    showSections(title, m_inlineWiggles, m_crosslineWiggles, m_inlineProcessed, m_crosslineProcessed);
}

void StackWidget::handleReloadMap()
{
    showMap(m_stack);
}

void StackWidget::handleScreenCap()
{
    StackSections::capture(m_screenCapper, this, m_merge, "Stack");
}

// Rebuilds the picks of all horizons of the stack, not just the active one. Pass true when the
// sections are already on screen and only their picks or colours changed.
void StackWidget::prepareHorizonPicks(bool repaint)
{
    // Cleared even when nothing is added below, so entries of a former stack or section do not
    // remain.
    m_inlineWiggles->m_pickEntries.clear();
    m_crosslineWiggles->m_pickEntries.clear();
    // Both sections are needed; with only one of them no picks are drawn.
    if (m_stack && m_inlineProcessed && m_crosslineProcessed) {
        for (size_t i = 0; i < m_stack->m_horizons.size(); ++i) {
            auto horizon = m_stack->horizon_get(static_cast<int32_t>(i));
            if (!horizon)
                continue;
            // Picks are written to the processed clones, not to m_inline and m_crossline. A new
            // run of the stream makes new clones without them, which is why handleReloadMainIC
            // calls this method again.
            m_stack->gather_SetHorizonPicks(m_inlineProcessed, horizon);
            m_stack->gather_SetHorizonPicks(m_crosslineProcessed, horizon);
            const QColor colour = horizonColour(*horizon);
            m_inlineWiggles->pick_AddEntry("Trace", horizon->m_name, colour, true, 9);
            m_crosslineWiggles->pick_AddEntry("Trace", horizon->m_name, colour, true, 9);
        }
    }
    if (repaint) {
        StackSections::repaint(m_inlinePlot);
        StackSections::repaint(m_crosslinePlot);
    }
}

// ---- horizons -----------------------------------------------------------------------------------

void StackWidget::handleActiveHorizon()
{
    // Setting the pick event below emits currentIndexChanged at once. Without this flag
    // handlePickEvent would take the display of a stored value for an edit and save the horizons.
    m_suppress = true;
    // Reset first, so the edit slots and the pick keys do nothing when there is no horizon to
    // select.
    m_activeHorizon.reset();
    m_activeHorizonName.clear();
    if (m_stack && !m_stack->m_horizons.empty() && m_comboHorizon->count() > 0) {
        m_activeHorizonName = Utf8::toStd(m_comboHorizon->currentText());
        m_activeHorizon = m_stack->horizon_get(m_activeHorizonName);
        if (m_activeHorizon) {
            m_colorPicker->m_color = horizonColour(*m_activeHorizon);
            m_colorPicker->update();
            m_comboPickEvent->setCurrentIndex(static_cast<int>(m_activeHorizon->m_event));
        }
    }
    m_suppress = false;
}

void StackWidget::handleAddHorizon()
{
    if (!m_stack)
        return;
    const QString typed = Tools_Qt::textDialog(nullptr, "New horizon", "Horizon name", "");
    if (typed.size() < 2)
        return;
    // Called for its effect: a name not yet in the stack becomes a new horizon, an existing one is
    // just found. The list is read afterwards so that it contains the name.
    m_stack->horizon_get(Utf8::toStd(typed));
    std::vector<std::string> horizons = m_stack->horizon_list();
    m_comboHorizon->insertList(horizons);
    // Exactly the name made (or found): "h1" beside "H1" is a horizon of its own.
    const int index = m_comboHorizon->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        // Blocked because the combo's own slot is handleActiveHorizon, which is called below in
        // any case, also when the index did not change or the name was not found.
        const QSignalBlocker quiet(m_comboHorizon);
        m_comboHorizon->setCurrentIndex(index);
    }
    handleActiveHorizon();
}

void StackWidget::handlePickEvent(int index)
{
    if (m_suppress || !m_activeHorizon || !m_stack)
        return;
    m_activeHorizon->m_event = static_cast<PickEvent>(index);
    m_stack->horizon_save();
}

void StackWidget::handleColorPicker()
{
    if (m_suppress || !m_activeHorizon || !m_stack)
        return;
    const QColor c = m_colorPicker->m_color;
    m_activeHorizon->m_red = c.red();
    m_activeHorizon->m_green = c.green();
    m_activeHorizon->m_blue = c.blue();
    m_stack->horizon_save();
    // The pick entries were given the colour when they were added, so they must be rebuilt to show
    // the new one.
    prepareHorizonPicks(true);
}

// ---- keys ---------------------------------------------------------------------------------------

void StackWidget::handleInlineUIH_KeyClick(UIH*)
{
    if (!m_stack)
        return;
    const int key = m_inlineKey->m_Key;
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        // Steps to the neighbouring inline section; the index may leave the grid here, as
        // loadGathers clamps it. Arrow keys work without an active horizon, while other keys need
        // one.
        m_ix += key == Qt::Key_Right ? 1 : -1;
        loadGathers();
        return;
    }
    if (!m_activeHorizon)
        return;
    Errors::printLine("StackWidget::handleInlineUIH_KeyClick x " + std::to_string(m_inlineKey->m_WorldX));
    // Along an inline section ix is fixed and the cursor's horizontal position gives iy, rounded
    // to the nearest trace: 41.6 becomes 42 and 41.4 becomes 41. The vertical position is the
    // time.
    handleKey(m_ix, static_cast<int>(m_inlineKey->m_WorldX + 0.5), m_inlineKey->m_WorldY, key);
}

void StackWidget::handleCrosslineUIH_KeyClick(UIH*)
{
    if (!m_stack)
        return;
    const int key = m_crosslineKey->m_Key;
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        m_iy += key == Qt::Key_Right ? 1 : -1;
        loadGathers();
        return;
    }
    if (!m_activeHorizon)
        return;
    Errors::printLine("StackWidget::handleCrosslineUIH_KeyClick x " + std::to_string(m_crosslineKey->m_WorldX));
    // The mirror case of the inline section: iy is fixed and the cursor gives ix.
    handleKey(static_cast<int>(m_crosslineKey->m_WorldX + 0.5), m_iy, m_crosslineKey->m_WorldY, key);
}

// Translates the key into an action through the hot-key widget and runs it on the active horizon
// at node (ix, iy). Returns true only when the kill or seed call reports success; a key without a
// matching action changes no pick.
bool StackWidget::handleKey(int ix, int iy, double time, int key)
{
    if (!m_activeHorizon || !m_stack || !m_stack->m_modelGrid || m_versionName.size() < 2)
        return false;
    const std::string action = m_hotKeys->getKeyAction(key);
    Errors::printLine("StackWidget::handleKey " + action + " ix " + std::to_string(ix) + " iy " + std::to_string(iy));
    // A cursor beside the section names no node: nothing is picked or killed there.
    const ModelGrid& g = *m_stack->m_modelGrid;
    if (ix < 0 || iy < 0 || ix >= g.m_nodeCountX || iy >= g.m_nodeCountY)
        return false;
    const int small = Tools_Qt::getIntLimits(m_smallRadius, 5, 1, 1000);
    const int medium = Tools_Qt::getIntLimits(m_mediumRadius, 20, 1, 1000);
    const int large = Tools_Qt::getIntLimits(m_largeRadius, 1000, 1, 10000);
    // seedPick has no parameters for these three, so they must be set on the stack before it is
    // called.
    m_stack->m_maxLag = Tools_Qt::getIntLimits(m_maxShift, 4, 2, 12);
    m_stack->m_correlationWindow = Tools_Qt::getIntLimits(m_correlationWindow, 17, 7, 101);
    m_stack->m_minCorrelation = static_cast<float>(Tools_Qt::getDoubleLimits(m_minCorrelation, 0.8, 0.4, 0.999));

    // Killing needs just the node and a radius, while seeding also uses the time under the cursor.
    // The number at the end of the action chooses the small, medium or large radius.
    bool done = false;
    if (action == HotKeyStrings::Horizon_KillRegion1)
        done = m_activeHorizon->killPick(ix, iy, small);
    else if (action == HotKeyStrings::Horizon_KillRegion2)
        done = m_activeHorizon->killPick(ix, iy, medium);
    else if (action == HotKeyStrings::Horizon_KillRegion3)
        done = m_activeHorizon->killPick(ix, iy, large);
    else if (action == HotKeyStrings::Horizon_SeedPick1)
        done = m_stack->seedPick(ix, iy, time, small, m_activeHorizon);
    else if (action == HotKeyStrings::Horizon_SeedPick2)
        done = m_stack->seedPick(ix, iy, time, medium, m_activeHorizon);
    else if (action == HotKeyStrings::Horizon_SeedPick3)
        done = m_stack->seedPick(ix, iy, time, large, m_activeHorizon);
    // The change was made in the horizon, not in the displayed sections, so its picks are copied
    // onto both again; one region can touch the inline and the crossline alike.
    if (done)
        prepareHorizonPicks(true);
    return done;
}

} // namespace Velmora
