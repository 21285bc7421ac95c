#pragma once

#include <QWidget>

#include <vector>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace Velmora {

class BoxLayoutWidget;

// Shows one of several pages, chosen with a row of icon buttons above them. Only a click emits
// selectedChanged(); setSelected() changes the page silently.
class IconWidgetSelector : public QWidget {
    Q_OBJECT
public:
    IconWidgetSelector();

    void addWidget(const QIcon& icon, const QString& tooltip, QWidget* page);
    void addStretchToTop(int stretch);
    int selected() const;
    void setSelected(int index);

signals:
    void selectedChanged(int index);

public slots:
    void handleClick();

private:
    bool m_mute = true;
    QVBoxLayout* m_layout = nullptr;
    BoxLayoutWidget* m_buttonRow = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<QToolButton*> m_buttons;
};

} // namespace Velmora
