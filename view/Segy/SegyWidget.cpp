/*
 * Builds the tabbed SEG-Y window and runs the export jobs of the open file. Opening a file sets
 * its name on the shared reader, then refreshes the label, the header tables and the dictionary
 * editor in that order. An export first checks that the reader has a usable file, asks any
 * questions it has on the GUI thread, and hands the long work to WorkerRun, whose lambda leaves
 * results in local variables that are read afterwards. The shot-ordered exports must run the two
 * sort steps before they copy the shot arrays out of the reader under m_mutex.
 */
#include "Segy/SegyWidget.h"

#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyEntryEdit.h"
#include "Segy/SegyFileCopy.h"
#include "Segy/SegyWidget_GatherView.h"
#include "Segy/SegyWidget_GeometryParser.h"
#include "Segy/SegyWidget_GridAnalysis.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"
#include "Segy/SegyScanRawHeaderWidget.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/GeometryExtraction.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/WidgetDialog.h"
#include "Sqlite/SqliteGatherWriter.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/Sqlite_Prestack.h"
#include "Sqlite/Sqlite_Prestack_Manager.h"
#include "Shared/ColorLabel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <filesystem>
#include <iostream>

namespace Velmora {

namespace {

// The value-type combo's items, in order, by type code.
const int32_t kRawTypes[] = {DataType::Int32, DataType::Int16, DataType::FloatIBM, DataType::FloatIEEE};

// Constructing the layout on the box makes the box its owner, so callers add widgets through the
// returned pointer but must not delete it. A widget takes only one top-level layout, so call this
// once for a given box.
QVBoxLayout* groupLayout(QGroupBox* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    return layout;
}

} // namespace

// The reader and the map must exist before the tabs are built, because the tabs receive these same
// shared pointers. Assigning a new object to either member later would leave the tabs on the old
// one, which is why open() changes the file name inside the existing reader instead.
SegyWidget::SegyWidget(bool parserTabs, bool unused)
    : m_segy(std::make_shared<Segy>()), m_dictionary(SegyDictionary::instance())
{
    (void)unused;
    auto* splitter = new QSplitter(Qt::Vertical);
    // Must come first: it creates m_fileLabel, which the last statement of the constructor passes
    // to fontResize().
    splitter->addWidget(buildHeaderDisplay());
    m_editor = new SegyDictionaryEditorWidget(m_segy, m_dictionary);
    splitter->addWidget(m_editor);
    addTab(splitter, "Select SEG-Y file, define dictionary");
    m_scanWidget = new SegyScanRawHeaderWidget(m_segy, m_dictionary);
    addTab(m_scanWidget, "Scan header ranges");
    // The parser tab can change the reader's file itself, so its filesChanged signal leads back to
    // handleFilesChanged(), which brings the first tab up to date without a file dialog. The other
    // branch leaves m_parser null.
    if (parserTabs) {
        m_parser = new SegyWidget_GeometryParser(m_segy, m_dictionary);
        addTab(m_parser, "Neural network test");
        connect(m_parser, &SegyWidget_GeometryParser::parsersChanged, this, &SegyWidget::handleParserModified);
        connect(m_parser, &SegyWidget_GeometryParser::filesChanged, this, &SegyWidget::handleFilesChanged);
    } else {
        m_gatherView = new SegyWidget_GatherView(m_segy, m_dictionary);
        addTab(m_gatherView, "Trace viewer");
        m_gridAnalysis = new SegyWidget_GridAnalysis(m_segy, m_dictionary);
        addTab(m_gridAnalysis, "Grid extract");
    }
    Tools_Qt::fontResize(m_fileLabel, 2, false);
}

SegyWidget::~SegyWidget() = default;

// Creates the widgets that reloadAll() and showFileState() write to, so neither may run before
// this returns. The returned widget has no parent yet; the constructor's splitter takes ownership
// when it is added there.
QWidget* SegyWidget::buildHeaderDisplay()
{
    auto* display = new QWidget;
    auto* layout = new QVBoxLayout(display);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* open = new QPushButton("Select SEG-Y file");
    connect(open, &QPushButton::clicked, this, &SegyWidget::open);
    buttons->addWidget(open);
    buttons->addSpacing(30);

    auto* exportButton = new QPushButton("Export options");
    auto* exportMenu = new QMenu(exportButton);
    // These entries name their slots as text through SLOT(), so renaming a slot still compiles and
    // the entry then fails to connect at run time. Keep the names in step with the slots declared
    // in the header.
    Tools_Qt::action(exportMenu, "Export small portion", this, SLOT(exportPiece()));
    Tools_Qt::action(exportMenu, "Break SEG-Y into equal segments", this, SLOT(exportChunks()));
    Tools_Qt::action(exportMenu, "Break SEG-Y into equal segments - shot order", this, SLOT(exportShotChunks()));
    Tools_Qt::action(exportMenu, "Convert into numpz", this, SLOT(exportNumPZ()));
    Tools_Qt::action(exportMenu, "Create SEGY filtered using header", this, SLOT(exportFiltered()));
    Tools_Qt::action(exportMenu, "Break into multiple segy files using two headers", this, SLOT(export_two_header()));
    Tools_Qt::action(exportMenu, "Generate SQLite prestack storage database file", this, SLOT(exportSQLITE()));
    exportButton->setMenu(exportMenu);
    buttons->addWidget(exportButton);

    auto* syntheticButton = new QPushButton("Synthetic generation");
    auto* syntheticMenu = new QMenu(syntheticButton);
    Tools_Qt::action(syntheticMenu, "Create 3D synthetic", this, SLOT(create_synthetic_3D()));
    Tools_Qt::action(syntheticMenu, "Create collection of random synthetic 2D lines", this, SLOT(create_synthetic_2D()));
    syntheticButton->setMenu(syntheticMenu);
    buttons->addWidget(syntheticButton);

    m_fileLabel = new ColorLabel;
    m_fileLabel->setAlignment(Qt::AlignCenter);
    buttons->addWidget(m_fileLabel, 10);

    auto* panes = new QSplitter(Qt::Horizontal);
    layout->addWidget(panes, 10);

    auto* ebcdicBox = new QGroupBox("EBCDIC header");
    m_ebcdicList = new QListWidget;
    QFont courier("Courier");
    courier.setStyleHint(QFont::Monospace);
    m_ebcdicList->setFont(courier);
    groupLayout(ebcdicBox)->addWidget(m_ebcdicList, 10);
    panes->addWidget(ebcdicBox);

    auto* headerBox = new QGroupBox("SEG-Y file header");
    m_fileHeaderTable = new SimpleTableWidget;
    groupLayout(headerBox)->addWidget(m_fileHeaderTable, 10);
    panes->addWidget(headerBox);

    auto* rawBox = new QGroupBox("Trace header data");
    auto* rawLayout = groupLayout(rawBox);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    rawLayout->addLayout(row);
    m_rawTypeCombo = new QComboBox;
    for (int32_t code : kRawTypes)
        m_rawTypeCombo->addItem(Utf8::toQt(DataTypeTools::description(code)));
    // Connected after the loop on purpose. The first addItem() moves the current index from -1 to
    // 0, and with the connection in place that would call reloadAll() while m_firstTraceEdit,
    // m_traceCountLabel and m_rawTable are still null.
    connect(m_rawTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SegyWidget::rawTypeCombo);
    row->addWidget(m_rawTypeCombo, 2);
    auto* firstLabel = new QLabel("First:");
    firstLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(firstLabel);
    m_firstTraceEdit = new SegyEntryEdit("1");
    connect(m_firstTraceEdit, &QLineEdit::returnPressed, this, &SegyWidget::reloadAll);
    row->addWidget(m_firstTraceEdit, 2);
    auto* countLabel = new QLabel("Count");
    countLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(countLabel);
    m_traceCountLabel = new QLabel;
    m_traceCountLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_traceCountLabel, 2);
    m_rawTable = new SimpleTableWidget;
    rawLayout->addWidget(m_rawTable, 10);
    panes->addWidget(rawBox);
    return display;
}

