#include "Segy/SegyScanRawHeaderWidget.h"

#include "Seismic/Segy.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QSplitter>

namespace Velmora {

SegyScanRawHeaderWidget::SegyScanRawHeaderWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_segy(std::move(segy)), m_dictionary(std::move(dictionary))
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Number of traces", 0, Qt::AlignCenter);
    m_countEdit = row->addLineEdit("100000", 0, nullptr, nullptr);
    m_countEdit->setMinimumWidth(100);
    row->addPushButton("Scan file", 0, this, SLOT(scan()));
    row->addStretch(10);

    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 10);
    m_tables[0] = addSimple(splitter, "16 bit integer");
    m_tables[1] = addSimple(splitter, "32 bit integer");
    m_tables[2] = addSimple(splitter, "32 bit float, IBM format");
    m_tables[3] = addSimple(splitter, "32 bit float, IEEE format");
}

SegyScanRawHeaderWidget::~SegyScanRawHeaderWidget() = default;

SimpleTableWidget* SegyScanRawHeaderWidget::addSimple(QSplitter* splitter, const QString& title)
{
    auto* pane = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    splitter->addWidget(pane);
    auto* label = pane->addColorLabel("<font color=red>" + title + "</font>", 0, Qt::AlignCenter);
    Tools_Qt::fontResize(label, 3, false);
    auto* table = new SimpleTableWidget;
    pane->addWidget(table, 10);
    return table;
}

void SegyScanRawHeaderWidget::scan()
{
    const int count = Tools_Qt::getIntLimits(m_countEdit, 100000, 100, 1000000000);
    // Without an open file the reader would list every position with a range of 0..0.
    if (!m_segy->fileOkay()) {
        for (auto* table : m_tables)
            table->setTable(nullptr, true, true);
        return;
    }
    std::shared_ptr<Table> tables[4];
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        m_segy->rangetable_create(count);
        tables[0] = m_segy->m_rangeInt16;
        tables[1] = m_segy->m_rangeInt32;
        tables[2] = m_segy->m_rangeFloatIBM;
        tables[3] = m_segy->m_rangeFloatIEEE;
    }
    for (int i = 0; i < 4; ++i)
        m_tables[i]->setTable(tables[i], true, true);
}

} // namespace Velmora
