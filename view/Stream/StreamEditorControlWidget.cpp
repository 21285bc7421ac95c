/*
 * Shows a processing sequence as a column of rows, each with a title label and five buttons, and
 * edits the sequence through them. The sequence is the shared model: a slot finds its row from the
 * widget that sent the signal, changes the item at that index, refreshes the widgets and emits
 * changed so that listeners can react. Row widgets are a pool that grows but never shrinks; rows
 * beyond the item count are hidden. Row index and item index are therefore the same number
 * throughout.
 */
#include "Stream/StreamEditorControlWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ColorLabel.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_List.h"

#include <QIcon>
#include <QToolButton>

#include <algorithm>

namespace Velmora {

namespace {

// Row height in pixels; placeWidgets also makes the buttons 24 wide.
constexpr int kRowHeight = 24;

} // namespace

StreamEditorControlWidget::StreamEditorControlWidget(std::shared_ptr<StreamSharedData> sharedData,
                                                     std::shared_ptr<StreamItemSequence_UI> sequence, int rowCount,
                                                     std::shared_ptr<StreamItem_UI_List> itemList)
    : QWidget(nullptr), m_sharedData(std::move(sharedData)), m_sequence(std::move(sequence)),
      m_itemList(std::move(itemList))
{
    // A caller may pass its own item list; without one, a list is made from the shared data.
    if (!m_itemList)
        m_itemList = StreamItem_UI_List::instance(m_sharedData);
    for (int i = 0; i < rowCount; ++i)
        addRow();
    setMinimumHeight(100);
}

StreamEditorControlWidget::~StreamEditorControlWidget() = default;

// Appends one widget to each of the six vectors, which must stay equally long because one index
// addresses them all. The widgets have no position yet; placeWidgets gives them one.
void StreamEditorControlWidget::addRow()
{
    const int i = rowCount();
    auto own = [this](QToolButton* button) {
        button->setParent(this);
        return button;
    };
    m_moveUpButtons.push_back(own(Tools_Qt::toolButton(":Images/55.png", "Move up", this, SLOT(moveUp()))));
    m_moveDownButtons.push_back(own(Tools_Qt::toolButton(":Images/54.png", "Move down", this, SLOT(moveDown()))));
    m_toggleButtons.push_back(own(Tools_Qt::toolButton(":Images/42a.png", "Toggle", this, SLOT(toggle()))));
    m_deleteButtons.push_back(own(Tools_Qt::toolButton(":Images/14.png", "Delete selected", this, SLOT(kill()))));
    m_lockButtons.push_back(
        own(Tools_Qt::toolButton(":Images/27.png", "Toggleable using hot key", this, SLOT(lock_status()))));
    auto* label = new ColorLabel(QString::asprintf("%d", i));
    label->setParent(this);
    connect(label, SIGNAL(mousePressed()), this, SLOT(handleColorLabelMousePressed()));
    m_rowLabels.push_back(label);
}

// Calls placeWidgets only if rows were added. placeWidgets calls resetWidgets, which calls this
// method again; the second pass finds enough rows and adds none, which ends the recursion.
void StreamEditorControlWidget::ensureRows()
{
    const int before = rowCount();
    while (rowCount() < m_sequence->count())
        addRow();
    if (rowCount() != before)
        placeWidgets();
}

// Finds which row's widget sent the current signal, looking only at rows first to last. The bounds
// are clamped to the vector, so an empty sequence, with last at -1, gives -1, as does a direct
// call without a sender.
template <class W> int StreamEditorControlWidget::senderRow(const std::vector<W*>& widgets, int first, int last)
{
    QObject* from = sender();
    if (!from)
        return -1;
    last = std::min(last, static_cast<int>(widgets.size()) - 1);
    for (int r = std::max(first, 0); r <= last; ++r)
        if (widgets[r] == from)
            return r;
    return -1;
}

// The row must exist both in the sequence and among the widgets; neither is checked here.
void StreamEditorControlWidget::setToggleIcon(int row)
{
    const bool on = m_sequence->m_items[row]->m_enabled;
    m_toggleButtons[row]->setIcon(QIcon(Utf8::toQt(on ? m_iconOn : m_iconOff)));
}

void StreamEditorControlWidget::handleAddStreamItem(const QString& title)
{
    // The new item starts from an empty option store, and the selection moves to the last row.
    m_sequence->add(m_itemList->getUsingDescription(Utf8::toStd(title), DataStore::instance()));
    m_selected = m_sequence->count() - 1;
    ensureRows();
    resetWidgets();
    emit changed();
}

// Does the same by class name; send_event false lets a caller add an item without listeners being
// told.
void StreamEditorControlWidget::handleAddStreamItem_ClassName(const QString& className, bool send_event)
{
    m_sequence->add(m_itemList->getUsingClassName(Utf8::toStd(className), DataStore::instance()));
    m_selected = m_sequence->count() - 1;
    ensureRows();
    resetWidgets();
    if (send_event)
        emit changed();
}

// The selection returns to row 0 whichever row was deleted, so it cannot point past the end. The
// button that was pressed is at most hidden, not destroyed, so it outlives its own signal.
void StreamEditorControlWidget::kill()
{
    const int r = senderRow(m_deleteButtons, 0, m_sequence->count() - 1);
    if (r < 0)
        return;
    m_sequence->deleteSelected(r);
    m_selected = 0;
    resetWidgets();
    emit changed();
}

void StreamEditorControlWidget::moveUp()
{
    if (m_sequence->count() < 2)
        return;
    // The search starts at 1 because the top item has nowhere to go. With three items, rows 1 and
    // 2 can move up and rows 0 and 1 can move down.
    const int r = senderRow(m_moveUpButtons, 1, m_sequence->count() - 1);
    if (r < 0)
        return;
    m_sequence->moveSelectedUp(r);
    // The selection is an index, so it has to follow its item: a selected row 2 becomes row 1.
    if (r == m_selected)
        m_selected = r - 1;
    resetWidgets();
    emit changed();
}

void StreamEditorControlWidget::moveDown()
{
    if (m_sequence->count() < 2)
        return;
    const int r = senderRow(m_moveDownButtons, 0, m_sequence->count() - 2);
    if (r < 0)
        return;
    m_sequence->moveSelectedDown(r);
    if (r == m_selected)
        m_selected = r + 1;
    resetWidgets();
    emit changed();
}

// Order and selection stay the same, so only this row's icon is refreshed.
void StreamEditorControlWidget::toggle()
{
    const int r = senderRow(m_toggleButtons, 0, m_sequence->count() - 1);
    if (r < 0)
        return;
    m_sequence->m_items[r]->m_enabled = !m_sequence->m_items[r]->m_enabled;
    setToggleIcon(r);
    emit changed();
}

// Flips the flag that excludes an item from toggle_selected; the item's own toggle button works
// either way.
void StreamEditorControlWidget::lock_status()
{
    const int r = senderRow(m_lockButtons, 0, m_sequence->count() - 1);
    if (r < 0)
        return;
    auto& editor = *m_sequence->m_items[r];
    editor.m_hotKeyLocked = !editor.m_hotKeyLocked;
    m_lockButtons[r]->setIcon(QIcon(Utf8::toQt(editor.m_hotKeyLocked ? m_iconLocked : m_iconUnlocked)));
    emit changed();
}

// Inverts each item that is not locked rather than setting them all alike: on, off, on becomes
// off, on, off. Listeners get one changed signal for the whole pass.
void StreamEditorControlWidget::toggle_selected()
{
    for (int r = 0; r < m_sequence->count(); ++r) {
        auto& editor = *m_sequence->m_items[r];
        if (editor.m_hotKeyLocked)
            continue;
        editor.m_enabled = !editor.m_enabled;
        // Items may have been added to the shared sequence without rows being made for them yet,
        // so the icon is set only where a row exists.
        if (r < rowCount())
            setToggleIcon(r);
    }
    emit changed();
}

void StreamEditorControlWidget::handleColorLabelMousePressed()
{
    const int r = senderRow(m_rowLabels, 0, m_sequence->count() - 1);
    if (r < 0)
        return;
    m_selected = r;
    resetWidgets();
    emit changed();
}

// Brings all rows in line with the sequence; it has to run after each change of order, count or
// selection. It emits nothing, so the calling slot announces the change.
void StreamEditorControlWidget::resetWidgets()
{
    ensureRows();
    const int count = m_sequence->count();
    for (int i = 0; i < rowCount(); ++i) {
        const bool shown = i < count;
        for (QWidget* w : std::initializer_list<QWidget*>{m_rowLabels[i], m_moveUpButtons[i], m_moveDownButtons[i],
                                                          m_toggleButtons[i], m_deleteButtons[i], m_lockButtons[i]})
            w->setVisible(shown);
        m_moveUpButtons[i]->setEnabled(true);
        m_moveDownButtons[i]->setEnabled(true);
        if (!shown)
            continue;
        const auto& editor = *m_sequence->m_items[i];
        // Plain text keeps a title containing angle brackets from being read as markup.
        m_rowLabels[i]->setTextFormat(Qt::PlainText);
        m_rowLabels[i]->setText(Utf8::toQt(editor.m_item->m_title));
        m_rowLabels[i]->setStyleSheet(i == m_selected ? "background: lightgreen" : "background: white");
        m_lockButtons[i]->setIcon(QIcon(Utf8::toQt(editor.m_hotKeyLocked ? m_iconLocked : m_iconUnlocked)));
        setToggleIcon(i);
    }
    // The first row cannot move up nor the last one down. This must follow the loop, which shows
    // all buttons of a used row; with one item, row 0 loses both.
    if (count >= 1) {
        m_moveUpButtons[0]->setVisible(false);
        m_moveDownButtons[count - 1]->setVisible(false);
    }
}

void StreamEditorControlWidget::placeWidgets()
{
    if (rowCount() == 0)
        return;
    // The five buttons take 5 x 24 = 120 pixels and the label gets the rest. At width 400 the
    // label is 280 wide, from 24 to 304, and the last button ends at 400. In a very narrow widget
    // the label keeps 2 pixels.
    const int label = std::max(2, width() - 120);
    for (int i = 0; i < rowCount(); ++i) {
        const int y = kRowHeight * i;
        m_toggleButtons[i]->setGeometry(0, y, 24, kRowHeight);
        m_rowLabels[i]->setGeometry(24, y, label, kRowHeight);
        m_moveUpButtons[i]->setGeometry(label + 24, y, 24, kRowHeight);
        m_moveDownButtons[i]->setGeometry(label + 48, y, 24, kRowHeight);
        m_deleteButtons[i]->setGeometry(label + 72, y, 24, kRowHeight);
        m_lockButtons[i]->setGeometry(label + 96, y, 24, kRowHeight);
    }
    resetWidgets();
}

// The rows have no layout manager, so each new size needs the positions computed again.
void StreamEditorControlWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeWidgets();
}

} // namespace Velmora