std::string SegyWidget::prestackDatabasePath(const std::string& segyPath)
{
    if (segyPath.empty())
        return {};
    // Only the file name's last suffix goes: a dot in a folder or a leading dot stays.
    const QFileInfo info(Utf8::toQt(segyPath));
    const QString name = info.fileName();
    // With "/data/line.v2.sgy" the last dot is at index 7, so the base is "line.v2" and the result
    // "/data/line.v2.db". For "/data/.sgy" the dot is at index 0, the whole name is kept and the
    // result is "/data/.sgy.db".
    const int dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    // absolutePath() resolves a relative name against the current folder, so the stored path keeps
    // its meaning if that folder changes later.
    return Utf8::toStd(info.absolutePath() + "/" + base + ".db");
}

// Cancelling the dialog returns an empty path and leaves the reader and the display untouched.
// After a choice the reader gets the name first, because the label, the tables and the editor all
// take their content from it.
void SegyWidget::open()
{
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select SEG-Y file", QString());
    if (path.isEmpty())
        return;
    m_segy->setFileName(Utf8::toStd(path));
    std::string name;
    {
        // The name is read back from the reader rather than taken from the dialog, so the database
        // path is empty when the reader kept no name. The lock covers just the copy.
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        name = m_segy->m_fileName;
    }
    m_prestackDatabasePath = prestackDatabasePath(name);
    // A file the reader rejects leaves it without a name; the label still names what was chosen.
    showFileState(Utf8::toStd(path));
    reloadAll();
    m_editor->handleFileNameChanged();
}

