/*
 * Maps stored numbers and pick names to combo box entries and back. selectChoiceValue() and
 * choiceValue() must be given the same first and step for one choice, or a value changes when it
 * is written back.
 */
#include "Stream/StreamItemChoice.h"

#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"
#include "Stream/StreamSharedData.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>

namespace Velmora {

void selectChoiceValue(QComboBox* choice, int32_t value, int32_t first, int32_t step)
{
    if (!choice || choice->count() == 0)
        return;
    // Subtracting in 64 bits keeps extreme values from overflowing. With first 10 and step 5, a
    // value of 22 gives offset 12 and index 2, which choiceValue() reads back as 20.
    const int64_t offset = int64_t(value) - int64_t(first);
    int64_t index = offset < 0 ? 0 : offset / std::max<int32_t>(step, 1);
    index = std::min<int64_t>(index, choice->count() - 1);
    choice->setCurrentIndex(static_cast<int>(index));
}

int32_t choiceValue(const QComboBox* choice, int32_t first, int32_t step)
{
    // A missing choice or one without a current entry (index -1) counts as entry 0, so the result
    // is first.
    const int index = choice ? std::max(choice->currentIndex(), 0) : 0;
    return first + step * index;
}

QStringList plusMinusEntries(const char* format, int last)
{
    QStringList list;
    // The format must take two ints in this order; k = 3 fills in 3 and 7. A last below 1 gives an
    // empty list.
    for (int k = 1; k <= last; ++k)
        list << QString::asprintf(format, k, 2 * k + 1);
    return list;
}

void fillTraceCountChoice(QComboBox* choice, DataStore& store)
{
    choice->addItems(plusMinusEntries("+/- %d traces (%d total traces)", 9));
    // Entries start at k = 1, hence first is 1: the default 2 selects index 1, "+/- 2 traces (5
    // total traces)".
    selectChoiceValue(choice, store.value_getInt32_Range("m_cmbTraceCount", 2, 1, 10), 1);
}

std::vector<std::string> pickChoiceNames(const std::shared_ptr<StreamSharedData>& sharedData)
{
    return sharedData && sharedData->m_merge ? sharedData->m_merge->trace_pickVersions()
                                             : Picker::getCommonPickNames();
}

void fillPickChoice(ComboStringList* choice, const std::shared_ptr<StreamSharedData>& sharedData,
                    const std::string& storedName)
{
    const std::vector<std::string> names = pickChoiceNames(sharedData);
    QStringList list;
    bool listed = false;
    const QString stored = Utf8::toQt(storedName);
    for (const std::string& name : names) {
        list << Utf8::toQt(name);
        // Ignoring case here keeps a stored name that differs only in case from being listed
        // twice.
        listed = listed || list.back().compare(stored, Qt::CaseInsensitive) == 0;
    }
    if (!listed && !stored.isEmpty())
        list << stored;
    choice->insertList(list);
    choice->tryToSelect(stored);
}

} // namespace Velmora
