/*
 * Keeps one label line in step with the first sample time of the first selected file. Changes of
 * the map field's text and of the file list's rows go to refreshSoon(), which folds a burst of
 * them into one refresh() on a later turn of the event loop. refresh() keeps the first trace
 * header cached under the file's path but reads the map again each time it runs. The colour tells
 * the outcome: black without a file, red for an unreadable trace or an unread lag time, blue
 * otherwise.
 */
#include "Segy/SegyFirstSampleLabel.h"

#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/Utf8.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace Velmora {

SegyFirstSampleLabel::SegyFirstSampleLabel(QLineEdit* mapField, MultiFileSelectionWidget* files)
    : m_mapField(mapField), m_files(files)
{
    setWordWrap(true);
    if (m_mapField)
        connect(m_mapField, &QLineEdit::textChanged, this, [this] { refreshSoon(); });
    if (m_files && m_files->m_view && m_files->m_view->model()) {
        // The list is refilled item by item whichever way a file comes in.
        QAbstractItemModel* model = m_files->m_view->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { refreshSoon(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { refreshSoon(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { refreshSoon(); });
    }
    // Called directly, not through the timer, so the label has its text as soon as it is
    // constructed.
    refresh();
}

void SegyFirstSampleLabel::refreshSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change signalled while it runs schedules another one
        // instead of being swallowed.
        m_pending = false;
        refresh();
    });
}

void SegyFirstSampleLabel::refresh()
{
    const std::vector<std::string> files = m_files ? m_files->selected_std() : std::vector<std::string>();
    if (files.empty()) {
        setTextBlack("First sample time: no SEG-Y file selected");
        return;
    }
    const QString name = QFileInfo(Utf8::toQt(files.front())).fileName().toHtmlEscaped();
    if (files.front() != m_headerFile) {
        // The path is stored before the file is opened, so a failure is cached too, as a null
        // header.
        m_headerFile = files.front();
        auto segy = Segy::instance();
        segy->setFileName(m_headerFile);
        m_header = segy->fileOkay() && segy->traceCount() > 0 ? segy->traceHeader(0) : nullptr;
    }
    const auto header = m_header;
    if (!header) {
        setTextRed("First sample time: " + name + " has no readable trace");
        return;
    }
    // A missing map file reads as an empty map, which the import refuses; its time still follows
    // the reader's default word.
    auto map = SegyDictionary::instance();
    const std::string mapPath = m_mapField ? Utf8::toStd(m_mapField->text()) : std::string();
    if (!mapPath.empty() && QuandorFileSystem::singleton().file_exists(mapPath))
        map->readCSV(mapPath);
    const double time0 = SegyDictionary::firstSampleTime(map.get(), *header);
    // Format 'g' with 6 gives six significant digits: 1234.5678 shows as 1234.57.
    QString text = QString("First sample of %1 at %2 ms (%3)")
                       .arg(name)
                       .arg(time0, 0, 'g', 6)
                       .arg(Utf8::toQt(SegyDictionary::firstSampleSource(map.get())).toHtmlEscaped());
    const int32_t lag = SegyDictionary::unreadLagTimeA(map.get(), *header);
    if (lag == 0) {
        setTextBlue(text);
        return;
    }
    setTextRed(text + QString(": lag time A (bytes 105-106) holds %1 ms, the delay recording time 0; "
                              "the header map editor's \"Use lag time A\" reads it")
                          .arg(lag));
}

} // namespace Velmora
