/*
 * Builds one menu action per entry, all tied to the same slot, which finds the video again by
 * comparing the action's text with the stored entries.
 */
#include "Shared/HelpDropDownButton.h"

#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

namespace Velmora {

HelpDropDownButton::HelpDropDownButton(QWidget* parent, const QString& text,
                                       std::vector<std::pair<std::string, std::string>> entries)
    : QPushButton(text, parent), m_entries(std::move(entries))
{
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    auto* menu = new QMenu(QString(), this);
    // Reads the member, because the parameter has already been moved from.
    for (const auto& entry : m_entries)
        Tools_Qt::action(menu, Utf8::toQt(entry.first), this, SLOT(handleClick()));
    setMenu(menu);
}

void HelpDropDownButton::handleClick()
{
    // sender() is null when the slot is called directly, and then nothing is played.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const std::string text = Utf8::toStd(action->text());
    for (const auto& entry : m_entries) {
        if (entry.first == text) {
            Tools_Qt::execute_Video(entry.second);
            return;
        }
    }
}

} // namespace Velmora
