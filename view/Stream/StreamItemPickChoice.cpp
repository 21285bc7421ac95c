#include "Stream/StreamItemPickChoice.h"

#include "Gather/Picker.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Stream/StreamSharedData.h"

#include <QStringList>

namespace Velmora {

std::vector<std::string> pickChoiceNames(StreamSharedData& shared)
{
    if (shared.m_merge)
        return shared.m_merge->trace_pickVersions();
    return Picker::getCommonPickNames();
}

void fillPickChoice(ComboStringList* choice, const std::vector<std::string>& names, const std::string& stored)
{
    QStringList list;
    for (const auto& name : names)
        list << QString::fromStdString(name);
    const QString wanted = QString::fromStdString(stored);
    if (!wanted.isEmpty() && !list.contains(wanted, Qt::CaseInsensitive))
        list << wanted;
    choice->insertList(list);
    choice->tryToSelect(wanted);
}

void fillPickEventChoice(ComboStringList* choice, const std::vector<std::string>& events, const std::string& stored)
{
    QStringList list;
    for (const auto& event : events)
        list << QString::fromStdString(event);
    choice->insertList(list);
    choice->tryToSelect(QString::fromStdString(stored));
}

template <class Grid>
ComboStringList* addPickChoiceRow(Grid* grid, const QString& label, int row, const std::vector<std::string>& names,
                                  DataStore& store, const std::string& key, const std::string& defaultName,
                                  const QObject* receiver, const char* slot)
{
    // The choice never signals while the program fills or selects, so it may be connected first.
    ComboStringList* choice = grid->addLabelComboStringList(label, row, receiver, slot);
    fillPickChoice(choice, names, store.value_get(key, defaultName));
    return choice;
}

template ComboStringList* addPickChoiceRow<GridLayoutWidget>(GridLayoutWidget*, const QString&, int,
                                                             const std::vector<std::string>&, DataStore&,
                                                             const std::string&, const std::string&, const QObject*,
                                                             const char*);
template ComboStringList* addPickChoiceRow<GridLayoutGroupBox>(GridLayoutGroupBox*, const QString&, int,
                                                               const std::vector<std::string>&, DataStore&,
                                                               const std::string&, const std::string&, const QObject*,
                                                               const char*);

ComboStringList* addPickEventRow(GridLayoutWidget* grid, const QString& label, int row,
                                 const std::vector<std::string>& events, DataStore& store,
                                 const std::string& defaultEvent, const QObject* receiver, const char* slot)
{
    ComboStringList* choice = grid->addLabelComboStringList(label, row, receiver, slot);
    fillPickEventChoice(choice, events, store.value_get("PickEvent", defaultEvent));
    return choice;
}

void addPickFromToRows(GridLayoutWidget* grid, StreamSharedData& shared, DataStore& store, const QObject* receiver,
                       ComboStringList*& from, ComboStringList*& to)
{
    const std::vector<std::string> names = pickChoiceNames(shared);
    from = addPickChoiceRow(grid, "Source pick name", 0, names, store, "Pick_From", "Pick_User", receiver,
                            SLOT(handleEditor()));
    to = addPickChoiceRow(grid, "Output pick name", 1, names, store, "Pick_To", "Pick_User", receiver,
                          SLOT(handleEditor()));
}

void putPickFromTo(DataStore& store, ComboStringList* from, ComboStringList* to)
{
    store.value_put("Pick_From", choiceText(from));
    store.value_put("Pick_To", choiceText(to));
}

std::string choiceText(ComboStringList* choice)
{
    return choice->count() > 0 ? choice->currentText().toStdString() : std::string();
}

} // namespace Velmora
