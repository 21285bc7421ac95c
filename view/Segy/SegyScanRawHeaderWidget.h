#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QLineEdit;
class QSplitter;

namespace Velmora {

class Segy;
class SegyDictionary;
class SimpleTableWidget;

// The value ranges of every trace-header byte position of the open file's first traces, read as
// 16-bit and 32-bit integers and as IBM and IEEE floats, in four tables side by side.
class SegyScanRawHeaderWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SegyScanRawHeaderWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary);
    ~SegyScanRawHeaderWidget() override;

    SimpleTableWidget* addSimple(QSplitter* splitter, const QString& title);

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary; // held for the window; not read here
    QLineEdit* m_countEdit = nullptr;
    SimpleTableWidget* m_tables[4] = {nullptr, nullptr, nullptr, nullptr};

public slots:
    void scan();
};

} // namespace Velmora
