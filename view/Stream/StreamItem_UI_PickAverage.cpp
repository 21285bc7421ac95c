/*
 * Edits the options of a Stream_PickAverage operator: the input pick versions, the output pick
 * name and a limit on standard deviation. Edits are not reported one by one; the Apply button
 * calls handleEditor(). getParametersFromWidgets() copies the form into the DataStore, where
 * m_selectionChanged tells whether the user chose the versions or the form merely loaded them.
 * That flag depends on editorWidget() loading the stored versions before it connects the selection
 * signal.
 */
#include "Stream/StreamItem_UI_PickAverage.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/StreamItemKeptValue.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_PickAverage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace Velmora {

StreamItem_UI_PickAverage::StreamItem_UI_PickAverage(std::shared_ptr<StreamSharedData> sharedData,
                                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PickAverage>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickAverage::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PickAverage>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickAverage::updateWidgets()
{
}

void StreamItem_UI_PickAverage::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_put("Pick", choiceText(m_comboPick));
    m_parameters->value_put("m_leMaxStdDev", Utf8::toStd(m_leMaxStdDev->text()));
    // Until the user changes the selection the stored versions stay, whatever the list could show.
    std::vector<std::string> selected;
    for (QListWidgetItem* item : m_listWidget->selectedItems())
        selected.push_back(Utf8::toStd(item->text()));
    // The flag goes along with the list, so an empty selection made by the user can be told from
    // one never touched.
    putShownOrKeep(*m_parameters, "m_listWidget", selected, m_selectionChanged);
}

QWidget* StreamItem_UI_PickAverage::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    m_comboPick = addPickChoiceRow(grid, "Output pick name", 0, m_sharedData, *m_parameters, "Pick", "Pick_Back3", nullptr,
                                   nullptr);
    m_leMaxStdDev = grid->addLabelLineEdit("Max standard deviation (ms)",
                                           Utf8::toQt(m_parameters->value_get("m_leMaxStdDev", "20")), 1,
                                           nullptr, nullptr);
    form->addSpacing(30);
    form->addLabel("Select input pick versions", 0, Qt::AlignCenter);
    m_listWidget = new QListWidget();
    m_listWidget->addItems(Utf8::toQt(pickChoiceNames(m_sharedData)));
    // Must come before selectStoredVersions(): in Qt's default single selection mode each
    // setSelected(true) would drop the version selected before it.
    m_listWidget->setSelectionMode(QAbstractItemView::MultiSelection);
    m_listWidget->setFixedHeight(150);
    form->addWidget(m_listWidget, 1);
    selectStoredVersions();
    // Connected after the stored versions are selected; otherwise loading them would call
    // handleSelection() and pass for a user's choice.
    connect(m_listWidget, SIGNAL(itemSelectionChanged()), this, SLOT(handleSelection()));
    m_applyButton = form->addPushButton("Apply options", 0, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickAverage::className()
{
    return "StreamItem_UI_PickAverage";
}

void StreamItem_UI_PickAverage::selectStoredVersions()
{
    if (!m_parameters->list_exists("m_listWidget"))
        return;
    for (const std::string& version : m_parameters->list_get("m_listWidget")) {
        const QString name = Utf8::toQt(version);
        QListWidgetItem* found = nullptr;
        // Case is ignored, so a stored "pick_user" selects a listed "Pick_User" instead of adding
        // a second row. The loop stops at the first match.
        for (int i = 0; i < m_listWidget->count() && !found; ++i)
            if (m_listWidget->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                found = m_listWidget->item(i);
        if (!found) {
            // A version the list lacks is shown, so the user sees what the operator averages.
            m_listWidget->addItem(name);
            // addItem() appends to this unsorted list, so the new row is the last: with 4 rows
            // before, count() is 5 and the row is item 4.
            found = m_listWidget->item(m_listWidget->count() - 1);
        }
        found->setSelected(true);
    }
}

void StreamItem_UI_PickAverage::handleSelection()
{
    m_selectionChanged = true;
}

} // namespace Velmora
