#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>

class QLineEdit;
class QPushButton;
class QSplitter;

namespace Velmora {

class Segy;
class SegyDictionary;
class SimpleTableWidget;
class Table;

// The value ranges of every trace-header byte position of the open file's first traces, read as
// 16-bit and 32-bit integers and as IBM and IEEE floats, in four tables side by side.
// The scan runs on a worker thread holding the reader's mutex, with the button disabled; its
// tables are shown on the interface thread when it ends. A scan asked for while one runs is
// ignored; destroying the widget stops the scan before the next trace and waits for it.
class SegyScanRawHeaderWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SegyScanRawHeaderWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary);
    ~SegyScanRawHeaderWidget() override;

    SimpleTableWidget* addSimple(QSplitter* splitter, const QString& title);
    bool scanning() const { return m_worker.joinable(); }

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary; // held for the window; not read here
    QLineEdit* m_countEdit = nullptr;
    QPushButton* m_scanButton = nullptr;
    SimpleTableWidget* m_tables[4] = {nullptr, nullptr, nullptr, nullptr};

    // ---- the scan in progress ---------------------------------------------------------------------
    std::thread m_worker;
    std::atomic<bool> m_stop{false};

public slots:
    void scan();

signals:
    // The tables of a finished scan are shown (interface thread).
    void scanned();

private:
    void showScan(const std::array<std::shared_ptr<Table>, 4>& tables);
};

} // namespace Velmora
