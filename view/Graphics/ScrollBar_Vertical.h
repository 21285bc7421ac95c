#pragma once

// The plain vertical bar that the plot frame shows, hides and places beside its plot.

#include <QScrollBar>

namespace Velmora {

class ScrollBar_Vertical : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar_Vertical(QWidget* parent);
};

} // namespace Velmora
