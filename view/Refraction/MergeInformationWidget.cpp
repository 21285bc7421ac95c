#include "Refraction/MergeInformationWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Velmora {

MergeInformationWidget::MergeInformationWidget(std::shared_ptr<Program_Merge> merge) : m_merge(std::move(merge))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    auto* box = new QGroupBox("Description");
    auto* form = new QFormLayout(box);
    form->setContentsMargins(3, 3, 3, 3);
    form->setSpacing(3);
    if (m_merge) {
        form->addRow("Merge", new QLabel(QString::fromStdString(m_merge->name())));
        form->addRow("Data root", new QLabel(QString::fromStdString(m_merge->projectPath())));
        form->addRow("Gather order", new QLabel(QString::fromStdString(m_merge->m_orderPrimary)));
        form->addRow("Seismic", new QLabel(m_merge->m_connected ? "yes" : "no"));
        if (m_merge->m_description)
            for (const auto& key : m_merge->m_description->value_keys())
                form->addRow(QString::fromStdString(key),
                             new QLabel(QString::fromStdString(m_merge->m_description->value_get(key, ""))));
    }
    layout->addWidget(box, 0);
    layout->addStretch(10);
}

} // namespace Velmora
