#pragma once

#include "Shared/GroupBoxLayoutWidget.h"

#include <QTimer>

#include <string>

class QAbstractButton;

namespace Velmora {

class ColorLabel;

// The local machine's thread count, RAM and swap, refreshed every 2 s while "Automatically
// refresh" is ticked (the timer runs for the panel's life; the box decides whether a tick reloads).
class SystemHardwareWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    SystemHardwareWidget();

    void add(const std::string&, const std::string&) {}

    ColorLabel* m_threads = nullptr;
    ColorLabel* m_ram = nullptr;
    ColorLabel* m_freeRam = nullptr;
    ColorLabel* m_swap = nullptr;
    ColorLabel* m_freeSwap = nullptr;
    QAbstractButton* m_auto = nullptr;
    QTimer m_timer;

public slots:
    void handleTimer();
    void reloadTable();
};

} // namespace Velmora
