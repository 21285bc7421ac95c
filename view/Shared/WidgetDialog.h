#pragma once

#include <QDialog>

#include <functional>
#include <memory>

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

    // Runs a parentless dialog with OK and Cancel modally; the accepted dialog is handed back,
    // because it owns the form the caller reads next. Null after Cancel (the form is gone then).
    static std::unique_ptr<WidgetDialog> runModal(const QString& title, QWidget* content);

    QPushButton* m_ok = nullptr;
    bool m_cancel = true;
    bool m_accepted = false;
    // Runs on OK; when it refuses (it tells the user why), the dialog stays open with everything
    // entered. Empty: OK always closes.
    std::function<bool()> m_acceptCheck;

public slots:
    void handleCancel();
    void handleAccept();

private:
    void build(const QString& title, QWidget* content);
};

} // namespace Velmora
