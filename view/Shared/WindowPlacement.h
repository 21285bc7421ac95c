#pragma once

// Where top-level windows open: inside the available area of their screen (the screen less its
// panels and docks). Installed once on the application, it fits each window when it is shown and
// when the program itself moves or resizes a shown window; what the user does to a window later
// (spontaneous moves and resizes from the window system) is left alone. Menus, tool tips and
// maximised or full-screen windows are not touched.

#include <QObject>
#include <QRect>

class QWidget;

namespace Velmora {

class WindowPlacement : public QObject {
public:
    // The rectangle moved, and shrunk where it is larger, so that it lies inside the area; one
    // already inside comes back unchanged. The size never goes below `minimum`, in which case the
    // top-left corner (and with it the title bar) stays inside.
    static QRect fitInside(const QRect& window, const QRect& area, const QSize& minimum = QSize(0, 0));

    // Fits the window into the available geometry of its screen now; one the program never
    // placed, other than a dialog (which Qt centres on its parent), is centred there.
    static void fit(QWidget* window);

    // Installs (or removes) the filter on the running application.
    static void install(bool on = true);
    static bool installed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opening: the window is being shown now (a shown window is only kept inside).
    static void fit(QWidget* window, bool opening);
    bool m_fitting = false;
};

} // namespace Velmora
