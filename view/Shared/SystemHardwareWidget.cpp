/*
 * Shows the thread count and the memory and swap figures, and keeps them current with a two-second
 * timer. handleTimer passes a tick on to reloadTable only while the box is ticked; the Refresh
 * button calls reloadTable directly.
 */
#include "Shared/SystemHardwareWidget.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace Velmora {

SystemHardwareWidget::SystemHardwareWidget() : GroupBoxLayoutWidget("System information", new QVBoxLayout(), 3, 3)
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Refresh", 0, this, SLOT(reloadTable()));
    auto* box = row->addCheckBox("Automatically refresh", 0, nullptr, nullptr);
    box->setChecked(true);
    m_auto = box;
    row->addStretch(10);

    auto* grid = addGridLayoutWidget(0, 3, 3);
    // The value goes one column right of its caption, so a second pair in the same row starts at
    // column 2.
    auto pair = [grid](const QString& label, int r, int c) {
        grid->addLabel(label, r, c, Qt::AlignLeft | Qt::AlignVCenter);
        return grid->addBlueLabel("", r, c + 1);
    };
    m_threads = pair("Thread count", 0, 0);
    m_ram = pair("System RAM", 1, 0);
    m_freeRam = pair("Free RAM", 1, 2);
    m_swap = pair("Swap space", 2, 0);
    m_freeSwap = pair("Free swap", 2, 2);

    // Must follow the creation of all five labels, which it writes to; without it they would stay
    // empty until the first tick.
    reloadTable();
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(handleTimer()));
    m_timer.start(2000);
}

void SystemHardwareWidget::handleTimer()
{
    // The timer runs on while the box is clear, so ticking it again works from the next tick.
    if (m_auto->isChecked())
        reloadTable();
}

void SystemHardwareWidget::reloadTable()
{
    auto bytes = [](int64_t value) { return Utf8::toQt(Tools_Strings::toStrI64(value)); };
    m_threads->setTextBlue(QString::number(Tools_System::maxThreads()));
    m_ram->setTextBlue(bytes(QuandorAppData::memory_totalRam()));
    m_freeRam->setTextBlue(bytes(QuandorAppData::memory_freeRam()));
    m_swap->setTextBlue(bytes(QuandorAppData::memory_totalSwap()));
    m_freeSwap->setTextBlue(bytes(QuandorAppData::memory_freeSwap()));
}

} // namespace Velmora
