#pragma once

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QListWidget;
class QStackedWidget;

namespace Velmora {

// Shows one of several pages, chosen from a combo box or a list. Only a user's choice emits
// selectedChanged(); setSelected() changes the page silently.
class WidgetSelector : public QWidget {
    Q_OBJECT
public:
    WidgetSelector(bool vertical, bool useList);

    void addWidget(const QString& label, QWidget* page);
    int selected() const;
    void setSelected(int index);

signals:
    void selectedChanged(int index);

public slots:
    void handleClicked(int);
    void handleCombo(int);

private:
    void choose();

    bool m_mute = true;
    QBoxLayout* m_layout = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_combo = nullptr;
};

} // namespace Velmora
