/*
 * Builds the labelled rows for pick names and pick events and writes the source and output names
 * back. Each row is created with its slot already connected and then filled and selected from the
 * store, which relies on the choice not signalling while the program fills it. Pick-name rows go
 * through fillPickChoice(), so a stored name the list lacks becomes an entry of its own.
 */
#include "Stream/StreamItemPickChoice.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"

#include <QStringList>

namespace Velmora {

template <class Grid>
ComboStringList* addPickChoiceRow(Grid* grid, const QString& label, int row,
                                  const std::shared_ptr<StreamSharedData>& shared, DataStore& store,
                                  const std::string& key, const std::string& defaultName, const QObject* receiver,
                                  const char* slot)
{
    ComboStringList* choice = grid->addLabelComboStringList(label, row, receiver, slot);
    fillPickChoice(choice, shared, store.value_get(key, defaultName));
    return choice;
}

// The template's body is in this source file, so other sources can link only against the grid
// types instantiated here. A further grid type needs its own instantiation.
template ComboStringList* addPickChoiceRow<GridLayoutWidget>(GridLayoutWidget*, const QString&, int,
                                                             const std::shared_ptr<StreamSharedData>&, DataStore&,
                                                             const std::string&, const std::string&, const QObject*,
                                                             const char*);
template ComboStringList* addPickChoiceRow<GridLayoutGroupBox>(GridLayoutGroupBox*, const QString&, int,
                                                               const std::shared_ptr<StreamSharedData>&, DataStore&,
                                                               const std::string&, const std::string&, const QObject*,
                                                               const char*);

ComboStringList* addPickEventRow(GridLayoutWidget* grid, const QString& label, int row,
                                 const std::vector<std::string>& events, DataStore& store,
                                 const std::string& defaultEvent, const QObject* receiver, const char* slot)
{
    ComboStringList* choice = grid->addLabelComboStringList(label, row, receiver, slot);
    QStringList list;
    // The entries are just the events passed in. Unlike in a pick-name row, an unlisted stored
    // event is not appended.
    list << Utf8::toQt(events);
    choice->insertList(list);
    choice->tryToSelect(Utf8::toQt(store.value_get("PickEvent", defaultEvent)));
    return choice;
}

// Both pointers are outputs, set to the new rows for the caller to hand to putPickFromTo() later.
// Rows 0 and 1 of the grid must be free.
void addPickFromToRows(GridLayoutWidget* grid, const std::shared_ptr<StreamSharedData>& shared, DataStore& store,
                       const QObject* receiver, ComboStringList*& from, ComboStringList*& to)
{
    from = addPickChoiceRow(grid, "Source pick name", 0, shared, store, "Pick_From", "Pick_User", receiver,
                            SLOT(handleEditor()));
    to = addPickChoiceRow(grid, "Output pick name", 1, shared, store, "Pick_To", "Pick_User", receiver,
                          SLOT(handleEditor()));
}

// Needs both rows to exist, as the pointers are used unchecked. The shown text can be written back
// directly because fillPickChoice() lists even a stored name the merge lacks.
void putPickFromTo(DataStore& store, ComboStringList* from, ComboStringList* to)
{
    store.value_put("Pick_From", choiceText(from));
    store.value_put("Pick_To", choiceText(to));
}

std::string choiceText(ComboStringList* choice)
{
    return choice->count() > 0 ? Utf8::toStd(choice->currentText()) : std::string();
}

} // namespace Velmora
