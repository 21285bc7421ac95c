#include "Segy/SegyScanRawHeaderWidget.h"

#include "Seismic/Segy.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WorkerRun.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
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
    // The worker never touches the widget; its result finds no button and is dropped.
    *m_stop = true;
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
    m_scanning = true;
    // A large file takes seconds to scan, and the reader may be busy: everything that takes its
    // mutex happens on the worker, and the tables are handed over on the interface thread. The
    // button stands for the window: it alone is disabled meanwhile, and a widget destroyed
    // meanwhile (its button with it) gets nothing.
    auto tables = std::make_shared<std::array<std::shared_ptr<Table>, 4>>();
    QPointer<SegyScanRawHeaderWidget> self(this);
    WorkerRun::start(
        m_scanButton,
        [segy = m_segy, stop = m_stop, count, tables] {
            std::lock_guard<std::recursive_mutex> lock(segy->m_mutex);
            // Without an open file the reader would list every position with a range of 0..0.
            if (segy->fileOkay()) {
                segy->rangetable_create(count, stop.get());
                *tables = {segy->m_rangeInt16, segy->m_rangeInt32, segy->m_rangeFloatIBM, segy->m_rangeFloatIEEE};
            }
        },
        [self, tables](std::exception_ptr failure) {
            if (!self)
                return;
            // A scan that failed on its way shows empty tables, as a file that is not open does.
            self->showScan(failure ? std::array<std::shared_ptr<Table>, 4>{} : *tables);
        });
}

void SegyScanRawHeaderWidget::showScan(const std::array<std::shared_ptr<Table>, 4>& tables)
{
    m_scanning = false;
    for (int i = 0; i < 4; ++i)
        m_tables[i]->setTable(tables[size_t(i)], true, true);
    emit scanned();
}

} // namespace Velmora
