/*
 * Builds the selector for a header table and column from two stored names and writes the choice
 * back to the same keys. Both functions must be given the same pair of keys, and the receiver
 * needs a handleHeaders() slot, since the string-based connection is checked only at run time.
 */
#include "Stream/StreamItemHeaderRows.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemKeptValue.h"

namespace Velmora {

HeaderSelectorWidget_Grid* addHeaderRows(GridLayoutWidget* grid, int row, const QString& tableLabel,
                                         const QString& columnLabel, DataStore& store, const std::string& tableKey,
                                         const std::string& columnKey, QObject* receiver)
{
    auto* selector = new HeaderSelectorWidget_Grid(grid, row, tableLabel, columnLabel, false);
    selector->setParent(grid);
    QObject::connect(selector, SIGNAL(changed()), receiver, SLOT(handleHeaders()));
    selector->setTable(Utf8::toQt(store.value_get(tableKey, "")));
    selector->setColumn(Utf8::toQt(store.value_get(columnKey, "")));
    return selector;
}

// With a dictionary loaded, the shown texts replace both names. Without one, a key that exists is
// left alone and a missing key is created with the text shown, so both keys exist afterwards.
void putHeaderRows(DataStore& store, HeaderSelectorWidget_Grid* selector, const std::string& tableKey,
                   const std::string& columnKey)
{
    // The lists stay empty until the first dictionary; the stored names wait for it.
    const bool shown = selector->m_mapLoaded;
    putShownOrKeep(store, tableKey, Utf8::toStd(selector->m_table->currentText()), shown);
    putShownOrKeep(store, columnKey, Utf8::toStd(selector->m_column->currentText()), shown);
}

} // namespace Velmora