// Decides in three steps: an opened file gives its cut-trace report or an empty string; otherwise
// the reader's own error text is used; if that is empty too, the reason is worked out from the
// file's size on disk.
QString SegyWidget::fileState(const std::string& chosen)
{
    std::string name = chosen, error, cut;
    bool opened = false;
    {
        // One lock covers all four reads, so the name, error, cut report and opened flag describe
        // the same file even if a job is using the reader.
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        if (name.empty())
            name = m_segy->m_fileName;
        error = m_segy->m_errorText;
        cut = m_segy->cutTraceReport();
        opened = m_segy->m_opened;
    }
    const QString path = Utf8::toQt(name);
    if (opened) {
        if (!cut.empty())
            return Utf8::toQt(cut);
        return {};
    }
    // The reader leaves no text for a file it cannot open or that is shorter than the file headers.
    QString reason = Utf8::toQt(error);
    if (reason.isEmpty()) {
        std::error_code code;
        // The error_code overload reports failure through code instead of throwing, so a missing
        // file or a folder without permission ends in the "cannot be opened" text. A file whose
        // size can be read gets the message with its byte count.
        const auto size = std::filesystem::file_size(std::filesystem::u8path(name), code);
        if (code)
            reason = "the file cannot be opened";
        else
            reason = QString("only %1 bytes, not more than the %2 bytes of the SEG-Y file headers")
                         .arg(static_cast<qulonglong>(size))
                         .arg(Segy::FileHeaderBytes);
    }
    // The two-argument arg() fills both places in one pass. Chained calls would treat a "%2" that
    // happens to be in the file path as a place marker and put the reason there.
    return QString("%1 is not a SEG-Y file that can be read: %2").arg(path, reason);
}

void SegyWidget::showFileState(const std::string& chosen)
{
    // An empty state means a whole, readable file, so the label turns blue and shows the chosen
    // name, or the reader's name when none was passed. Both texts are HTML-escaped because a path
    // may contain characters such as & or <, which a label could take for markup.
    const QString state = fileState(chosen);
    if (state.isEmpty())
        m_fileLabel->setTextBlue(Utf8::toQt(chosen.empty() ? m_segy->m_fileName : chosen).toHtmlEscaped());
    else
        m_fileLabel->setTextRed(state.toHtmlEscaped());
}

// Refreshes the first tab from the reader's present state. It also serves the Enter key in the
// first-trace field and a change of value type, so it re-reads everything shown there instead of
// tracking what changed.
void SegyWidget::reloadAll()
{
    m_traceCountLabel->setText(QString::number(m_segy->traceCount()));
    std::shared_ptr<Table> headerTable;
    {
        // Copying the shared pointer under the lock keeps this table alive for the widget even if
        // the reader replaces its own while another file is opened.
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        headerTable = m_segy->m_headerTable;
    }
    m_fileHeaderTable->setTable(headerTable, true, true);
    m_ebcdicList->clear();
    m_ebcdicList->addItems(Utf8::toQt(m_segy->ebcdicStringList()));
    // The field counts traces from 1 and the reader from 0, so an entry of 1 asks for trace 0 and
    // an entry of 10000000 for trace 9999999.
    const int first = Tools_Qt::getIntLimits(m_firstTraceEdit, 1, 1, 10000000) - 1;
    // currentIndex() is -1 when nothing is selected; max() turns that into the first type so that
    // kRawTypes is never indexed below 0. The index is valid only while the combo holds the items
    // of kRawTypes in the same order.
    const int item = std::max(0, m_rawTypeCombo->currentIndex());
    m_rawTable->setTable(m_segy->rawTraceHeaders(first, 5, kRawTypes[item]), true, true);
}

