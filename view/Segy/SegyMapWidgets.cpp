/*
 * Shows a header-word map as rows of controls and writes edits straight back into the shared map.
 * An edit in a row runs a full circle: getInfoFromWidgets() reads the rows into their entries,
 * modified() is emitted, and updateWidgets() refills the form from the map and decodes the sample
 * values again. The m_updating flag breaks that circle while the form is being refilled. Row
 * number and entry number are the same throughout, and the row after the last entry carries the
 * add button.
 */
#include "Segy/SegyMapWidgets.h"

#include "Segy/SegyEntryEdit.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace Velmora {

namespace {

const QStringList kTables = {"Shot", "Station", "Trace", "None", "Scalar"};
// These are suggestions only: the column combo is editable and its text is what is read back, so
// other names can be typed.
const QStringList kColumns = {"Easting", "Northing", "Elevation", "Depth", "Uphole", "LineNumber", "PointNumber",
                              "PointIndex", "Pick_User", "CdpX", "CdpY", "ElevationScalar", "CoordinateScalar",
                              "Inline", "Crossline", "Time0", "LagTimeA"};
// A type's position in these lists is its item index in the combo, so the combo must be filled
// from the same list that selectCode() and codeOf() are given.
const std::vector<int32_t> kHeaderTypes = {DataType::Int32, DataType::Int16, DataType::FloatIBM, DataType::FloatIEEE};
const std::vector<int32_t> kDatabaseTypes = {DataType::Int32, DataType::Int64, DataType::Float64};

QStringList typeNames(const std::vector<int32_t>& codes)
{
    QStringList names;
    for (int32_t code : codes)
        names << Utf8::toQt(DataTypeTools::description(code));
    return names;
}

// Selects the item of the code; a code the combo does not offer becomes one extra item that
// reads back as the same code, so a refill never changes a field the user did not touch.
void selectCode(ComboStringList* combo, const std::vector<int32_t>& codes, int32_t code)
{
    // Drops the extra item an earlier refill may have left, so the combo holds one at most.
    while (combo->count() > static_cast<int>(codes.size()))
        combo->removeItem(combo->count() - 1);
    const auto at = std::find(codes.begin(), codes.end(), code);
    if (at != codes.end()) {
        combo->setCurrentIndex(static_cast<int>(at - codes.begin()));
        return;
    }
    // Int16 as a database type, for example, is not among the three of kDatabaseTypes: it becomes
    // item 3 and carries its code as item data, where codeOf() finds it.
    combo->addItem(Utf8::toQt(DataTypeTools::description(code)) + " (" + QString::number(code) + ")");
    combo->setCurrentIndex(combo->count() - 1);
    combo->setItemData(combo->count() - 1, code);
}

// The inverse of selectCode(): an index inside the list gives the listed code, the extra item
// gives its item data. With nothing selected the index is -1, the data is empty and the result is
// 0.
int32_t codeOf(ComboStringList* combo, const std::vector<int32_t>& codes)
{
    const int item = combo->currentIndex();
    if (item >= 0 && item < static_cast<int>(codes.size()))
        return codes[static_cast<size_t>(item)];
    return combo->currentData().toInt();
}

// The Table combo shows a table it does not offer as one extra item holding that name.
void selectTable(ComboStringList* combo, const QString& table)
{
    while (combo->count() > kTables.size())
        combo->removeItem(combo->count() - 1);
    for (int i = 0; i < kTables.size(); ++i)
        if (kTables[i].compare(table, Qt::CaseInsensitive) == 0) {
            // The match ignores case, so a table stored as "shot" selects "Shot", and the next
            // read of the form writes that spelling into the entry.
            combo->setCurrentIndex(i);
            return;
        }
    combo->addItem(table);
    combo->setCurrentIndex(combo->count() - 1);
}

} // namespace

SegyMapStatusButton::SegyMapStatusButton(const QIcon& icon, int index, QWidget* parent)
    : QPushButton(icon, QString(), parent), m_index(index)
{
    // Tied to pressed, so the row acts when the mouse button goes down, not when it is released.
    // The class's own clicked(int) carries the row number that the base class signal lacks.
    connect(this, &QPushButton::pressed, this, &SegyMapStatusButton::handleClicked);
}

void SegyMapStatusButton::handleClicked()
{
    emit clicked(m_index);
}

