#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QStringList;

namespace Velmora {

class ComboStringList;
class DataStore;
class StreamSharedData;

// The fixed choices of the item forms store a number for their current entry: entry i stands for
// first + step * i. A stored number between two entries selects the lower one; a number beyond
// either end selects that end, so a stored value never leaves a choice without a current entry and
// the next write-back never stores -1 or a number of another meaning.
void selectChoiceValue(QComboBox* choice, int32_t value, int32_t first = 0, int32_t step = 1);
// The number the current entry stands for.
int32_t choiceValue(const QComboBox* choice, int32_t first = 0, int32_t step = 1);

// Entries made with a format of two numbers, k and the total 2k + 1 of a window of k on either
// side, for k = 1 to last ("+/- 1 traces (3 total traces)" ...).
QStringList plusMinusEntries(const char* format, int last);

// The "Trace count" choice of the multi-trace editors: k neighbouring traces on either side, 1 to
// 9, stored under "m_cmbTraceCount" as k (default 2).
void fillTraceCountChoice(QComboBox* choice, DataStore& store);

// The pick columns a pick-name choice offers: the merge's pick versions, or the standard pick names
// without a merge.
std::vector<std::string> pickChoiceNames(const std::shared_ptr<StreamSharedData>& sharedData);

// The pick-name choice of the picking forms: the merge's pick versions, or the standard pick names
// without a merge. The stored name is selected ignoring case; a name the list lacks is added and
// selected, so the column a picker writes changes only when the user chooses another.
void fillPickChoice(ComboStringList* choice, const std::shared_ptr<StreamSharedData>& sharedData,
                    const std::string& storedName);

} // namespace Velmora