void SegyWidget::rawTypeCombo(int)
{
    reloadAll();
}

// The empty name makes showFileState() ask the reader which file it has. m_prestackDatabasePath is
// not touched here; exportSQLITE() and test_sqlite() work it out again from the reader's name
// before they use it.
void SegyWidget::handleFilesChanged()
{
    showFileState({});
    m_editor->handleFileNameChanged();
    reloadAll();
}

void SegyWidget::handleParserModified() {}

void SegyWidget::create_synthetic_3D()
{
    Tools_Qt::create_synthetic_3D();
}

void SegyWidget::create_synthetic_2D()
{
    Tools_Qt::create_synthetic_2D();
}

// ---- exports ---------------------------------------------------------------------------------------

namespace {

// "Export to SEG-Y" and the two-header dialog: a grid form in a WidgetDialog with OK and Cancel.
struct ExportForm {
    // The dialog member is declared last and so destroyed first, before the file selectors. The
    // line edits handed out by file() and line() may be read after exec() returns, but not once
    // the form has gone out of scope.
    GridLayoutWidget* grid = new GridLayoutWidget(3, 3);
    std::vector<std::unique_ptr<FileSelectorWidget_Grid>> files;

    // The selector is kept in files because only its edit is returned, and it has to live as long
    // as the form. The open flag separates a file to be read, such as the polygon, from one to be
    // written.
    QLineEdit* file(int row, const QString& label, bool open)
    {
        files.push_back(std::make_unique<FileSelectorWidget_Grid>(grid, row, label, true));
        files.back()->m_open = open;
        return files.back()->m_edit;
    }
    QLineEdit* line(int row, const QString& label, const QString& text)
    {
        return grid->addLabelLineEdit(label, text, row, nullptr, nullptr);
    }
    // True when OK was pressed; the form stays alive with the dialog until the form goes.
    bool exec(QWidget* parent, const QString& title)
    {
        // The dialog is a member and not a local so that the callers can still read the edits
        // after the user has pressed OK.
        dialog = std::make_unique<WidgetDialog>(parent, title, grid, true);
        dialog->exec();
        return dialog->m_accepted;
    }
    std::unique_ptr<WidgetDialog> dialog;
};

// The number-of-chunks question; 0 when cancelled or not positive.
int askChunks(QWidget* parent)
{
    bool ok = false;
    // The box accepts the full int range, so a negative entry does reach this code; the return
    // below maps it to 0, the same answer as Cancel, and callers need a single test.
    const int n = QInputDialog::getInt(parent, "Break SEG-Y ito a number of chunks", "Number of chunks (0 to cancel)", 10,
                                       -2147483647, 2147483647, 1, &ok);
    return ok && n > 0 ? n : 0;
}

// A whole number in 1..237 (a 4-byte word inside the 240-byte trace header), else 0.
int headerByte(const QString& text)
{
    // The value counts bytes from 1 and names the first byte of the word: 237 covers bytes 237 to
    // 240, while 238 would run past the header and gives 0. Text such as "abc" also gives 0, and "
    // 73 " gives 73. Callers subtract 1 to get an offset.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 237 ? value : 0;
}

// Used by both shot-ordered exports. The text holds only if they check the sorted flag before they
// create output, so keep that check ahead of the first write.
const char kNotSorted[] = "The file is not sorted by shot; nothing was written";

} // namespace

// Gate at the start of the export slots, ahead of their dialogs, so nobody fills in a form for a
// file that cannot be used. The title only heads the message box.
bool SegyWidget::exportReady(const QString& title)
{
    if (m_segy->fileOkay())
        return true;
    QMessageBox::information(this, title, "Please select a valid SEG-Y file first");
    return false;
}

// Success is silent; the error text is looked at only when the copy returned false. Call it on the
// GUI thread after the worker has ended, since it opens a message box.
void SegyWidget::showCopyResult(const QString& title, SegyFileCopy& copy, bool ok)
{
    if (!ok)
        QMessageBox::warning(this, title, Utf8::toQt(copy.m_error));
}

Sqlite_Prestack_Manager& SegyWidget::prestackManager()
{
    // Created on the first call and shared by all windows of the process, so a view cached through
    // one window is also the one another window gets. exportSQLITE() relies on this when it drops
    // the view of a database it is about to delete.
    static Sqlite_Prestack_Manager manager;
    return manager;
}

