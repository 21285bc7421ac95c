#pragma once

#include <QGroupBox>

class QLineEdit;

namespace Velmora {

// A file or folder chooser as a group box of its own: a read-only path edit and a button that
// opens the remembered file dialogs. Owners set m_open to false for a save dialog.
class FileSelectorWidget : public QGroupBox {
    Q_OBJECT
public:
    FileSelectorWidget(const QString& title, bool file);

    QString m_caption;
    bool m_file;
    bool m_open = true;
    QLineEdit* m_edit = nullptr;

signals:
    void valueChanged(QWidget* sender);

public slots:
    void handleClicked();
};

} // namespace Velmora
