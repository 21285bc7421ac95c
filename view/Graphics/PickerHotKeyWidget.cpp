/*
 * Keeps the picking options in step with their stores and applies them to gathers. Each letter's
 * combo is written to the shared key store on change, and a process-wide message then makes the
 * panels load it again; the pick event takes the same kind of round trip through the merge's
 * description. When a gather is picked, the key, line and mouse methods read the current choices
 * from the combos, and the picks go to the header column set by setTableColumn. preparePolyLine
 * must run before a line is drawn, because the handler holds its own copy of the key codes.
 */
#include "Graphics/PickerHotKeyWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Project/IPC_Controller.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QKeySequence>

#include <iostream>

namespace Velmora {

namespace {

const char* const Source = "Graphics/keymanagerwidgets";
// Qt numbers the letter keys A to Z without gaps, 65 to 90, so key - FirstLetter serves as grid
// row and as index into m_keyCombos.
constexpr int FirstLetter = Qt::Key_A; // 65
constexpr int LetterCount = 26;
// Values of the line handler's m_Result that pick_poly tests for; they have to agree with what
// PolyLineUIH sets.
constexpr int PolyFinishAdd = 1000;
constexpr int PolyFinishKill = 1001;

// The store key of a letter: 68 gives "D". Portable text does not depend on the user's language,
// so saved bindings are found again under any locale.
std::string letter(int key)
{
    return Utf8::toStd(QKeySequence(key).toString(QKeySequence::PortableText));
}

// Whether the last event datagram came from this very process.
int eventsFromSameProcess()
{
    return IPC_Controller::singleton().m_samePID ? 1 : 0;
}

} // namespace

// The order matters: load_options selects entries in the left-button combo and in all 26 letter
// combos, so these must exist and be filled before it runs. The merge may be null; the event
// choice then lives only in the combo.
PickerHotKeyWidget::PickerHotKeyWidget(std::shared_ptr<Program_Merge> merge)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_merge(std::move(merge)), m_picker(std::make_shared<Picker>())
{
    GridLayoutGroupBox* box = addGridLayoutGroupBox("Pick options", 0, 3, 3);
    std::vector<std::string> events = Picker::getPickEventStringList();
    m_eventCombo = box->addLabelComboStringList("Pick event", 0, events, this, SLOT(handleEventCombo()));
    if (m_merge) {
        m_eventCombo->tryToSelect(Utf8::toQt(m_merge->m_description->value_get("PickEvent", "Peak")));
        // Another panel on the same merge may change the event, and this one then follows.
        connect(m_merge.get(), &Program_Merge::signal_pick_event, this, &PickerHotKeyWidget::handle_pick_event);
    }
    m_pickHidden = box->addCheckBox("Pick hidden traces", 1, 1, nullptr, nullptr);
    m_pickHidden->setChecked(false);
    m_leftButtonList = {PickerMouseStrings::PolyLine_Add_Picks, PickerMouseStrings::PolyLine_Add_Picks_No_Snap,
                        PickerMouseStrings::PolyLine_Kill_Picks};
    m_leftButtonCombo =
        box->addLabelComboStringList("Left button", 2, m_leftButtonList, this, SLOT(handleLeftMouseCombo()));

    using namespace HotKeyStrings;
    // These texts are at once the combo entries, the stored values and what pick_key compares
    // with, so changing one orphans the bindings users have saved. The empty first entry stands
    // for a key with no action.
    m_actions = {"",
                 Picker_AddRight,
                 Picker_AddLeft,
                 Picker_AddBoth,
                 Picker_AddSingle,
                 Picker_AddZeroTime,
                 Picker_AddCursorTime,
                 Picker_ShiftViewLeft,
                 Picker_ShiftViewRight,
                 Picker_Toggle_Process,
                 Picker_FrequencyAnalysis,
                 Picker_FlipPolarity,
                 Picker_GeometryCorrection,
                 Picker_Kill_Trace,
                 Picker_Kill_Object,
                 Picker_KillRight,
                 Picker_KillLeft,
                 Picker_KillBoth,
                 Picker_KillSingle,
                 Picker_PolyLineAdd,
                 Picker_PolyLineEndPick_Snap,
                 Picker_PolyLineEndPick_NoSnap,
                 Picker_PolyLineEndKill,
                 Picker_NextGroup,
                 Picker_PriorGroup,
                 Picker_NextGather,
                 Picker_PriorGather,
                 Picker_DXDY_IncreaseDX,
                 Picker_DXDY_DecreaseDX,
                 Picker_DXDY_IncreaseDY,
                 Picker_DXDY_DecreaseDY};

    GridLayoutWidget* grid = addGridLayoutWidget(0, 0, 0);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 5);
    for (int key = FirstLetter; key < FirstLetter + LetterCount; ++key) {
        grid->addLabel(Utf8::toQt(letter(key)), key - FirstLetter, 0, Qt::AlignLeft | Qt::AlignVCenter);
        ComboStringList* combo = grid->addComboStringList(key - FirstLetter, 1, this, SLOT(handleKeyCombo()));
        combo->insertList(m_actions);
        m_keyCombos.push_back(combo);
    }
    addStretch(10);
    Tools_Qt::fontResize(this, -1, true);
    setTableColumn("Trace", "Pick_User");
    load_options();
    connect(Messenger::singleton(), &Messenger::ipc_pickControlsChanged, this,
            &PickerHotKeyWidget::ipc_pickControlsChanged);
}