void SegyWidget::exportPiece()
{
    if (!exportReady("Export to SEG-Y"))
        return;
    ExportForm form;
    QLineEdit* output = form.file(0, "Output segy file", false);
    QLineEdit* count = form.line(1, "Number of traces to export", "1000");
    if (!form.exec(this, "Export to SEG-Y"))
        return;
    // The edits are read on the GUI thread before the worker starts, because widgets must not be
    // touched from another thread. The trace count is held to 1 to 100000.
    const int n = Tools_Qt::getIntLimits(count, 1000, 1, 100000);
    const std::string path = Utf8::toStd(output->text());
    if (path.empty()) {
        QMessageBox::information(this, "Export to SEG-Y", "No output file was chosen");
        return;
    }
    SegyFileCopy copy(*m_segy);
    bool ok = false;
    // The lambda captures path, n, copy and ok by reference and ok is read on the next line, so
    // this pattern depends on run() returning only after the job has ended. The same holds for the
    // other exports.
    WorkerRun::run(this, [&] { ok = copy.piece(path, n); });
    showCopyResult("Export to SEG-Y", copy, ok);
}

void SegyWidget::exportChunks()
{
    if (!exportReady("Break SEG-Y into equal segments"))
        return;
    // Caps a large answer, so 5000 becomes 1000, while the 0 that askChunks() gives for Cancel
    // passes through min() unchanged and is caught below.
    const int n = std::min(askChunks(this), 1000);
    if (n <= 0)
        return;
    SegyFileCopy copy(*m_segy);
    bool ok = false;
    WorkerRun::run(this, [&] { ok = copy.chunks(n); });
    showCopyResult("Break SEG-Y into equal segments", copy, ok);
}

// Splits the file at shot boundaries: the sort steps find where the shots start and how many
// traces they have, and ensembles() receives those arrays with the n output names.
void SegyWidget::exportShotChunks()
{
    const QString title = "Break SEG-Y into equal segments - shot order";
    if (!exportReady(title))
        return;
    const int n = askChunks(this);
    if (n <= 0)
        return;
    SegyFileCopy copy(*m_segy);
    bool sorted = false;
    bool ok = false;
    WorkerRun::run(this, [&] {
        // The preparation has to come before the sort, and both before the block below, which
        // reads the flag and the shot arrays they leave in the reader.
        m_segy->generate_sort_information_prep(true, m_dictionary, true);
        m_segy->generate_sort_information();
        std::vector<int64_t> starts, counts;
        std::string input;
        {
            // The arrays are copied so that the long write further down runs without holding the
            // reader's lock.
            std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
            sorted = m_segy->m_shotSorted;
            starts = m_segy->m_shotStart;
            counts = m_segy->m_shotTraceCount;
            input = m_segy->m_fileName;
        }
        const QFileInfo info(Utf8::toQt(input));
        std::cout << "SegyWidget::exportShotChunks " << Utf8::toStd(info.baseName()) << " "
                  << Utf8::toStd(info.path()) << std::endl;
        if (!sorted)
            return;
        // For "/data/line.sgy" and n = 3 the names are "/data/line_1_of_3.sgy" to
        // "/data/line_3_of_3.sgy". baseName() ends at the first dot, so "line.v2.sgy" gives the
        // same names, unlike prestackDatabasePath(), which cuts at the last.
        std::vector<std::string> files;
        for (int i = 1; i <= n; ++i)
            files.push_back(Utf8::toStd(info.path() + "/" + info.baseName() +
                                        QString::asprintf("_%d_of_%d.sgy", i, n)));
        ok = copy.ensembles(starts, counts, files);
    });
    // The sorted flag is tested first because an unsorted file leaves ok false with no copy
    // attempted, so there would be no copy error to show.
    if (!sorted)
        QMessageBox::information(this, title, kNotSorted);
    else
        showCopyResult(title, copy, ok);
}

void SegyWidget::exportNumPZ()
{
    if (!exportReady("Convert into numpz"))
        return;
    // There is no form here: the export gets the header map and no output name.
    WorkerRun::run(this, [&] { m_segy->export_numpz(m_dictionary); });
}