SegyMapWidgets::SegyMapWidgets(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary)
    : m_segy(std::move(segy)), m_dictionary(std::move(dictionary)), m_rowIcon(":Images/33.png"),
      m_addIcon(":Images/Add.png")
{
    setMinimumSize(1900, 800);
    // The titles follow the column order of placeWidgets(), less the status button column; title 7
    // is the first trace value, whose width sets that of all five value columns.
    const char* titles[] = {"Table", "Column", "Byte position", "Type on disk", "Database", "Operation", "Scalar",
                            "Trace #1 value", "Trace #2 value", "Trace #3 value", "Trace #4 value", "Trace #5 value"};
    for (const char* title : titles) {
        auto* label = ColorLabel::blue(title);
        label->setParent(this);
        m_headers.push_back(label);
    }
    for (int i = 0; i < InitialRows; ++i)
        addRow();
    placeWidgets();
    updateWidgets();
}

SegyMapWidgets::~SegyMapWidgets() = default;

void SegyMapWidgets::addRow()
{
    // rowCount() counts the status buttons, so before the push it is this row's own number. Rows
    // are never removed, so the number stays right.
    auto* button = new SegyMapStatusButton(m_rowIcon, rowCount(), this);
    connect(button, &SegyMapStatusButton::clicked, this, &SegyMapWidgets::handleStatusButton);
    m_status.push_back(button);
    QStringList operations;
    operations << Utf8::toQt(SegyTraceHeaderOperations::singleton().list());
    addCombo(operations, m_operation, false);
    addCombo(kColumns, m_column, true);
    addCombo(kTables, m_table, false);
    addCombo(typeNames(kDatabaseTypes), m_database, false);
    addCombo(typeNames(kHeaderTypes), m_headerType, false);
    addLineEdit(m_byte, "255");
    addLineEdit(m_scalar, "10000");
    m_values.emplace_back();
    for (int v = 0; v < 5; ++v) {
        auto* label = new QLabel(" ", this);
        label->setAlignment(Qt::AlignCenter);
        m_values.back().push_back(label);
    }
}

ComboStringList* SegyMapWidgets::addCombo(const QStringList& items, std::vector<ComboStringList*>& row, bool editable)
{
    auto* combo = new ComboStringList;
    combo->setParent(this);
    QStringList list = items;
    combo->insertList(list);
    combo->setEditable(editable);
    // Connected after the items are in, so filling a new combo does not count as an edit.
    connect(combo, &ComboStringList::currentChanged, this, &SegyMapWidgets::handleEdits);
    connect(combo, &QComboBox::editTextChanged, this, &SegyMapWidgets::handleComboEdit);
    row.push_back(combo);
    return combo;
}

QLineEdit* SegyMapWidgets::addLineEdit(std::vector<QLineEdit*>& row, const QString& text)
{
    auto* edit = new SegyEntryEdit(text, this);
    // Typing a number does not touch the map key by key. The text is read on Return, or together
    // with an edit of another control, since each read covers all entry rows.
    connect(edit, &QLineEdit::returnPressed, this, &SegyMapWidgets::handleEdits);
    row.push_back(edit);
    return edit;
}

void SegyMapWidgets::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeWidgets();
}

// Lays the grid out by hand from the size hints of row 0, which must therefore exist. Nothing here
// depends on the widget's own size, so a resize caused by the new minimum size arrives at the same
// geometry.
void SegyMapWidgets::placeWidgets()
{
    if (m_status.empty())
        return;
    const int height = std::max(12, m_table[0]->sizeHint().height());
    const int pitch = height + 3;
    const int valueWidth = m_headers[7]->sizeHint().width() + 12;
    std::vector<int> widths = {m_status[0]->sizeHint().width(), m_table[0]->sizeHint().width(),
                               m_column[0]->sizeHint().width(), m_byte[0]->sizeHint().width(),
                               m_headerType[0]->sizeHint().width(), m_database[0]->sizeHint().width(),
                               m_operation[0]->sizeHint().width(), m_scalar[0]->sizeHint().width()};
    for (int v = 0; v < 5; ++v)
        widths.push_back(valueWidth);
    std::vector<int> lefts;
    int x = 0;
    for (int w : widths) {
        // Each column starts 3 pixels after the one before: widths 30 and 80 give left edges 0, 33
        // and 116.
        lefts.push_back(x);
        x += w + 3;
    }
    // Shifted by one because column 0, the status buttons, has no title.
    for (size_t h = 0; h < m_headers.size(); ++h)
        m_headers[h]->setGeometry(lefts[h + 1], 0, widths[h + 1], height);
    for (int r = 0; r < rowCount(); ++r) {
        const size_t i = static_cast<size_t>(r);
        // The titles take the first line: with a height of 22 the pitch is 25, and row 0 starts at
        // 25.
        const int y = (r + 1) * pitch;
        QWidget* cells[] = {m_status[i], m_table[i], m_column[i], m_byte[i], m_headerType[i], m_database[i],
                            m_operation[i], m_scalar[i]};
        for (size_t c = 0; c < 8; ++c)
            cells[c]->setGeometry(lefts[c], y, widths[c], height);
        for (size_t v = 0; v < 5; ++v)
            m_values[i][v]->setGeometry(lefts[8 + v], y, widths[8 + v], height);
    }
    setMinimumSize(std::max(1900, x), rowCount() * pitch + 40);
}

