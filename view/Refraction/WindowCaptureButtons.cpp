/*
 * Adds two tool buttons to a row and ties each click to whatever capper the callback returns at
 * that moment.
 */
#include "Refraction/WindowCaptureButtons.h"

#include "Graphics/ScreenCapper.h"
#include "Shared/BoxLayoutWidget.h"

#include <QToolButton>

namespace Velmora {

void WindowCaptureButtons::add(BoxLayoutWidget* row, QObject* owner, const QString& clipTip,
                               const std::function<std::shared_ptr<ScreenCapper>()>& capper)
{
    QToolButton* clip = row->addToolButton(QIcon(":Images/Camera.png"), clipTip, 0, nullptr, nullptr);
    QToolButton* save = row->addToolButton(QIcon(":Images/66.png"),
                                           "Screen capture - save to disk and copy to clipboard", 0, nullptr, nullptr);
    // Each lambda keeps its own copy of the callback, and the owner as context ends the connection
    // when it is destroyed.
    QObject::connect(clip, &QToolButton::clicked, owner, [capper] { capper()->screenshot_justclip(); });
    QObject::connect(save, &QToolButton::clicked, owner, [capper] { capper()->screenshot(); });
}

} // namespace Velmora