void SegyWidget::exportFiltered()
{
    if (!exportReady("Export to SEG-Y"))
        return;
    ExportForm form;
    QLineEdit* output = form.file(0, "Output segy file", false);
    QLineEdit* byteEdit = form.line(1, "Byte offset (4 byte int)", "25");
    QLineEdit* minimumEdit = form.line(2, "Minimum valid", "1");
    QLineEdit* maximumEdit = form.line(3, "Maximum valid", "720");
    if (!form.exec(this, "Export to SEG-Y"))
        return;
    // A 4-byte word must lie inside the 240-byte trace header.
    const int byte = Tools_Qt::getIntLimits(byteEdit, 25, 1, 237) - 1;
    // Negative bounds are allowed because header words are signed integers. With the defaults 1
    // and 720 on byte 25, the range handed over is 1 to 720 and the offset is 24.
    const int minimum = Tools_Qt::getIntLimits(minimumEdit, 1, -1000000, 10000000);
    const int maximum = Tools_Qt::getIntLimits(maximumEdit, 720, -1000000, 10000000);
    const std::string path = Utf8::toStd(output->text());
    if (path.empty()) {
        QMessageBox::information(this, "Export to SEG-Y", "No output file was chosen");
        return;
    }
    // Checked before the job starts, since opening the input for writing would destroy the traces
    // that are still to be read from it.
    if (m_segy->outputIsInput(path)) {
        QMessageBox::warning(this, "Export to SEG-Y", "The output " + output->text().toHtmlEscaped() + " is the input file");
        return;
    }
    WorkerRun::run(this, [&] { m_segy->createFilteredSubset(path, byte, minimum, maximum); });
}

// Cuts the file into runs of traces using two header words. The sort step leaves the run starts in
// the reader, and runs() receives a copy of them.
void SegyWidget::export_two_header()
{
    const QString title = "Break file int0 chunks using header";
    if (!exportReady(title))
        return;
    ExportForm form;
    QLineEdit* first = form.line(0, "First header offset", "73");
    QLineEdit* second = form.line(1, "First header offset", "77");
    if (!form.exec(this, title))
        return;
    // A bad offset is refused here instead of being replaced by a default, so a typing slip cannot
    // start a split on the wrong word. Zero can mark the error because valid offsets begin at 1.
    const int a = headerByte(first->text());
    const int b = headerByte(second->text());
    if (a == 0 || b == 0) {
        QMessageBox::warning(this, title, "Header offsets must be whole numbers from 1 to 237");
        return;
    }
    SegyFileCopy copy(*m_segy);
    bool ok = false;
    WorkerRun::run(this, [&] {
        // Goes from counting bytes from 1 to offsets from 0: the defaults 73 and 77 become 72 and
        // 76.
        m_segy->generate_sort_two_headers(a - 1, b - 1);
        std::vector<int64_t> starts;
        {
            std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
            starts = m_segy->m_twoHeaderStart;
        }
        ok = copy.runs(starts);
    });
    showCopyResult(title, copy, ok);
}

void SegyWidget::exportUsingPolygon()
{
    if (!exportReady("Export to SEG-Y"))
        return;
    ExportForm form;
    QLineEdit* polygonEdit = form.file(0, "CSV polygon file name", true);
    QLineEdit* output = form.file(1, "Output segy file", false);
    if (!form.exec(this, "Export to SEG-Y"))
        return;
    const std::string path = Utf8::toStd(output->text());
    // Both names are required, and they are tested before the polygon is read or an output is
    // created.
    if (path.empty() || polygonEdit->text().isEmpty()) {
        QMessageBox::information(this, "Export to SEG-Y", "Please choose a polygon file and an output file");
        return;
    }
    if (m_segy->outputIsInput(path)) {
        QMessageBox::warning(this, "Export to SEG-Y", "The output " + output->text().toHtmlEscaped() + " is the input file");
        return;
    }
    // The polygon is read here, before the worker starts, so the job gets a filled object and does
    // not touch the edit that holds its file name.
    auto polygon = std::make_shared<Polygon>();
    polygon->readCSV(Utf8::toStd(polygonEdit->text()));
    WorkerRun::run(this, [&] { m_segy->createSubsetUsingPolygon(m_dictionary, path, polygon); });
}

