/*
 * Builds a form from a table of labels, starting texts and keys, and copies the answers into a
 * DataStore on request. The same table drives both steps, so a new option needs only a new row in
 * it.
 */
#include "Shared/SparseGatherWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

namespace {

struct SparseRow {
    const char* label;
    const char* text;
    const char* key;
};

// The position in this array links an edit field to its key: the constructor adds the fields in
// this order and prepTree pairs them by index.
constexpr SparseRow kRows[] = {
    {"Offset limit - minimum (ft/m)", "0", "Sparse_MinOff"},
    {"Offset limit - maximum (ft/m)", "25000", "Sparse_MaxOff"},
    {"Bin center spacing (ft/m)", "5000", "Sparse_CenterSpacing"},
    {"Physical (map) bin radius (ft/m)", "200", "Sparse_Radius"},
    {"Offset binning - bucket size (ft/m)", "50", "Sparse_BinSize"},
    {"Offset binning - max fold per bucket", "20", "Sparse_BinCount"},
    {"Output trace - length (ms)", "1000", "Sparse_TraceLength"},
    {"Output trace - sample interval (ms)", "4", "Sparse_Digi"},
    {"Output trace - first sample time (ms)", "0", "Sparse_Time0"},
};

} // namespace

SparseGatherWidget::SparseGatherWidget() : GridLayoutGroupBox("Sparse CMP gather options", 3, 3)
{
    m_generate = addCheckBox("Generate CMP gathers", 0, 1, nullptr, nullptr);
    m_generate->setChecked(false);
    // Grid row 0 holds the check box.
    int row = 1;
    for (const SparseRow& r : kRows)
        m_edits.push_back(addLabelLineEdit(r.label, r.text, row++, nullptr, nullptr));
}

void SparseGatherWidget::prepTree(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // The other keys are written even when the box is off, so a reader has to look at this one.
    store->value_putBool("Sparse_Generate", m_generate->isChecked());
    for (size_t i = 0; i < m_edits.size(); ++i)
        store->value_put(kRows[i].key, Utf8::toStd(m_edits[i]->text()));
}

} // namespace Velmora
