#pragma once

#include "Shared/ColorLabel.h"

#include <QPointer>

#include <memory>
#include <string>

class QLineEdit;

namespace Velmora {

class Buffer;
class MultiFileSelectionWidget;

// The line of an import dialog that says when the first sample of the first selected file lies,
// as the header map in the dialog's map field gives it (the reader's own rule), and where that
// file keeps a recording delay in lag time A that the map does not read. It follows both fields.
class SegyFirstSampleLabel : public ColorLabel {
    Q_OBJECT
public:
    SegyFirstSampleLabel(QLineEdit* mapField, MultiFileSelectionWidget* files);

public slots:
    void refresh();

private:
    // Many edits in one turn of the event loop (a list refilled item by item) read the file once.
    void refreshSoon();

    QPointer<QLineEdit> m_mapField;
    QPointer<MultiFileSelectionWidget> m_files;
    bool m_pending = false;
    // The first file's first trace header, read once per file: an edit of the map field reads no
    // file again, and a file that does not open is reported once.
    std::string m_headerFile;
    std::shared_ptr<Buffer> m_header;
};

} // namespace Velmora
