#pragma once

#include <QWidget>

namespace Velmora {

// Shows exactly one child, which fills it. A widget that is replaced or removed is detached, not
// deleted: whoever set it keeps it, and the shown child survives its container.
class SingleChildWidget : public QWidget {
    Q_OBJECT
public:
    SingleChildWidget();
    ~SingleChildWidget() override;

    void setWidget(QWidget* widget);
    void removeWidget();
    void placeWidget();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velmora
