/*
 * Stateless helpers that tie a header name to a gather and to a menu. The menu is a round trip:
 * runMenu writes table names as submenu titles and column names as action texts, and the
 * receiver's slot passes its sender to fromAction, which reads both back.
 */
#include "Graphics/GatherHeaderBand.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Utf8.h"

#include <QAction>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Velmora::GatherHeaderBand {

bool resolve(Gather& gather, const std::string& table, const std::string& column, std::string& resolvedTable)
{
    auto& d = *gather.m_dictionary;
    // Written even when the result is false. A column found only under Station turns a request for
    // Shot into Station.
    resolvedTable = table;
    if (d.exists(table, column))
        return true;
    if (table == "Shot" || table == "Station") {
        resolvedTable = table == "Shot" ? "Station" : "Shot";
        if (d.exists(resolvedTable, column))
            return true;
    }
    return false;
}

bool drawnRange(Gather& gather, int32_t slot, double& min, double& max)
{
    Bounds b;
    const int32_t n = gather.traceCount();
    for (int32_t i = 0; i < n; ++i) {
        auto t = gather.getTrace(i, false);
        if (t && t->m_drawn)
            b.expand(t->getHeader_Double(slot));
    }
    // min and max are left untouched here, so the caller must test the result before using them.
    if (!b.m_valid)
        return false;
    b.addPercent(5);
    min = b.m_min;
    max = b.m_max;
    return true;
}

void fillGradient(QPainter& p, int x, int w, int h, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(x, 0, w, h, QBrush(g));
}

void runMenu(Gather& gather, QWidget* receiver, QMouseEvent* event)
{
    auto& d = *gather.m_dictionary;
    QMenu menu(receiver);
    for (const auto& table : d.tableList()) {
        QMenu* sub = menu.addMenu(Utf8::toQt(table));
        auto columns = d.columnList(table);
        std::sort(columns.begin(), columns.end());
        for (const auto& column : columns) {
            QAction* a = sub->addAction(Utf8::toQt(column));
            // Connected by name at run time: the receiver must declare a slot handleAction(), and
            // a renamed slot would still compile but leave the menu without effect.
            QObject::connect(a, SIGNAL(triggered()), receiver, SLOT(handleAction()));
        }
    }
    // Blocks until the menu closes. The menu and its actions end with this function, so the slot
    // must read the names while it runs.
    menu.exec(event->globalPos());
}

bool fromAction(QObject* sender, std::string& table, std::string& column, int line, const char* source)
{
    if (!sender) {
        Errors::handle("", line, source);
        return false;
    }
    auto* action = qobject_cast<QAction*>(sender);
    if (!action) {
        Errors::handle("action == 0", line, source);
        return false;
    }
    QWidget* parent = action->parentWidget();
    if (!parent) {
        Errors::handle("parent == 0", line, source);
        return false;
    }
    auto* menu = qobject_cast<QMenu*>(parent);
    if (!menu) {
        Errors::handle("menu == 0", line, source);
        return false;
    }
    // The action's parent is the submenu it was added to, whose title is the table name.
    table = Utf8::toStd(menu->title());
    column = Utf8::toStd(action->text());
    return true;
}

int clampHeight(int height) { return std::clamp(height, 10, 1000); }

} // namespace Velmora::GatherHeaderBand
