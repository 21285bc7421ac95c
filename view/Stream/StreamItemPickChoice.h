#pragma once

#include <QString>

#include <string>
#include <vector>

class QObject;

namespace Velmora {

class ComboStringList;
class DataStore;
class GridLayoutGroupBox;
class GridLayoutWidget;
class StreamSharedData;

// The pick columns a pick-name choice offers: the merge's pick versions, or the standard pick
// names when the stream has no merge.
std::vector<std::string> pickChoiceNames(StreamSharedData& shared);

// Fills the choice and selects the stored name, ignoring case. A name the list lacks is added
// and selected, so that showing and writing back the form never sends an operator's output into
// another column (often the hand picks); it changes only when the user chooses.
void fillPickChoice(ComboStringList* choice, const std::vector<std::string>& names, const std::string& stored);

// The event choice keeps its fixed entries: an unknown stored event leaves the first selected.
void fillPickEventChoice(ComboStringList* choice, const std::vector<std::string>& events, const std::string& stored);

// A labelled grid row of a pick-name choice over the name stored under the key (the default
// recorded when missing); the user's choices go to the receiver's slot (none when null).
template <class Grid>
ComboStringList* addPickChoiceRow(Grid* grid, const QString& label, int row, const std::vector<std::string>& names,
                                  DataStore& store, const std::string& key, const std::string& defaultName,
                                  const QObject* receiver, const char* slot);

// The same for the event choice, over "PickEvent" with the given default event.
ComboStringList* addPickEventRow(GridLayoutWidget* grid, const QString& label, int row,
                                 const std::vector<std::string>& events, DataStore& store,
                                 const std::string& defaultEvent, const QObject* receiver, const char* slot);

// Rows 0 and 1 of the pickers that read one pick column and write another: "Pick_From" and
// "Pick_To" (both "Pick_User" by default), the user's choices to the receiver's handleEditor().
void addPickFromToRows(GridLayoutWidget* grid, StreamSharedData& shared, DataStore& store, const QObject* receiver,
                       ComboStringList*& from, ComboStringList*& to);
void putPickFromTo(DataStore& store, ComboStringList* from, ComboStringList* to);

// The current text, or empty text when the list is empty.
std::string choiceText(ComboStringList* choice);

} // namespace Velmora
