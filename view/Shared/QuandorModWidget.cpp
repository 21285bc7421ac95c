/*
 * Fills a two-column text table with fixed entries and shows it under a blue note. The constructor
 * creates the table and its columns, has add() append one row per entry, and gives the table to
 * the view after the last of them.
 */
#include "Shared/QuandorModWidget.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QBoxLayout>

namespace Velmora {

QuandorModWidget::QuandorModWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    ColorLabel* note = addColorLabel("", 0, Qt::AlignCenter);
    note->setTextBlue("Note - the dates are when the program was modified, not the release date");
    m_table = Table::instance("mods", 0);
    // The column numbers are kept for add(), so both lines must run before its first call. With
    // the initial -1, the cast to size_t there would give a huge index.
    m_colDate = static_cast<int>(m_table->column_index("Date modified", DataType::Text));
    m_colText = static_cast<int>(m_table->column_index("Modification", DataType::Text));
    // Rows are appended in the order of these calls, which run from the newest entry to the
    // oldest, so a new entry belongs above this one.
    add("March 10, 2022", "Numerous bug fixes in Brenlow connectivity");
    add("March 7, 2022", "Added statics computation, datum computation updates to history");
    add("Feb 20 - March 5, 2022", "Modifications to the SWI module");
    add("Feb 17, 2022", "Trace table SQL editing - for now, added as a flow item");
    add("Feb 15, 2022", "SWI - numerous display modifications");
    add("Feb 12, 2022", "Horizontal scrolling using hot keys in picker");
    add("Feb 12, 2022", "Horizontal scrollbar in picker window");
    add("Feb 12, 2022", "Fixed picker window map unzoom issue");
    add("Feb 11, 2022", "Color histograms added to most displays");
    add("Feb 11, 2022", "Added nonlinear amplitude adjustment module");
    add("Feb 11, 2022", "Added amplitude range expansion/compression module");
    add("Feb 11, 2022", "Numerous color scale modifications");
    add("Feb 11, 2022", "Options to run delay time analysis on either just velocities or delay times");
    add("Feb 11, 2022", "Added delay time modeling operations to history");
    add("Feb 9, 2022", "Added the ability to import Brenlow data, including seismic");
    add("Feb 4, 2022", "Fixed very rare but potentially fatal delay time bug");
    m_view = new SimpleTableWidget();
    addWidget(m_view, 10);
    // Set once the rows are in, so the view starts from the full table.
    m_view->setTable(m_table, true, true);
}

// The date is plain text, not a date value: an entry may name a span such as "Feb 20 - March 5,
// 2022", so the column cannot be compared by time.
void QuandorModWidget::add(const std::string& date, const std::string& text)
{
    const auto row = static_cast<size_t>(m_table->row_add());
    m_table->putString(row, static_cast<size_t>(m_colDate), date);
    m_table->putString(row, static_cast<size_t>(m_colText), text);
}

} // namespace Velmora