// The column is kept twice: here for the values pick_poly writes itself, and in the picker for the
// picks it makes. Setting both together keeps them on the same header.
void PickerHotKeyWidget::setTableColumn(const std::string& table, const std::string& column)
{
    m_pickTable = table;
    m_pickColumn = column;
    m_picker->setTableColumn(table, column);
}

// Fetches the store again and shows it in the combos. It runs at construction and after every
// change message, so it must also undo choices that are no longer stored.
void PickerHotKeyWidget::load_options()
{
    m_store = QuandorAppData::singleton().picker_controls_get();
    // Later code uses m_store without a null test, so a failed fetch is reported and replaced by
    // an empty store.
    if (!m_store) {
        Errors::handle("tree.get() == nullptr", __LINE__, Source);
        m_store = DataStore::instance();
    }
    // Defaults go in only when the store has no keys at all. One stored entry, even just the left
    // button, is taken as the user's own setup, and missing letters then stay unbound. Nothing is
    // saved here.
    if (m_store->value_keys().empty()) {
        using namespace HotKeyStrings;
        m_store->value_put("A", Picker_AddRight);
        m_store->value_put("D", Picker_AddLeft);
        m_store->value_put("N", Picker_AddBoth);
        m_store->value_put("M", Picker_AddSingle);
        m_store->value_put("Q", Picker_GeometryCorrection);
        m_store->value_put("W", Picker_KillSingle);
        m_store->value_put("Z", Picker_AddZeroTime);
        m_store->value_put("P", Picker_FlipPolarity);
    }
    m_leftButtonCombo->tryToSelect(
        Utf8::toQt(m_store->value_get(PickerMouseStrings::LeftButton, PickerMouseStrings::PolyLine_Add_Picks)));
    // A letter without an entry asks for the empty action, which clears a binding removed
    // elsewhere.
    for (int i = 0; i < LetterCount; ++i)
        m_keyCombos[i]->tryToSelect(Utf8::toQt(m_store->value_get(letter(FirstLetter + i), "")));
}

void PickerHotKeyWidget::save_options() {}

void PickerHotKeyWidget::handleRightMouseCombo() {}

// Saving comes before the signals because receivers read the store back, this panel among them
// through load_options.
void PickerHotKeyWidget::storeChanged()
{
    QuandorAppData::singleton().picker_controls_save(m_store);
    emit hotKeysChanged();
    emit Messenger::singleton()->ipc_pickControlsChanged();
}

// One slot serves all letter combos, and the sender tells which changed: the fourth, i = 3, is
// stored under "D". A direct call has no sender and changes nothing. Two letters may hold the same
// action.
void PickerHotKeyWidget::handleKeyCombo()
{
    QObject* sender = QObject::sender();
    if (!sender) {
        qDebug() << "pSender = 0";
        return;
    }
    for (int i = 0; i < static_cast<int>(m_keyCombos.size()); ++i)
        if (m_keyCombos[i] == sender) {
            m_store->value_put(letter(FirstLetter + i), Utf8::toStd(m_keyCombos[i]->currentText()));
            storeChanged();
            return;
        }
}

void PickerHotKeyWidget::handleLeftMouseCombo()
{
    m_store->value_put(PickerMouseStrings::LeftButton, Utf8::toStd(m_leftButtonCombo->currentText()));
    storeChanged();
}

// The event is saved with the merge rather than with the user's keys. The signal comes after the
// save and also returns to this panel.
void PickerHotKeyWidget::handleEventCombo()
{
    if (!m_merge)
        return;
    m_merge->m_description->value_put("PickEvent", Utf8::toStd(m_eventCombo->currentText()));
    m_merge->dataStore_Save();
    emit m_merge->signal_pick_event();
}