void SegyMapWidgets::updateWidgets()
{
    // The setters below raise the same signals as a user's edit. Without this flag they would
    // write a half-filled form into the map and start another refill inside this one.
    m_updating = true;
    const int n = static_cast<int>(m_dictionary->size());
    // A map read or made anew has no entry of the add button's.
    for (auto it = m_fresh.begin(); it != m_fresh.end();) {
        const auto& entries = m_dictionary->m_entries;
        it = std::find(entries.begin(), entries.end(), *it) == entries.end() ? m_fresh.erase(it) : std::next(it);
    }
    // Every entry has a row, and one more row holds the add button.
    if (n + 1 > rowCount()) {
        // The 50 initial rows hold 49 entries and the add button; the 50th entry brings row 51.
        while (rowCount() < n + 1)
            addRow();
        placeWidgets();
    }
    for (int r = 0; r < rowCount(); ++r) {
        const size_t i = static_cast<size_t>(r);
        // Row n is the add row, hence <= here and < for the other cells. The explicit show also
        // matters for rows just added, as Qt keeps children created under a visible parent hidden
        // until shown.
        m_status[i]->setVisible(r <= n);
        const bool entry = r < n;
        for (QWidget* w : std::initializer_list<QWidget*>{m_table[i], m_column[i], m_byte[i], m_headerType[i],
                                                          m_database[i], m_operation[i], m_scalar[i]})
            w->setVisible(entry);
        for (auto* label : m_values[i])
            label->setVisible(entry);
    }
    for (int r = 0; r < n; ++r) {
        const size_t i = static_cast<size_t>(r);
        for (auto* label : m_values[i])
            label->clear();
        // This row may have been the add row before, with the other icon.
        m_status[i]->setIcon(m_rowIcon);
        const auto entry = m_dictionary->get(static_cast<unsigned>(r));
        selectTable(m_table[i], Utf8::toQt(entry->m_tableName));
        m_column[i]->tryToSelect(Utf8::toQt(entry->m_columnName));
        // The entry stores an offset from 0, the form shows positions from 1: offset 108 appears
        // as 109. getInfoFromWidgets() takes the 1 off again.
        m_byte[i]->setText(QString::number(entry->m_byte + 1));
        m_scalar[i]->setText(QString::number(entry->m_scalar));
        // The conversion code is used as the item index, here and on reading back, so the
        // operation list must be in the order of the codes.
        m_operation[i]->setCurrentIndex(entry->m_conversion);
        const bool scaled = entry->m_conversion == SegyTraceHeaderOperations::Remainder
            || entry->m_conversion == SegyTraceHeaderOperations::Divide;
        m_scalar[i]->setEnabled(scaled);
        if (!scaled)
            m_scalar[i]->setText("unused");
        selectCode(m_database[i], kDatabaseTypes, entry->m_databaseType);
        selectCode(m_headerType[i], kHeaderTypes, entry->m_headerType);
    }
    m_status[static_cast<size_t>(n)]->setIcon(m_addIcon);
    // Released before valuesShown(), so an edit that a listener makes in the form is not ignored.
    m_updating = false;
    showValues(n);
    emit valuesShown();
}

void SegyMapWidgets::showValues(int n)
{
    // With fewer than five traces no values are shown; the labels stay blank, as updateWidgets()
    // has just cleared them.
    if (!m_segy->fileOkay() || m_segy->traceCount() <= 4)
        return;
    // The values are read through a copy of the map: the decoder turns scalars of 0 into 1 as it
    // reads, and showing values must not change the map the editor writes. In the copy the 16-bit
    // slots (the scalar words), which an import does not store, are read as whole numbers, so
    // that the row shows the word the file holds.
    auto shown = SegyDictionary::instance();
    for (int r = 0; r < n; ++r) {
        auto copy = std::make_shared<SegyDictionaryEntry>(*m_dictionary->get(static_cast<unsigned>(r)));
        if (copy->m_databaseType == DataType::Int16)
            copy->m_databaseType = DataType::Int32;
        shown->m_entries.push_back(copy);
    }
    auto gather = Gather::instance();
    m_segy->sequentialEnsemble(gather, shown, false, true, 0, 6, false);
    const int traces = std::min(5, gather->traceCount());
    for (int r = 0; r < n; ++r) {
        const auto entry = shown->get(static_cast<unsigned>(r));
        // Looked up with the copy's type, because the gather was decoded through the copies: a
        // 16-bit entry is found here as Int32.
        const int32_t slot = gather->m_dictionary->index(entry->m_tableName, entry->m_columnName, entry->m_databaseType);
        for (int t = 0; t < traces; ++t) {
            auto trace = gather->getTrace(t, false);
            QString text;
            // Large identifiers and file positions need all 64 bits.
            if (entry->m_databaseType == DataType::Int64)
                text = QString::number(static_cast<qlonglong>(trace->getHeader_Int64(slot)));
            else if (entry->m_databaseType == DataType::Int32)
                text = QString::number(trace->getHeader_Int32(slot), 10);
            else
                text = QString::number(trace->getHeader_Double(slot), 'g', 6);
            m_values[static_cast<size_t>(r)][static_cast<size_t>(t)]->setText(text);
        }
    }
}