// Runs two jobs with a question in between. The sort comes first, so an unsorted file leaves an
// existing database as it was; the question about replacing it needs the GUI thread, so it sits
// between the jobs and not inside one.
void SegyWidget::exportSQLITE()
{
    const QString title = "SQLite export";
    if (!exportReady(title))
        return;
    std::string input;
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        input = m_segy->m_fileName;
    }
    m_prestackDatabasePath = prestackDatabasePath(input);
    const std::string path = m_prestackDatabasePath;
    QMessageBox::information(this, title, "This takes a while, can't be cancelled...", QMessageBox::Ok);

    bool sorted = false;
    WorkerRun::run(this, [&] {
        m_segy->generate_sort_information_prep(true, m_dictionary, true);
        m_segy->generate_sort_information();
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        sorted = m_segy->m_shotSorted;
    });
    if (!sorted) {
        QMessageBox::information(this, title, kNotSorted);
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // No is the default button, so pressing Enter without reading keeps the existing database.
        const auto answer = QMessageBox::question(
            this, title, "A database already exists at " + Utf8::toQt(path).toHtmlEscaped() + ". Replace it?",
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // The cached view of the old file would go on answering for the new one.
        prestackManager().remove(path);
        // filesystem::remove() would also delete an empty folder, so the path must be a regular
        // file first. A failed removal stops the export, because the writer would otherwise add
        // new rows to the old database.
        if (!std::filesystem::is_regular_file(path, ec) || !std::filesystem::remove(path, ec)) {
            QMessageBox::warning(this, title, "Cannot replace " + Utf8::toQt(path).toHtmlEscaped());
            return;
        }
    }

    int64_t written = 0;
    bool capped = false;
    WorkerRun::run(this, [&] { written = writePrestackDatabase(path, capped); });
    // Shown only when the file has more shots than the cap in writePrestackDatabase(); written
    // then equals that cap, 4000000.
    if (capped)
        QMessageBox::information(this, title, QString("The export stopped after %1 shot gathers").arg(written));
}

// Writes in stages: gathers and trace rows in one pass, then indexes, geometry tables, their
// serialized buffers, and the pick columns. exportSQLITE() must have run the sort and cleared the
// path first. With no shots the loop is skipped, the later stages still run and the result is 0.
int64_t SegyWidget::writePrestackDatabase(const std::string& path, bool& capped)
{
    auto& sql = SqliteShared::singleton();
    auto shots = GeometryExtraction::instance(WG::Shot);
    auto stations = GeometryExtraction::instance(WG::Station);
    std::vector<int64_t> starts, counts;
    {
        // The two arrays run in parallel: entry i of both describes shot i, so they are copied
        // under the same lock.
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        starts = m_segy->m_shotStart;
        counts = m_segy->m_shotTraceCount;
    }
    constexpr size_t kMaxEnsembles = 4000000;
    capped = starts.size() > kMaxEnsembles;
    const size_t ensembles = std::min(starts.size(), kMaxEnsembles);
    ElapsedTimer timer;
    // Numbers the traces across the whole file and is not reset between shots: if the first shot
    // has 120 traces they get 0 to 119, and the next shot starts at 120.
    int64_t counter = 0;
    {
        // One connection and one commit per 100 shots: a commit per gather and per trace table
        // cost a file sync each.
        SqliteGatherWriter writer(path, 100);
        for (size_t i = 0; i < ensembles; ++i) {
            if (i % 100 == 0)
                std::cout << "SegyWidget::exportSQLITE " << i << " of " << ensembles << std::endl;
            auto gather = Gather::instance();
            m_segy->sequentialEnsemble(gather, m_dictionary, true, true, starts[i], counts[i], false);
            // The shot and station geometry is collected during this same pass, so the file is
            // read once; their tables are complete only after the loop and are written further
            // down.
            shots->addGather(gather, false);
            stations->addGather(gather, false);
            writer.appendGather(gather);
            auto traces = gather->header_trace_table(true);
            // The column is looked up again for each gather because header_trace_table() supplies
            // the table anew each time. The counter has to be filled in before appendTable() hands
            // the rows to the writer.
            const auto column = static_cast<size_t>(traces->column_index("Counter", DataType::Int64));
            for (size_t row = 0; row < traces->row_count(); ++row)
                traces->putInt64(row, column, counter++);
            writer.appendTable(traces, true);
        }
        // Finishing inside the block completes the batched writes, and the closing brace then
        // destroys the writer, before SqliteShared starts to work on the same database.
        writer.finish();
    }
    // Indexes are built once the rows are in; creating them earlier would make SQLite update them
    // on each insert.
    sql.createIndex(path, "ShotGather", WG::ShotID);
    timer.milli("SegyWidget::exportSQLITE gathers", true);
    for (const std::string& column : {std::string(WG::ShotID), std::string(WG::StationID), std::string("Counter")})
        sql.createIndex(path, WG::Trace, column);
    timer.milli("SegyWidget::exportSQLITE indexes", true);
    sql.createTable(path, shots->m_table, true);
    sql.createTable(path, stations->m_table, true);
    timer.milli("SegyWidget::exportSQLITE geometry", true);
    sql.buffer_table_create(path);
    // Stores the two geometry tables a second time, as serialized buffers under their table names,
    // in addition to the ordinary tables created above.
    for (const auto& extractor : {stations, shots}) {
        auto buffer = Buffer::instance(0);
        extractor->m_table->serialize(buffer);
        sql.buffer_save(path, extractor->m_tableName, buffer);
    }
    timer.milli("SegyWidget::exportSQLITE buffers", true);
    // The pick columns start at -9999.0, the same value test_sqlite() gives when it adds
    // Pick_User, so existing rows carry one common value for no pick.
    for (const char* column : {"Pick_AmplitudeOnset", "Pick_User", "Pick_Back1", "Pick_Back2", "Pick_NearestTime",
                               "Pick_Threshhold"})
        sql.confirmColumn_Float64(path, WG::Trace, column, -9999.0);
    timer.milli("SegyWidget::exportSQLITE pick columns", true);
    return static_cast<int64_t>(ensembles);
}

