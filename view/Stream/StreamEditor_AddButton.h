#pragma once

#include <QToolButton>

#include <memory>

class QMenu;

namespace Velmora {

class StreamItem_UI_List;

// A self-contained add button: the registry's category menu, each entry emitting its title.
class StreamEditor_AddButton : public QToolButton {
    Q_OBJECT
public:
    explicit StreamEditor_AddButton(std::shared_ptr<StreamItem_UI_List> registry);
    ~StreamEditor_AddButton() override;

    // One sub-menu per category in registration order, one entry per title, each triggering slot.
    static void fillMenu(QMenu* menu, StreamItem_UI_List& registry, const QObject* receiver, const char* slot);

    QMenu* m_menu = nullptr;

signals:
    void addStreamItem(const QString& title);

public slots:
    void handleAction();
};

} // namespace Velmora