// Reads the entry rows back into the map. With announce false it neither signals nor refills,
// which lets handleStatusButton() change the entry list first and announce both changes at once.
void SegyMapWidgets::getInfoFromWidgets(bool announce)
{
    if (m_updating)
        return;
    // The map is shared and may have changed size since the last refill, so the loop stays within
    // both the entries and the rows.
    const int n = std::min(static_cast<int>(m_dictionary->size()), rowCount());
    for (int r = 0; r < n; ++r) {
        const size_t i = static_cast<size_t>(r);
        auto entry = m_dictionary->get(static_cast<unsigned>(r));
        // Kept to tell below which of the fields this read has changed.
        const SegyDictionaryEntry before = *entry;
        entry->m_tableName = Utf8::toStd(m_table[i]->currentText());
        entry->m_columnName = Utf8::toStd(m_column[i]->currentText());
        entry->m_headerType = codeOf(m_headerType[i], kHeaderTypes);
        entry->m_databaseType = codeOf(m_database[i], kDatabaseTypes);
        entry->m_conversion = std::max(0, m_operation[i]->currentIndex());
        // A 4-byte word must end inside the 240-byte header, a 2-byte word too.
        const int last = entry->m_headerType == DataType::Int16 ? 239 : 237;
        entry->m_byte = Tools_Qt::getIntLimits(m_byte[i], 1, 1, last) - 1;
        const auto fresh = m_fresh.find(entry);
        if (fresh != m_fresh.end()) {
            int32_t byte = 0, type = 0;
            // A change of byte or type is tested first and ends the entry's fresh state, so a
            // later choice of table or column no longer moves it.
            if (entry->m_byte != before.m_byte || entry->m_headerType != before.m_headerType)
                m_fresh.erase(fresh); // the user's own place stays
            else if ((entry->m_tableName != before.m_tableName || entry->m_columnName != before.m_columnName)
                     && SegyDictionary::standardPlace(entry->m_tableName, entry->m_columnName, byte, type)) {
                // The entry stays fresh: the refill shows the new place, the next read finds it
                // unchanged, and choosing another column can move the entry again.
                entry->m_byte = byte;
                entry->m_headerType = type;
            }
        }
        // A disabled line shows "unused" and holds no value: the entry keeps its own scalar, so an
        // edit in another row leaves this row's line in the map file as it was.
        if (m_scalar[i]->isEnabled())
            entry->m_scalar = Tools_Qt::getIntLimits(m_scalar[i], 1, 1, 10000000);
    }
    if (announce) {
        // Listeners are told while the map is already new but the form still shows what was typed;
        // the refill then replaces that with the values the entries took.
        emit modified();
        updateWidgets();
    }
}

void SegyMapWidgets::handleEdits()
{
    getInfoFromWidgets(true);
}

void SegyMapWidgets::handleComboEdit(const QString&)
{
    getInfoFromWidgets(true);
}

void SegyMapWidgets::handleStatusButton(int index)
{
    // Saves text typed but not yet confirmed with Return, which the refill at the end would
    // overwrite.
    getInfoFromWidgets(false);
    // With three entries, buttons 0 to 2 remove their row's entry and button 3 adds one.
    if (index == static_cast<int>(m_dictionary->size())) {
        m_fresh.insert(
            m_dictionary->add("None", "None", 0, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None));
    } else if (index >= 0 && index < static_cast<int>(m_dictionary->size())) {
        // Must come before removeAt(), after which the same index means the following entry or
        // none.
        m_fresh.erase(m_dictionary->get(static_cast<unsigned>(index)));
        m_dictionary->removeAt(static_cast<unsigned>(index));
    }
    emit modified();
    updateWidgets();
}

} // namespace Velmora
