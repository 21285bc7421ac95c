#pragma once

#include "Shared/GroupBoxLayoutWidget.h"

#include <memory>

namespace Velmora {

class ColorLabel;
class Program_Merge;
class SimpleTableWidget;
class Table;

// The frame of a merge's child-project list: a reload button, a status label and a table that
// stays empty in this system.
class ChildProjectWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    explicit ChildProjectWidget(std::shared_ptr<Program_Merge> merge);
    ~ChildProjectWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_table;
    ColorLabel* m_status = nullptr;
    SimpleTableWidget* m_view = nullptr;

public slots:
    void reload();
};

} // namespace Velmora
