/*
 * Builds the "Child projects" group box: a row with a Reload button and a centred status label
 * above a table. The constructor creates the controls before it calls reload(), the slot that the
 * button also triggers.
 */
#include "Shared/ChildProjectWidget.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

ChildProjectWidget::ChildProjectWidget(std::shared_ptr<Program_Merge> merge)
    : GroupBoxLayoutWidget("Child projects", new QVBoxLayout(), 3, 3), m_merge(std::move(merge))
{
    // The row has stretch 0 and the table 10, so extra height goes to the table.
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload", 0, this, SLOT(reload()));
    m_status = row->addColorLabel("", 10, Qt::AlignCenter);
    row->addStretch(10);
    m_view = new SimpleTableWidget();
    addWidget(m_view, 10);
    setMinimumHeight(100);
    reload();
}

ChildProjectWidget::~ChildProjectWidget()
{
    std::cout << "ChildProjectWidget::~ChildProjectWidget()" << std::endl;
}

void ChildProjectWidget::reload()
{
}

} // namespace Velmora
