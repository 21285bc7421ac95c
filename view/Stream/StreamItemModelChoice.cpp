/*
 * Connects a merge model chooser to one stored name without losing a name the chooser cannot show.
 * build() puts such a name in m_kept, put() writes it back in place of the shown text, and
 * handleChosen() drops it as soon as the user picks a model.
 */
#include "Stream/StreamItemModelChoice.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/MergeModelSelectionWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamSharedData.h"

namespace Velmora {

void StreamItemModelChoice::build(BoxLayoutWidget* form, Kind kind, const QString& title, StreamSharedData& shared,
                                  DataStore& store, const std::string& key, QObject* receiver)
{
    m_key = key;
    const std::string label = Utf8::toStd(title);
    if (kind == VNS)
        m_chooser = new VNSSelectionWidget(shared.m_merge, label, "");
    else if (kind == AANS)
        m_chooser = new AANSSelectionWidget(shared.m_merge, label, "");
    else
        m_chooser = new DelayTimeSelectionWidget(shared.m_merge, label, "");
    form->addWidget(m_chooser, 0);
    m_missing = form->addColorLabel("", 0, Qt::AlignCenter);
    m_missing->hide();

    const QString stored = Utf8::toQt(store.value_get(key, ""));
    ComboStringList* list = m_chooser->m_combo;
    bool listed = false;
    for (int i = 0; i < list->count() && !listed; ++i)
        listed = list->itemText(i).compare(stored, Qt::CaseInsensitive) == 0;
    // The match ignores case. An empty stored name is not treated as missing, so it leaves m_kept
    // empty and shows no note.
    if (listed || stored.isEmpty()) {
        list->tryToSelect(stored);
    } else {
        m_kept = Utf8::toStd(stored);
        // Without a merge there is nothing to look the name up in, so it is kept without a note.
        if (shared.m_merge) {
            m_missing->setTextRed("Model " + stored.toHtmlEscaped() + " not found in this merge");
            m_missing->show();
        }
    }
    // Our slot first: the write-back that the receiver runs next must see the user's choice.
    connect(m_chooser, SIGNAL(selectionChanged()), this, SLOT(handleChosen()));
    // Both connections come after the selection above, so a signal from filling the chooser cannot
    // clear m_kept or cause a write-back.
    connect(m_chooser, SIGNAL(selectionChanged()), receiver, SLOT(handleEditor()));
}

// Before build() there is no chooser and the store is left alone. Afterwards a kept name takes
// precedence over the combo's text, and an empty list without a kept name stores empty text.
void StreamItemModelChoice::put(DataStore& store) const
{
    if (!m_chooser)
        return;
    if (!m_kept.empty())
        store.value_put(m_key, m_kept);
    else
        store.value_put(m_key, m_chooser->m_combo->count() > 0 ? Utf8::toStd(m_chooser->m_combo->currentText()) : "");
}

void StreamItemModelChoice::handleChosen()
{
    m_kept.clear();
    if (m_missing)
        m_missing->hide();
}

} // namespace Velmora
