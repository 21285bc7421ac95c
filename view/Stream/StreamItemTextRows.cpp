/*
 * Pairs each row description with the line edit built for it by position in two parallel vectors,
 * so the text typed in edit i goes back under the key of row i.
 */
#include "Stream/StreamItemTextRows.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"

#include <QLineEdit>

namespace Velmora {

StreamItemTextRows::StreamItemTextRows(std::vector<Row> rows) : m_rows(std::move(rows)) {}

void StreamItemTextRows::build(BoxLayoutWidget* form, DataStore& store, const QObject* receiver, const char* slot)
{
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    // Pointers from an earlier build are dropped first; otherwise the new edits would be appended
    // behind them and no longer line up with their rows.
    m_edits.clear();
    int row = 0;
    for (const Row& r : m_rows)
        m_edits.push_back(grid->addLabelLineEdit(r.label, Utf8::toQt(store.value_get(r.key, r.defaultText)),
                                                 row++, receiver, slot));
}

void StreamItemTextRows::put(DataStore& store) const
{
    for (size_t i = 0; i < m_edits.size() && i < m_rows.size(); ++i)
        store.value_put(m_rows[i].key, Utf8::toStd(m_edits[i]->text()));
}

} // namespace Velmora
