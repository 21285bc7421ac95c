/*
 * Keeps three things in step: the map in memory, the form that edits it and the file it is bound
 * to. Form changes arrive through the modified signal at save(), which writes only when a file is
 * bound and the last write did not fail. Actions that change the map themselves refresh the form
 * afterwards. The first-sample line is worked out again whenever the form reports that it has
 * shown its values, by reading the first trace through the current map.
 */
#include "Segy/SegyDictionaryEditorWidget.h"

#include "Segy/SegyMapWidgets.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>

namespace Velmora {

SegyDictionaryEditorWidget::SegyDictionaryEditorWidget(std::shared_ptr<Segy> segy,
                                                       std::shared_ptr<SegyDictionary> dictionary)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_segy(std::move(segy)), m_dictionary(std::move(dictionary))
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addToolButton(QIcon(":Images/Open file.png"), "Open", 0, this, SLOT(open()));
    row->addToolButton(QIcon(":Images/Save.png"), "Save", 0, this, SLOT(saveButton()));
    row->addToolButton(QIcon(":Images/Save as.png"), "Save as", 0, this, SLOT(saveAs()));
    row->addToolButton(QIcon(":Images/Document.png"), "New", 0, this, SLOT(newMap()));
    row->addSpacing(50);
    row->addPushButton("Add time entries", 0, this, SLOT(add_time_entries()));
    m_fileLabel = row->addColorLabel("", 10, Qt::AlignCenter);
    Tools_Qt::fontResize(m_fileLabel, 2, false);
    // The time of the first sample on a line of its own, so that it and the notice beside it
    // are read whole.
    auto* timeRow = addHorizontalBoxLayoutWidget(0, 3, 3);
    m_firstSampleLabel = timeRow->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter);
    timeRow->addSpacing(20);
    m_lagNotice = timeRow->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_useLagTimeA = timeRow->addPushButton("Use lag time A", 0, this, SLOT(useLagTimeA()));
    timeRow->addStretch(10);

    m_form = new SegyMapWidgets(m_segy, m_dictionary);
    connect(m_form, &SegyMapWidgets::modified, this, &SegyDictionaryEditorWidget::save);
    connect(m_form, &SegyMapWidgets::valuesShown, this, &SegyDictionaryEditorWidget::showFirstSample);
    // Called directly because the form was built before the connections were made, so a signal
    // sent during its construction could not arrive here.
    showFirstSample();
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_form);
    addWidget(scroll, 10);
}

SegyDictionaryEditorWidget::~SegyDictionaryEditorWidget() = default;

void SegyDictionaryEditorWidget::handleFileNameChanged()
{
    m_form->updateWidgets();
}

// Returns an empty string when the user cancels, and the callers then leave the file and map
// unchanged.
QString SegyDictionaryEditorWidget::askName()
{
    const QString name = Tools_Path::instance()->getSaveFileName(this, "Name of new dictionary file", QString());
    return name.isEmpty() ? name : Tools_Qt::confirmSuffix(name, Suffix);
}

// The one place that writes the file and sets m_writeFailed. Only failure changes the label; after
// a success the label is left to the caller.
bool SegyDictionaryEditorWidget::write()
{
    if (m_dictionary->saveCSV(m_fileName)) {
        m_writeFailed = false;
        return true;
    }
    m_writeFailed = true;
    m_fileLabel->setTextRed("Map not saved to " + Utf8::toQt(m_fileName).toHtmlEscaped());
    return false;
}

void SegyDictionaryEditorWidget::open()
{
    const QString path = Tools_Path::instance()->getOpenFileName(
        this, "Select dictionary file", QString("Dictionaries (*.%1)").arg(Suffix));
    if (path.isEmpty())
        return;
    // Escaped so that characters such as < or & in a path are shown as text and not read as
    // markup.
    m_fileLabel->setTextBlue(path.toHtmlEscaped());
    m_fileName = Utf8::toStd(path);
    // An earlier failure belongs to the former file, so automatic saving starts afresh with this
    // one.
    m_writeFailed = false;
    m_dictionary->readCSV(m_fileName);
    m_form->updateWidgets();
}

