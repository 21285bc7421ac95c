#pragma once

#include <QDialog>

namespace Velmora {

// A short text in a non-modal window, shown at once, while work goes on; the owner destroys it
// when the work is done.
class WaitDialog : public QDialog {
    Q_OBJECT
public:
    WaitDialog(QWidget* parent, const QString& title, const QString& text);
    ~WaitDialog() override;
};

} // namespace Velmora
