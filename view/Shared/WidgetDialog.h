#pragma once

#include <QDialog>

class QPushButton;

namespace Velmora {

class BoxLayoutWidget;

// Any form in a dialog with "OK" and, optionally, "Cancel": the caller runs exec() and reads the
// form only when m_accepted is true. Return presses none of the dialog's own buttons; Escape,
// Cancel and closing the frame leave m_accepted false.
class WidgetDialog : public QDialog {
    Q_OBJECT
public:
    WidgetDialog(QWidget* parent, const QString& title, QWidget* content, bool cancel);
    WidgetDialog(QWidget* parent, const QString& title, QWidget* content, int minimumWidth, int minimumHeight);

    BoxLayoutWidget* createButtons();

    QPushButton* m_ok = nullptr;
    bool m_cancel = true;
    bool m_accepted = false;

public slots:
    void handleCancel();
    void handleAccept();

private:
    void build(const QString& title, QWidget* content);
};

} // namespace Velmora
