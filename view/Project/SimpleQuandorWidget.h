#pragma once

#include <QTabWidget>

namespace Velmora {

// An empty tab widget for windows that fill in their own tabs.
class SimpleQuandorWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit SimpleQuandorWidget(QWidget* parent);
};

} // namespace Velmora
