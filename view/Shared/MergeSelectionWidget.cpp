/*
 * Offers the known data roots and the merges found under the chosen one, and stores the name and
 * path of the current merge. A change of root or a click on the reload button lists the merges
 * again, then updates the stored pair.
 */
#include "Shared/MergeSelectionWidget.h"

#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QGridLayout>

namespace Velmora {

MergeSelectionWidget::MergeSelectionWidget(const QString& title) : GridLayoutGroupBox(title, 3, 3)
{
    m_root = addLabelComboStringList("Quandor path", 0, this, SLOT(reloadProjects()));
    m_merges = addLabelComboStringList("Project", 1, this, SLOT(handleProjectList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload projects", 1, 2, this, SLOT(reloadProjects()));
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_root->insertList(roots);
    // The roots must be in place by now, because the merge list is read from the root combo's
    // text.
    reloadProjects();
}

void MergeSelectionWidget::reloadProjects()
{
    std::vector<std::string> merges = DPM::merge_list(Utf8::toStd(m_root->currentText()));
    m_merges->insertList(merges);
    // Called directly, so that the stored name and path follow the new list without waiting for a
    // signal from the combo.
    handleProjectList();
}

void MergeSelectionWidget::handleProjectList()
{
    // With no merge listed, the stored name and path keep their former values.
    if (m_merges->count() < 1)
        return;
    m_mergeName = Utf8::toStd(m_merges->currentText());
    m_mergePath = DPM::merge_path(Utf8::toStd(m_root->currentText()), m_mergeName);
}

} // namespace Velmora
