/*
 * Shows a list in which several rows can be selected at once and turns the selected rows into host
 * names. The constructor builds the list, and selectedHosts() reads the selection from it afresh
 * on each call. It splits a row's text into fields and traces its steps to standard output.
 */
#include "Shared/TcpSelectWidget.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Utf8.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

TcpSelectWidget::TcpSelectWidget() : GroupBoxLayoutWidget("Select hosts", new QVBoxLayout(), 3, 3)
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload / check ping again", 0, this, SLOT(reload()));
    row->addStretch(10);
    m_view = new QListWidget();
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addWidget(m_view, 10);
    setMinimumHeight(100);
    reload();
}

TcpSelectWidget::~TcpSelectWidget()
{
    std::cout << "TcpSelectWidget::~TcpSelectWidget()" << std::endl;
}

void TcpSelectWidget::reload()
{
}

std::vector<std::string> TcpSelectWidget::selectedHosts()
{
    std::cout << "TcpSelectWidget::selectedHosts " << std::endl;
    const QList<QListWidgetItem*> items = m_view->selectedItems();
    std::cout << "TcpSelectWidget::selectedHosts items " << items.size() << std::endl;
    std::vector<std::string> hosts;
    if (items.isEmpty()) {
        std::cout << "TcpSelectWidget::selectedHosts no selection " << std::endl;
        return hosts;
    }
    for (QListWidgetItem* item : items) {
        const std::string text = Utf8::toStd(item->text());
        std::cout << "TcpSelectWidget::selectedHosts text " << text << std::endl;
        std::vector<std::string> tokens;
        Tools_Strings::splitCSV(text, tokens);
        // A row needs at least two fields to count: "nodeA,up" yields "nodeA", while a row holding
        // just "nodeA" adds nothing, so the result can be shorter than the selection.
        if (tokens.size() >= 2) {
            hosts.push_back(tokens[0]);
            std::cout << "TcpSelectWidget::selectedHosts tokens[0] " << tokens[0] << std::endl;
        }
    }
    return hosts;
}

} // namespace Velmora
