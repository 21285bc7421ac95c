#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QObject;

namespace Velmora {

class ComboStringList;
class DataStore;
class GridLayoutGroupBox;
class GridLayoutWidget;
class StreamSharedData;

// A labelled grid row of a pick-name choice (fillPickChoice) over the name stored under the key,
// the default recorded when missing; the user's choices go to the receiver's slot (none when
// null). The choice never signals while the program fills or selects it.
template <class Grid>
ComboStringList* addPickChoiceRow(Grid* grid, const QString& label, int row,
                                  const std::shared_ptr<StreamSharedData>& shared, DataStore& store,
                                  const std::string& key, const std::string& defaultName, const QObject* receiver,
                                  const char* slot);

// The event choice over "PickEvent" keeps its fixed entries: an unknown stored event leaves the
// first selected.
ComboStringList* addPickEventRow(GridLayoutWidget* grid, const QString& label, int row,
                                 const std::vector<std::string>& events, DataStore& store,
                                 const std::string& defaultEvent, const QObject* receiver, const char* slot);

// Rows 0 and 1 of the pickers that read one pick column and write another: "Pick_From" and
// "Pick_To" (both "Pick_User" by default), the user's choices to the receiver's handleEditor().
void addPickFromToRows(GridLayoutWidget* grid, const std::shared_ptr<StreamSharedData>& shared, DataStore& store,
                       const QObject* receiver, ComboStringList*& from, ComboStringList*& to);
void putPickFromTo(DataStore& store, ComboStringList* from, ComboStringList* to);

// The current text, or empty text when the list is empty.
std::string choiceText(ComboStringList* choice);

} // namespace Velmora
