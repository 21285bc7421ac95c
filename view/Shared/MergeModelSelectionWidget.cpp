/*
 * Puts a model combo, a reload button and an optional check box in one row, and fills the combo
 * from a list that each subclass supplies. The base class does the layout and the refill, while
 * modelNames() picks the list of the merge. Combo and check box share handle_change(), so a
 * listener gets the same selectionChanged() from both and reads the controls to learn the state.
 */
#include "Shared/MergeModelSelectionWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>

namespace Velmora {

MergeModelSelectionWidget::MergeModelSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                                                     const std::string& checkLabel)
    : BoxLayoutWidget(new QHBoxLayout(), 3, 3), m_merge(std::move(merge)), m_checkLabel(checkLabel)
{
    addLabel(Utf8::toQt(label), 0, Qt::AlignCenter);
    m_combo = addComboStringList(10, this, SLOT(handle_change()));
    addToolButton(QIcon(":Images/42a.png"), "Reload models", 0, this, SLOT(reloadModels()));
    if (checkLabel.size() > 2)
        m_check = addCheckBox(Utf8::toQt(checkLabel), 0, this, SLOT(handle_change()));
}

// The base constructor cannot do this fill: modelNames() is pure virtual and the subclass part
// does not exist yet at that point. Each subclass therefore calls it in its own constructor body,
// and a new kind must do the same.
void MergeModelSelectionWidget::finish()
{
    reloadModels();
}

void MergeModelSelectionWidget::reloadModels()
{
    // Without a merge the list is empty; this test is also what lets the modelNames() overrides
    // use m_merge unchecked.
    std::vector<std::string> names = m_merge ? modelNames() : std::vector<std::string>();
    m_combo->insertList(names);
}

void MergeModelSelectionWidget::handle_change()
{
    emit selectionChanged();
}

AANSSelectionWidget::AANSSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                                         const std::string& checkLabel)
    : MergeModelSelectionWidget(std::move(merge), label, checkLabel)
{
    finish();
}

std::vector<std::string> AANSSelectionWidget::modelNames()
{
    return m_merge->aans_list();
}

VNSSelectionWidget::VNSSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                                       const std::string& checkLabel)
    : MergeModelSelectionWidget(std::move(merge), label, checkLabel)
{
    finish();
}

std::vector<std::string> VNSSelectionWidget::modelNames()
{
    return m_merge->vns_list();
}

DelayTimeSelectionWidget::DelayTimeSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                                                   const std::string& checkLabel)
    : MergeModelSelectionWidget(std::move(merge), label, checkLabel)
{
    finish();
}

std::vector<std::string> DelayTimeSelectionWidget::modelNames()
{
    return m_merge->delayTime_list();
}

} // namespace Velmora