// Times a read and a write of each shot in the database beside the open file. It changes that
// database: Pick_User is set to 333 on the traces it visits, so do not run it on picks that
// matter.
void SegyWidget::test_sqlite()
{
    std::string input;
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        input = m_segy->m_fileName;
    }
    m_prestackDatabasePath = prestackDatabasePath(input);
    const std::string path = m_prestackDatabasePath;
    // The path is empty when the reader has no file name; in that case, or when no database exists
    // yet, nothing is done.
    if (path.empty() || !QuandorFileSystem::singleton().file_exists(path))
        return;
    WorkerRun::run(this, [&] {
        auto view = prestackManager().get(path);
        if (!view || !view->m_valid || !view->m_shotTable)
            return;
        view->trace_table_add_column("Pick_User", DataType::Float64, false, -9999, -9999.0f);
        // The -9999 is returned when the column is missing, so a negative index ends the job
        // before it is cast to size_t, where it would become a huge column number.
        const int32_t idColumn = view->m_shotTable->column_indexIfValid(WG::ShotID, -9999);
        if (idColumn < 0)
            return;
        double readMs = 0.0, writeMs = 0.0;
        const auto rows = view->m_shotTable->row_count();
        QElapsedTimer clock;
        for (uint64_t row = 0; row < rows; ++row) {
            // The clock is restarted before the read and again before the update, so the header
            // edits in between count towards neither total. Nanoseconds times 1e-6 are
            // milliseconds: 2500000 ns adds 2.5.
            clock.start();
            auto gather = view->gather_shot(view->m_shotTable->getInt64(row, static_cast<size_t>(idColumn)), true, false);
            readMs += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
            if (!gather || gather->traceCount() < 1) {
                std::cout << "SegyWidget::test_sqlite() ERROR no traces" << std::endl;
                // Leaves the worker lambda, not just this row: one shot without traces ends the
                // whole run.
                return;
            }
            if (!gather->m_dictionary->exists(WG::Trace, "Counter")) {
                std::cout << "SegyWidget::test_sqlite() ERROR no Counter" << std::endl;
                return;
            }
            gather->setHeaderDouble(WG::Trace, "Pick_User", 333.0);
            gather->setHeaderInt64(WG::Trace, "SqliteID", 1000, 0);
            // The values and the modified flags are set before the update call, which receives the
            // gather as its source.
            for (int t = 0; t < gather->traceCount(); ++t)
                gather->getTrace(t, false)->flag_put(WG::PickModified, true);
            clock.start();
            view->trace_table_update_column(gather, "Pick_User", 1000);
            writeMs += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
            // Prints the running totals at each thousandth shot and at the last one; 2500 shots
            // give lines at 1000, 2000 and 2500.
            if ((row + 1) % 1000 == 0 || row + 1 == rows)
                std::cout << "SegyWidget::test_sqlite() shots " << row + 1 << " read millisec = " << readMs
                          << " write millisec = " << writeMs << std::endl;
        }
    });
}

} // namespace Velmora
