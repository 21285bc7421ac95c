#pragma once

#include <QPointer>
#include <QPushButton>

class QLineEdit;

namespace Velmora {

class SegyWidget;

// "Open SEG-Y dictionary editor" in an import dialog: opens the header map editor over the dialog
// and, when it closes, puts the map it saved (or opened) into the dialog's header-map field, so the
// map just made is the one the import uses. A closed editor without a map leaves the field as it was.
class SegyMapEditorButton : public QPushButton {
    Q_OBJECT
public:
    explicit SegyMapEditorButton(QLineEdit* mapField);

    // The editor while it is open (for tests driving it); null otherwise.
    QPointer<SegyWidget> m_editor;

public slots:
    void handleClick();

private:
    QPointer<QLineEdit> m_mapField;
};

} // namespace Velmora