void PickerHotKeyWidget::handle_pick_event()
{
    if (!m_merge)
        return;
    m_eventCombo->tryToSelect(Utf8::toQt(m_merge->m_description->value_get("PickEvent", "Peak")));
}

// The process test is only logged; the reload happens either way.
void PickerHotKeyWidget::ipc_pickControlsChanged()
{
    std::cout << "PickerHotKeyWidget::ipc_pickControlsChanged() " << " COMM->SamePID " << eventsFromSameProcess()
              << std::endl;
    load_options();
}

std::string PickerHotKeyWidget::getMouseAction(const std::string& name)
{
    return m_store->value_get(name, "");
}

// Arrows and space have fixed actions that the user cannot rebind. Letters are looked up in the
// combos: C is 67 - 65 = 2, the third one. Any other key, such as a digit with its negative index,
// gives an empty string.
std::string PickerHotKeyWidget::getKeyAction(int key)
{
    if (key == Qt::Key_Up)
        return HotKeyStrings::Picker_NextGather;
    if (key == Qt::Key_Down)
        return HotKeyStrings::Picker_PriorGather;
    if (key == Qt::Key_Space || key == Qt::Key_Right)
        return HotKeyStrings::Picker_NextGroup;
    if (key == Qt::Key_Left)
        return HotKeyStrings::Picker_PriorGroup;
    const int i = key - FirstLetter;
    if (i >= 0 && i < static_cast<int>(m_keyCombos.size()))
        return Utf8::toStd(m_keyCombos[i]->currentText());
    return "";
}

// Runs the action bound to the pressed key at the handler's world position, where x selects along
// the traces and y is time. For the add and kill actions the result says whether the picker
// reported at least one change.
bool PickerHotKeyWidget::pick_key(std::shared_ptr<Gather> gather, std::shared_ptr<KeyClickUIH> handler)
{
    if (!gather)
        return false;
    // Cleared before the remaining checks, so even a refused key leaves no mark from an earlier
    // pick.
    gather->flag_put(WG::PickModified, false);
    // A gather with this column takes no key picks; pick_poly has no such test.
    if (gather->m_dictionary->exists("Trace", "TimeWindow_TimeShift"))
        return false;
    if (!handler)
        return false;
    const double x = handler->m_WorldX, t = handler->m_WorldY;
    const PickEvent event = Picker::getPickEventFromString(Utf8::toStd(m_eventCombo->currentText()));
    const std::string action = getKeyAction(handler->m_Key);
    Picker& p = *m_picker;
    using namespace HotKeyStrings;
    int count = 0;
    // Zero time is the cursor-time action with t fixed at 0.0. The kill calls pass -9999, the
    // value pick_poly also writes into a killed header. An action with no branch here, such as
    // Picker_NextGather, returns true without calling the picker, so true alone does not prove
    // that a pick changed.
    if (action == Picker_AddCursorTime)
        count = p.addCursorTime(gather, t, event);
    else if (action == Picker_AddZeroTime)
        count = p.addCursorTime(gather, 0.0, event);
    else if (action == Picker_AddSingle)
        count = p.addSingle(gather, x, t, event);
    else if (action == Picker_AddRight)
        count = p.addRight(gather, x, t, event);
    else if (action == Picker_AddLeft)
        count = p.addLeft(gather, x, t, event);
    else if (action == Picker_AddBoth)
        count = p.addRight(gather, x, t, event) + p.addLeft(gather, x, t, event);
    else if (action == Picker_KillSingle)
        count = p.killSingle(gather, x, -9999);
    else if (action == Picker_KillRight)
        count = p.killRight(gather, x, -9999);
    else if (action == Picker_KillLeft)
        count = p.killLeft(gather, x, -9999);
    else if (action == Picker_KillBoth)
        count = p.killLeft(gather, x, -9999) + p.killRight(gather, x, -9999);
    else
        return true;
    return count > 0;
}

