#include "Segy/SegyScanRawHeaderWidget.h"

#include "Seismic/Segy.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace Velmora {

SegyScanRawHeaderWidget::SegyScanRawHeaderWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_segy(std::move(segy)), m_dictionary(std::move(dictionary))
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Number of traces", 0, Qt::AlignCenter);
    m_countEdit = row->addLineEdit("100000", 0, nullptr, nullptr);
    m_countEdit->setMinimumWidth(100);
    m_scanButton = row->addPushButton("Scan file", 0, this, SLOT(scan()));
    row->addStretch(10);

    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 10);
    m_tables[0] = addSimple(splitter, "16 bit integer");
    m_tables[1] = addSimple(splitter, "32 bit integer");
    m_tables[2] = addSimple(splitter, "32 bit float, IBM format");
    m_tables[3] = addSimple(splitter, "32 bit float, IEEE format");
}

SegyScanRawHeaderWidget::~SegyScanRawHeaderWidget()
{
    // The worker touches this widget only to post its result, which goes with the widget.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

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
    if (scanning())
        return;
    m_scanButton->setEnabled(false);
    m_stop = false;
    // A large file takes seconds to scan, and the reader may be busy: everything that takes its
    // mutex happens on the worker, and the result comes back through the event loop.
    m_worker = std::thread([this, segy = m_segy, count] {
        std::array<std::shared_ptr<Table>, 4> tables;
        try {
            std::lock_guard<std::recursive_mutex> lock(segy->m_mutex);
            // Without an open file the reader would list every position with a range of 0..0.
            if (segy->fileOkay()) {
                segy->rangetable_create(count, &m_stop);
                tables = {segy->m_rangeInt16, segy->m_rangeInt32, segy->m_rangeFloatIBM, segy->m_rangeFloatIEEE};
            }
        } catch (...) {
            tables = {};
        }
        if (!m_stop)
            QMetaObject::invokeMethod(this, [this, tables] { showScan(tables); }, Qt::QueuedConnection);
    });
}

void SegyScanRawHeaderWidget::showScan(const std::array<std::shared_ptr<Table>, 4>& tables)
{
    // The worker has posted its last word; what remains of it is its return.
    if (m_worker.joinable())
        m_worker.join();
    for (int i = 0; i < 4; ++i)
        m_tables[i]->setTable(tables[size_t(i)], true, true);
    m_scanButton->setEnabled(true);
    emit scanned();
}

} // namespace Velmora
