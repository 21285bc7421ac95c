/*
 * Offers three radio buttons and a colour picker whose edits all end in handleGeneric, which emits
 * changed() unless m_updating is set. The signal carries no values: prepPR reads the controls and
 * copies their state into a PR_Wiggles when it is called.
 */
#include "Graphics/GatherBackgroundWidget.h"

#include "Graphics/PR_Wiggles.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorPicker.h"
#include "Shared/Tools_Qt.h"

#include <QRadioButton>

namespace Velmora {

GatherBackgroundWidget::GatherBackgroundWidget() : GridLayoutGroupBox("Background color options", 3, 3)
{
    // Keeps changed() from going out while the controls are built, since checking m_none below
    // acts on a button already given the slot.
    m_updating = true;
    m_none = addRadioButton("No background color", 0, 0, this, SLOT(handleGeneric()));
    m_alternate = addRadioButton("Alternate - uses primary sort header", 1, 0, this, SLOT(handleGeneric()));
    m_branch = addRadioButton("Use branch assignment", 2, 0, this, SLOT(handleGeneric()));
    m_none->setChecked(true);
    m_colorPicker = new ColorPicker(QColor(0, 255, 255));
    addWidget(m_colorPicker, 1, 1);
    connect(m_colorPicker, &ColorPicker::colorChanged, this, &GatherBackgroundWidget::handleGeneric);
    Tools_Qt::fontResize(this, -1, true);
    m_updating = false;
}

void GatherBackgroundWidget::handleGeneric()
{
    if (!m_updating)
        emit changed();
}

void GatherBackgroundWidget::prepPR(std::shared_ptr<PR_Wiggles> pr)
{
    if (!pr)
        return;
    // No background has no flag of its own: with m_none checked both flags are false, and the
    // colour is copied all the same.
    pr->m_backgroundBranch = m_branch->isChecked();
    pr->m_backgroundAlternate = m_alternate->isChecked();
    pr->m_backgroundColor = m_colorPicker->m_color;
}

void GatherBackgroundWidget::setGather(std::shared_ptr<Gather>) {}

void GatherBackgroundWidget::saveOptionsToStore(std::shared_ptr<DataStore> store)
{
    if (store)
        Tools_Qt::dataStore_ColorPicker_save(m_colorPicker, store->tree_get("m_colorPicker"));
}

void GatherBackgroundWidget::readOptionsFromStore(std::shared_ptr<DataStore> store)
{
    if (store)
        Tools_Qt::dataStore_ColorPicker_read(m_colorPicker, store->tree_get("m_colorPicker"));
}

} // namespace Velmora
