/*
 * Turns the three controls of a row into one model, asked of the merge anew at each call and never
 * kept here. A change of type refills the list, and a tick or a choice goes straight to
 * selectionChanged(), which carries no model: its receiver calls selected_model().
 */
#include "Shared/ModelSelectionWidget.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"

#include <QCheckBox>
#include <QComboBox>

namespace Velmora {

ModelSelectionWidget::ModelSelectionWidget(std::shared_ptr<Program_Merge> merge, QBoxLayout* layout,
                                           const QString& label)
    : BoxLayoutWidget(layout, 3, 3), m_merge(std::move(merge))
{
    m_mute = true;
    m_use = addCheckBox(label, 0, this, SLOT(handleModelList()));
    m_type = new QComboBox();
    // The order is the index that reloadModels and selected_model switch on: 0 delay time, 1 VNS,
    // 2 AANS.
    m_type->addItems({"Delay time", "VNS", "AANS"});
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ModelSelectionWidget::handleComboType);
    addWidget(m_type, 0);
    m_models = addComboStringList(10, this, SLOT(handleModelList()));
    m_mute = false;
    addToolButton(QIcon(":Images/42a.png"), "Reload models", 0, this, SLOT(reloadModels()));
    // Tried again here, so that the owner redraws only once the model opens, as for a new choice.
    m_openNotice = new ModelOpenNotice([this] {
        // A null here emits nothing: either the notice has set its next try, or no model is to be
        // had.
        if (selected_model())
            emit selectionChanged();
    });
    addWidget(m_openNotice, 10);
    reloadModels();
}

void ModelSelectionWidget::handleComboType(int)
{
    if (!m_mute)
        reloadModels();
}

void ModelSelectionWidget::reloadModels()
{
    m_models->clearList();
    std::vector<std::string> names;
    if (m_merge) {
        switch (m_type->currentIndex()) {
        case 0:
            names = m_merge->delayTime_list();
            break;
        case 1:
            names = m_merge->vns_list();
            break;
        case 2:
            names = m_merge->aans_list();
            break;
        default:
            break;
        }
    }
    // Without a merge the names are empty, and selected_model then gives null.
    m_models->insertList(names);
    emit selectionChanged();
}

void ModelSelectionWidget::handleModelList()
{
    emit selectionChanged();
}

// More than a getter: it may start, continue or end the notice's retries.
std::shared_ptr<Model_Base> ModelSelectionWidget::selected_model()
{
    const std::string name = Utf8::toStd(m_models->currentText());
    // The notice waits only for a VNS model that is wanted.
    if (!m_merge || !m_use->isChecked() || name.empty()) {
        m_openNotice->drop();
        return nullptr;
    }
    // Going from a waiting VNS model to AANS, index 2, ends its retries; for index 1 vns() sets
    // the line itself.
    if (m_type->currentIndex() != 1)
        m_openNotice->drop();
    switch (m_type->currentIndex()) {
    case 0:
        return m_merge->delayTime(name, false);
    case 1:
        return m_openNotice->vns(*m_merge, name);
    case 2:
        return m_merge->aans_get(name, false);
    default:
        return nullptr;
    }
}

} // namespace Velmora
