/*
 * Opens a project in the folder that the merge gives for its name, and shares that one project
 * object with the picker it adds.
 */
#include "SWI/SWI_ModelWidget.h"

#include "SWI/SWI_CurvePickerWidget.h"
#include "SWI/SWI_Model.h"
#include "ProgramLogic/Program_Merge.h"

#include <QBoxLayout>

namespace Velmora {

SWI_ModelWidget::SWI_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& name)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_merge(std::move(merge))
{
    m_constructing = true;
    // A null merge is not asked for a path; the project and the picker are still made.
    const std::string folder = m_merge ? m_merge->swi_path(name) : std::string();
    m_project = std::make_shared<SWI_Model>(name, folder);
    m_picker = new SWI_CurvePickerWidget(m_merge, m_project);
    addWidget(m_picker, 10);
    m_constructing = false;
}

SWI_ModelWidget::~SWI_ModelWidget() = default;

} // namespace Velmora
