#pragma once

#include <QColor>

#include <string>

namespace Velmora {

// One pick set of a gather renderable: the header (table, column) holding the pick times, the
// marker colour and size, and whether it is drawn whenever the header exists (alwaysDraw) or
// only while the gather lists the column among its temporary picks.
class PR_Wiggles_PickEntry {
public:
    PR_Wiggles_PickEntry(const std::string& table, const std::string& column, QColor color, bool alwaysDraw, int size)
        : m_table(table), m_column(column), m_color(color), m_alwaysDraw(alwaysDraw), m_size(size)
    {
    }

    std::string m_table;
    std::string m_column;
    QColor m_color;
    bool m_alwaysDraw;
    int m_size;
};

} // namespace Velmora
