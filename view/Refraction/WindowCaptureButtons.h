#pragma once

// The two screen-capture tool buttons of the refraction windows: the camera copies the window's
// picture to the clipboard, the second button also saves it in the capture folder. The capper is
// asked for at the click, so windows that create theirs on first use keep doing so.

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace Velmora {

class BoxLayoutWidget;
class ScreenCapper;

class WindowCaptureButtons {
public:
    static void add(BoxLayoutWidget* row, QObject* owner, const QString& clipTip,
                    const std::function<std::shared_ptr<ScreenCapper>()>& capper);
};

} // namespace Velmora
