/*
 * Offers the registry's items as a menu of categories and passes on the title of the entry chosen.
 * fillMenu() is static so that other widgets can fill a menu of their own with their own slot; the
 * button uses it with handleAction(), which emits addStreamItem().
 */
#include "Stream/StreamEditor_AddButton.h"

#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItem_UI_List.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace Velmora {

StreamEditor_AddButton::StreamEditor_AddButton(std::shared_ptr<StreamItem_UI_List> registry)
{
    setIcon(QIcon(":Images/13.png"));
    m_menu = new QMenu(this);
    // Without a registry the button still gets a menu, but an empty one.
    if (registry)
        fillMenu(m_menu, *registry, this, SLOT(handleAction()));
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
}

StreamEditor_AddButton::~StreamEditor_AddButton() = default;

void StreamEditor_AddButton::fillMenu(QMenu* menu, StreamItem_UI_List& registry, const QObject* receiver,
                                      const char* slot)
{
    for (const auto& category : registry.categories()) {
        QMenu* sub = Tools_Qt::subMenu(menu, Utf8::toQt(category));
        for (const auto& title : registry.processors(category))
            Tools_Qt::action(sub, Utf8::toQt(title), receiver, slot);
    }
}

// The title is read back from the action's text, so the text set in fillMenu() must stay the exact
// registry title.
void StreamEditor_AddButton::handleAction()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        emit addStreamItem(action->text());
}

} // namespace Velmora