void SegyDictionaryEditorWidget::save()
{
    // Without a file, or after a failed write, edits stay in the map until the user saves.
    if (m_fileName.empty()) {
        m_fileLabel->setTextRed("Map not saved - use Save as");
        return;
    }
    if (m_writeFailed)
        return;
    write();
}

void SegyDictionaryEditorWidget::saveButton()
{
    if (m_fileName.empty()) {
        saveAs();
        return;
    }
    // Calls write() and not save(), so pressing the button tries again after a failure. Success
    // also replaces the red message with the file name.
    if (write())
        m_fileLabel->setTextBlue(Utf8::toQt(m_fileName).toHtmlEscaped());
}

void SegyDictionaryEditorWidget::saveAs()
{
    const QString name = askName();
    if (name.isEmpty())
        return;
    // Set before writing, so that the red message of a failed write replaces the name and stays
    // visible.
    m_fileLabel->setTextBlack(name.toHtmlEscaped());
    m_fileName = Utf8::toStd(name);
    write();
}

void SegyDictionaryEditorWidget::newMap()
{
    const QString name = askName();
    if (name.isEmpty())
        return;
    m_fileLabel->setTextBlue(name.toHtmlEscaped());
    m_fileName = Utf8::toStd(name);
    // The map is emptied and refilled in place because the form shares the same object. This comes
    // after the name dialog, so cancelling loses nothing.
    m_dictionary->clear();
    m_dictionary->addPrestack();
    write();
    m_form->updateWidgets();
}

void SegyDictionaryEditorWidget::showFirstSample()
{
    const QString source = Utf8::toQt(SegyDictionary::firstSampleSource(m_dictionary.get()));
    // Hidden first, so that each early return below leaves no notice from an earlier file or map.
    m_lagNotice->clear();
    m_lagNotice->hide();
    m_useLagTimeA->hide();
    if (!m_segy->fileOkay() || m_segy->traceCount() < 1) {
        m_firstSampleLabel->setTextBlack("First sample time from " + source);
        return;
    }
    // Samples are decoded but no header is mapped: the map's scalars stay as the editor wrote them.
    auto gather = Gather::instance();
    if (m_segy->sequentialEnsemble(gather, m_dictionary, true, false, 0, 1, false) < 1) {
        m_firstSampleLabel->setTextRed("First sample time not readable");
        return;
    }
    const float time0 = gather->getTrace(0, false)->getInitialTime0();
    // The 'g' format with 6 significant digits drops trailing zeros: 100.5 is shown as 100.5 and
    // 100 as 100.
    m_firstSampleLabel->setTextBlue(QString("First sample at %1 ms (%2)").arg(double(time0), 0, 'g', 6).arg(source));

    // A recording delay kept in lag time A is easily missed: the map's default word is 0 then.
    const auto header = m_segy->traceHeader(0);
    // A missing header counts as 0, the value that means there is nothing to report.
    const int32_t lag = header ? SegyDictionary::unreadLagTimeA(m_dictionary.get(), *header) : 0;
    if (lag == 0)
        return;
    m_lagNotice->setTextRed(QString("Lag time A (bytes 105-106) holds %1 ms, the delay recording time 0").arg(lag));
    m_lagNotice->show();
    m_useLagTimeA->show();
}

void SegyDictionaryEditorWidget::useLagTimeA()
{
    // Brings the form's entries into the map first, because updateWidgets below shows the map
    // again and could otherwise drop an edit still in the form.
    m_form->getInfoFromWidgets(false);
    m_dictionary->addLagTimeA();
    m_form->updateWidgets();
    // Saved directly, so the write does not depend on the form reporting a change.
    save();
}

void SegyDictionaryEditorWidget::add_time_entries()
{
    const char* columns[] = {"Year", "DayOfYear", "Hour", "Minute", "Second"};
    // Five 16-bit words in a row, at zero-based offsets 156, 158, 160, 162 and 164. In the SEG-Y
    // trace header, counted from 1, Year is thus bytes 157-158 and Second bytes 165-166.
    for (int i = 0; i < 5; ++i)
        m_dictionary->add("Trace", columns[i], 156 + 2 * i, DataType::Int16, DataType::Int32, 1,
                          SegyTraceHeaderOperations::None);
    m_form->updateWidgets();
    save();
}

} // namespace Velmora
