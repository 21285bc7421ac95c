#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <array>
#include <atomic>
#include <memory>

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
// tables are handed over and shown on the interface thread when it ends. A scan asked for while
// one runs is ignored; destroying the widget stops the scan before the next trace, and the worker,
// which holds the reader and its own stop flag but never the widget, ends on its own.
class SegyScanRawHeaderWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SegyScanRawHeaderWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary);
    ~SegyScanRawHeaderWidget() override;

    SimpleTableWidget* addSimple(QSplitter* splitter, const QString& title);
    bool scanning() const { return m_scanning; }

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary; // held for the window; not read here
    QLineEdit* m_countEdit = nullptr;
    QPushButton* m_scanButton = nullptr;
    SimpleTableWidget* m_tables[4] = {nullptr, nullptr, nullptr, nullptr};

    // ---- the scan in progress ---------------------------------------------------------------------
    bool m_scanning = false;
    // Set when the widget goes: the scan stops before its next trace. Shared with the worker, so
    // that it outlives the widget.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);

public slots:
    void scan();

signals:
    // The tables of a finished scan are shown (interface thread).
    void scanned();

private:
    void showScan(const std::array<std::shared_ptr<Table>, 4>& tables);
};

} // namespace Velmora
