#pragma once

// A line edit of the SEG-Y windows whose Return commits the entry and goes no further. Inside a
// dialog (the header map editor opened from an import dialog) the key would otherwise also press
// the dialog's default button, opening a file dialog or closing the editor over the entry.

#include <QLineEdit>

class QKeyEvent;

namespace Velmora {

class SegyEntryEdit : public QLineEdit {
public:
    explicit SegyEntryEdit(const QString& text = QString(), QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace Velmora
