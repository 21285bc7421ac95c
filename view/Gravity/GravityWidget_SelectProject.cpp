/*
 * Fills one combo with the user's data roots and refills a second with the gravity projects under
 * whichever root is current.
 */
#include "Gravity/GravityWidget_SelectProject.h"

#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

namespace Velmora {

GravityWidget_SelectProject::GravityWidget_SelectProject() : GridLayoutWidget(3, 3)
{
    m_roots = addLabelComboStringList("Select QuandorData path", 0, this, SLOT(handle_path()));
    m_projects = addLabelComboStringList("Select project", 1, nullptr, nullptr);
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_roots->insertList(roots);
    // Called directly so that the first root's projects are listed at once, without relying on
    // insertList() to trigger the slot.
    handle_path();
}

void GravityWidget_SelectProject::handle_path()
{
    const std::string root = Utf8::toStd(m_roots->currentText());
    std::vector<std::string> projects = root.empty() ? std::vector<std::string>() : DPM::gravity_list(root);
    m_projects->insertList(projects);
}

} // namespace Velmora
