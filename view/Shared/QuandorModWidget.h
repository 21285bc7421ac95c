#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

namespace Velmora {

class SimpleTableWidget;
class Table;

// The fixed table of dated program modifications shown below the project window.
class QuandorModWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    QuandorModWidget();

    void add(const std::string& date, const std::string& text);

    std::shared_ptr<Table> m_table;
    int m_colDate = -1;
    int m_colText = -1;
    SimpleTableWidget* m_view = nullptr;
};

} // namespace Velmora