// Sets or kills the pick of each trace the drawn line crosses, at the line's height there. The
// result is true if at least one trace was crossed by a line that adds or kills.
bool PickerHotKeyWidget::pick_poly(std::shared_ptr<Gather> gather, std::shared_ptr<PolyLineUIH> handler)
{
    if (!gather)
        return false;
    gather->flag_put(WG::PickModified, false);
    if (!handler)
        return false;
    const PickEvent event = Picker::getPickEventFromString(Utf8::toStd(m_eventCombo->currentText()));
    if (!gather->m_dictionary->exists(m_pickTable, m_pickColumn)) {
        std::cout << "PickerHotKeyWidget::pick_poly bad 2 " << std::endl;
        return false;
    }
    // One header position serves all traces of the gather, so it is looked up once, after the
    // column is known to exist.
    const int slot = gather->m_dictionary->index(m_pickTable, m_pickColumn, DataType::Float64);

    // A line drawn with the left button follows the combo, and finishing it with the add key adds
    // as well; a line drawn by keys alone follows its finishing key. The no-snap choice overrides
    // the handler's snap, and a line drawn without keys otherwise snaps.
    bool kill = false, add = false, snap = false;
    if (handler->m_UseMouse && handler->m_Button == Qt::LeftButton) {
        const std::string choice = Utf8::toStd(m_leftButtonCombo->currentText());
        const bool finishedByAddKey = handler->m_UseKeys && handler->m_Result == PolyFinishAdd;
        kill = choice == PickerMouseStrings::PolyLine_Kill_Picks;
        add = choice == PickerMouseStrings::PolyLine_Add_Picks || choice == PickerMouseStrings::PolyLine_Add_Picks_No_Snap ||
              finishedByAddKey;
        if (choice == PickerMouseStrings::PolyLine_Add_Picks_No_Snap)
            snap = false;
        else
            snap = handler->m_UseKeys ? handler->m_Snap : true;
    } else if (handler->m_UseKeys) {
        kill = handler->m_Result == PolyFinishKill;
        add = handler->m_Result == PolyFinishAdd;
        snap = handler->m_Snap;
    } else {
        return false;
    }

    int count = 0;
    const int n = gather->traceCount();
    // Killing runs before adding. If the combo says kill but the add key ended the line, both
    // passes run, the new picks survive, and each crossed trace counts twice.
    if (kill)
        for (int i = 0; i < n; ++i) {
            auto trace = gather->getTrace(i, false);
            bool found = false;
            // Only found matters here: a trace beyond the ends of the line keeps its pick.
            handler->cut_Y(trace->m_worldX, found);
            if (!found)
                continue;
            trace->putHeader_Double(slot, -9999);
            trace->flag_put(WG::PickModified, true);
            ++count;
        }
    if (add)
        for (int i = 0; i < n; ++i) {
            auto trace = gather->getTrace(i, false);
            bool found = false;
            const double y = handler->cut_Y(trace->m_worldX, found);
            if (!found)
                continue;
            if (snap) {
                // The picker gets the line's height as its starting time and chooses the pick by
                // event. The trace is counted whatever comes of it.
                m_picker->makePick(trace, event, y, slot);
            } else {
                // The line is drawn in shifted time and the header holds unshifted time: a line at
                // 350 on a trace shifted by 50 stores 300.
                trace->putHeader_Double(slot, y - trace->m_timeShift);
                trace->flag_put(WG::PickModified, true);
            }
            ++count;
        }
    return count > 0;
}

// True means only that a gather and a handler were given.
bool PickerHotKeyWidget::pick_mouse(std::shared_ptr<Gather> gather, std::shared_ptr<MouseClickUIH> handler)
{
    if (!gather)
        return false;
    gather->flag_put(WG::PickModified, false);
    // The event choice is read for the window's sake; a click makes no pick.
    Picker::getPickEventFromString(Utf8::toStd(m_eventCombo->currentText()));
    return handler != nullptr;
}

// Copies the line keys from the store into the handler, so it has to be called again after
// hotKeysChanged.
void PickerHotKeyWidget::preparePolyLine(std::shared_ptr<PolyLineUIH> handler)
{
    if (!handler)
        return;
    // No letter has the code -9999, so an action that is bound to nothing cannot be triggered, and
    // keys from an earlier call are forgotten.
    handler->Key_Add = handler->Key_EndPick_Snap = handler->Key_EndPick_NoSnap = handler->Key_EndPick_Kill = -9999;
    using namespace HotKeyStrings;
    // Letters are scanned in order and the last match wins: with F and K both bound to
    // Picker_PolyLineAdd, Key_Add becomes 75, the code of K.
    for (int key = FirstLetter; key < FirstLetter + LetterCount; ++key) {
        const std::string action = m_store->value_get(letter(key), "");
        if (action == Picker_PolyLineAdd)
            handler->Key_Add = key;
        else if (action == Picker_PolyLineEndPick_Snap)
            handler->Key_EndPick_Snap = key;
        else if (action == Picker_PolyLineEndPick_NoSnap)
            handler->Key_EndPick_NoSnap = key;
        else if (action == Picker_PolyLineEndKill)
            handler->Key_EndPick_Kill = key;
    }
}

} // namespace Velmora
