/*
 * Builds a window that scans a SEG-Y file into a shot table and shot map, and shows the gather of
 * the shot clicked on that map. The scan fills a table and a parser whose entries match by
 * position, so a selected table row also finds the shot's trace positions. A click loads the raw
 * gather, a clone of it goes through the processing stream, and the result is drawn as wiggles.
 * Scan results, trend and file names are saved to a parse file and restored at start. Picks are
 * held apart from the gathers, keyed by trace position in the file, and copied into trace headers
 * for drawing.
 */
#include "Segy/SegyWidget_GeometryParser.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Table.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Refraction/MoveoutTrendData.h"
#include "Segy/ParserTrendWidget.h"
#include "Segy/SegyGatherPlot.h"
#include "Segy/SegyWidget.h"
#include "Seismic/GeometryExtraction.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/ShotParser.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <iostream>

namespace Velmora {

namespace {

// One name in three roles: the key in m_pickSets, the entry in the pick list, and the trace header
// column that holds the mean. A change here moves all three together.
const char kAverage[] = "Pick_NN_Average";

// Escapes the text first, so that a path containing an ampersand or angle bracket shows as typed
// and is not read as markup.
QString blue(const std::string& text)
{
    return "<font color=blue>" + Utf8::toQt(text).toHtmlEscaped() + "</font>";
}

Painter_CompositeWidget* plotFrame()
{
    auto* p = new Painter_CompositeWidget(nullptr, true, true, 100);
    // The shared cross-hair of other plots means nothing here.
    p->m_showCursorTrack = false;
    p->clearRenderables_Overlay();
    p->placeWidgets();
    return p;
}

} // namespace

// Owns its own Segy object. m_standAlone is set before buildWidget runs, because the file
// selection group is built only when it is true.
SegyWidget_GeometryParser::SegyWidget_GeometryParser()
    : m_standAlone(true), m_segy(std::make_shared<Segy>()), m_dictionary(SegyDictionary::instance())
{
    buildWidget();
}

// Works on the caller's Segy and dictionary objects, so when loadParseFile sets another file name
// or reads another dictionary, the other holders of these pointers see it too.
SegyWidget_GeometryParser::SegyWidget_GeometryParser(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map)
    : m_segy(std::move(segy)), m_dictionary(std::move(map))
{
    buildWidget();
}

SegyWidget_GeometryParser::~SegyWidget_GeometryParser() = default;

// ---- status documents ------------------------------------------------------------------------------

void SegyWidget_GeometryParser::startStatus(const char* colour)
{
    m_status = QString("<html><BODY BGCOLOR=\"%1\">").arg(colour);
}

// The text goes into the page as it is, here and in the paragraph and list helpers. Callers must
// escape what may hold special characters, as loadParseFile does with the path.
void SegyWidget_GeometryParser::html_header(const QString& text)
{
    m_status += "<h3>" + text + "</h3>";
}

void SegyWidget_GeometryParser::html_paragraph(const QString& text)
{
    m_status += "<p>" + text + "</p>";
}

void SegyWidget_GeometryParser::html_list(const QStringList& items)
{
    m_status += "<ul>";
    for (const auto& item : items)
        m_status += "<li>" + item + "</li>";
    m_status += "</ul>";
}

void SegyWidget_GeometryParser::html_end()
{
    m_status += "</body></html>";
}

void SegyWidget_GeometryParser::showStatus(QTextBrowser* browser)
{
    if (browser)
        browser->setHtml(m_status);
}

bool SegyWidget_GeometryParser::checkSegyFiles()
{
    std::string name;
    {
        // The name is copied under the lock, and the lock is released before the checks and the
        // page building below.
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        name = m_segy->m_fileName;
    }
    if (!m_segy->fileOkay() || name.empty()) {
        startStatus("#FFCCCC");
        html_header("Segy file not valid");
        html_paragraph("Please select a valid segy file");
        html_end();
        showStatus(m_statusBrowser);
        return false;
    }
    if (!m_dictionary->hasPreStackEntries()) {
        startStatus("#FFCCCC");
        html_header("Segy header dictionary not valid");
        html_paragraph("It must define the following for the shots and receivers");
        html_list({"PointNumber", "LineNumber", "Easting", "Northing", "Elevation"});
        html_end();
        showStatus(m_statusBrowser);
        return false;
    }
    return true;
}

bool SegyWidget_GeometryParser::checkParse()
{
    // A table without rows counts as not parsed, which covers the empty table that
    // handleNewSegyFile creates as well as a null pointer.
    if (!m_shotTable || m_shotTable->row_count() == 0) {
        startStatus("#FFCCCC");
        html_header("Segy file parsing not done");
        html_paragraph("The next step is to parse the segy file");
        html_end();
        showStatus(m_statusBrowser);
        return false;
    }
    return true;
}

bool SegyWidget_GeometryParser::checkMoveoutTrend()
{
    const bool defined = m_trend && !m_trend->m_locations.empty();
    startStatus(defined ? "#CCFFCC" : "#FFFFCC");
    if (defined) {
        html_header("Moveout trend defined");
    } else {
        html_header("Moveout trend not defined");
        html_paragraph("Pick prediction may be significantly improved usin a trend");
    }
    html_end();
    showStatus(m_picksBrowser);
    return defined;
}

bool SegyWidget_GeometryParser::checkStatus()
{
    // Runs first and writes to the picks browser. An undefined trend gives only a yellow page
    // there and does not stop the checks that follow, which fill the status browser.
    checkMoveoutTrend();
    // The file check comes before the parse check, so the page names the earliest step still to be
    // done. The check that fails has already shown its page, so nothing is added here.
    if (!checkSegyFiles() || !checkParse())
        return false;
    // No picking service client exists in this window.
    startStatus("#CCFFCC");
    html_header("Ready (no picking service connected)");
    html_end();
    showStatus(m_statusBrowser);
    return true;
}

void SegyWidget_GeometryParser::badServerConnection(int code)
{
    startStatus("#FFCCCC");
    html_header("Failed to connect to Sorvane Server");
    html_paragraph("Please contact Ostrelka about this issue");
    html_paragraph("Error Code: " + QString::number(code));
    html_end();
    showStatus(m_statusBrowser);
}

// ---- layout ----------------------------------------------------------------------------------------

void SegyWidget_GeometryParser::buildWidget()
{
    // This settings key is the one loadParse and saveParse write, so the window reopens the parse
    // file chosen last.
    m_parseFileName = Utf8::toStd(QSettings().value("FileName").toString());
    std::cout << "SegyWidget_GeometryParser::buildWidget() FileName " << m_parseFileName << std::endl;
    m_parseFileMissing = !QuandorFileSystem::singleton().file_exists(m_parseFileName);
    m_trend = std::make_shared<MoveoutTrendData>();
    m_mapClick = MouseClickUIH::instance();
    // Connected once here. reloadMapPlot removes and adds the handler on the map but leaves this
    // connection alone.
    connect(m_mapClick.get(), &UIH::userEvent, this, &SegyWidget_GeometryParser::handleLeftClick);

    auto* left = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget;
    left->addWidget(tabs);
    m_map = plotFrame();
    m_map->setMinimumHeight(200);
    left->addWidget(m_map);
    m_statusBrowser = new QTextBrowser;
    left->addWidget(m_statusBrowser);
    addWidget(left);

    m_plot = SegyGatherPlot::build(m_plotHeader, m_textHeaders);
    m_plot->setScaleMethod(2);
    m_plot->m_colorArray->generate_grey(101);
    auto capper = m_plot->screenCapper();
    capper->OutputDirectory = QuandorAppData::singleton().path_QuandorSubPath("ScreenCapsNN");
    capper->ImageName = "Gather_";
    addWidget(m_plot);
    // The indexes follow the addWidget order: 0 is the left column, 1 the gather plot. With
    // factors 0 and 10, extra width goes to the plot.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    auto* setup = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* project = setup->addGroupBox(0, "Sorvane demonstration project file", new QVBoxLayout, 3, 3);
    m_parseFileLabel = project->addColorLabel("", 0, Qt::AlignCenter);
    m_parseFileLabel->setText("<font color=red>" + Utf8::toQt(m_parseFileName).toHtmlEscaped() + "</font>");
    project->addPushButton("Save all project information", 0, this, SLOT(saveParseFile()));
    project->addPushButton("Open parse file", 0, this, SLOT(loadParse()));
    project->addPushButton("Save parse file as", 0, this, SLOT(saveParse()));
    setup->addSpacing(10);
    // These two labels are built only in the stand-alone window, which is why showFileNames tests
    // them before use.
    if (m_standAlone) {
        auto* files = setup->addGridLayoutGroupBox("Segy selection", 0, 3, 3);
        files->addPushButton("Select segy and dictionary files", 0, 1, this, SLOT(openSegySelectDialog()));
        m_segyLabel = files->addLabelColorLabel("Segy:", "<font color=red>Please select files</font>", 1);
        m_dictionaryLabel = files->addLabelColorLabel("Dictionary:", "", 2);
        setup->addSpacing(10);
    }
    auto* parsing = setup->addGridLayoutGroupBox("Segy parsing", 0, 3, 3);
    m_entireFile = parsing->addRadioButton("Parse entire file", 0, 0, this, SLOT(parseOptions()));
    m_traceCountOption = parsing->addRadioButton("Parse trace count:", 1, 0, this, SLOT(parseOptions()));
    m_traceCountOption->setChecked(true);
    m_traceCountEdit = parsing->addLineEdit("100000", 1, 1, nullptr, nullptr);
    parsing->addPushButton("Parse file", 2, 1, this, SLOT(parse()));
    m_progress = new QProgressBar;
    parsing->addLabelWidget("Scan progress", m_progress, 3);
    m_shotCountLabel = parsing->addLabelColorLabel("Shot count", "", 4);
    setup->addSpacing(10);
    setup->addPushButton("Open moveout trend dialog", 0, this, SLOT(openTrendDialog()));
    setup->addStretch(10);
    Tools_Qt::fontResize(setup, -1, true);
    tabs->addTab(setup, "Setup");

    m_displayWidget = new GatherDisplayWidget(true);
    connect(m_displayWidget, &GatherDisplayWidget::changed, this, &SegyWidget_GeometryParser::handleDisplay);
    tabs->addTab(m_displayWidget, "Display");
    m_streamEditor = new StreamEditorWidget;
    m_streamEditor->setFileName(QuandorAppData::singleton().fileName_Stream("SorvaneDemoApp"));
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &SegyWidget_GeometryParser::processGather);
    tabs->addTab(m_streamEditor, "Processing");
    tabs->addTab(createPickWidget(), "Picks");

    // Must stay at the end: loading and status checks write to the labels, map and browsers built
    // above. With no parse file, the guided setup waits for a 400 ms timer, so its modal dialogs
    // open from the event loop and not inside the constructor.
    if (m_parseFileMissing) {
        QTimer::singleShot(400, this, &SegyWidget_GeometryParser::handleSingleShot);
        checkStatus();
    } else if (loadParseFile()) {
        // Reached only after a successful load. After a failed one, the page that loadParseFile
        // put up stays visible, since checkStatus would replace it.
        checkStatus();
    }
}

QWidget* SegyWidget_GeometryParser::createPickWidget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* imported = panel->addGroupBox(10, "Imported Picks", new QVBoxLayout, 3, 3);
    m_importedPicks = new PickDisplayWidget({}, true);
    m_importedPicks->add("Pick_User", QColor(255, 255, 255), true);
    imported->addWidget(m_importedPicks, 10);
    connect(m_importedPicks, &PickDisplayWidget::changed, this, &SegyWidget_GeometryParser::loadPlot);
    auto* sorvane = panel->addGroupBox(10, "Sorvane Picks", new QVBoxLayout, 3, 3);
    m_sorvanePicks = new PickDisplayWidget({}, true);
    sorvane->addWidget(m_sorvanePicks, 10);
    connect(m_sorvanePicks, &PickDisplayWidget::changed, this, &SegyWidget_GeometryParser::loadPlot);
    m_phaseShift = panel->addCheckBox("Phase Shift", 0, nullptr, nullptr);
    m_usingMetric = panel->addCheckBox("Using Metric", 0, nullptr, nullptr);
    m_staLta = new SliderParameter_Double("STA/LTA", 1.5, 0, 3);
    // The slider's value is not passed on. updatePicks reads it again and rewrites the pick
    // headers, whereas the two pick lists above need only a redraw.
    connect(m_staLta, &SliderParameter_Double::valueChanged, this, [this](QWidget*) { updatePicks(); });
    panel->addWidget(m_staLta, 0);
    m_picksBrowser = new QTextBrowser;
    panel->addWidget(m_picksBrowser, 10);
    m_sendButton = panel->addPushButton("Send shot to Sorvane server", 1, this, SLOT(sendGather()));
    return panel;
}

// Both radio buttons call this. The count field is open for typing only while the trace count
// option is chosen.
void SegyWidget_GeometryParser::parseOptions()
{
    m_traceCountEdit->setEnabled(m_traceCountOption->isChecked());
}

void SegyWidget_GeometryParser::showFileNames()
{
    std::string segyName;
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        segyName = m_segy->m_fileName;
    }
    if (m_segyLabel)
        m_segyLabel->setText(blue(segyName));
    if (m_dictionaryLabel)
        m_dictionaryLabel->setText(blue(m_dictionary->m_fileName));
}

// ---- files and parsing -----------------------------------------------------------------------------

void SegyWidget_GeometryParser::handleSingleShot()
{
    openSegySelectDialog();
    parse();
    saveParseFile();
    openTrendDialog();
}

void SegyWidget_GeometryParser::openSegySelectDialog()
{
    // The dialog works on Segy and dictionary objects of its own, so cancelling leaves this
    // window's files as they were. Only the two file names are carried over on acceptance.
    auto* tool = new SegyWidget(false, false);
    WidgetDialog dialog(nullptr, "Segy dictionary editor", tool, true);
    dialog.exec();
    if (!dialog.m_accepted) {
        checkStatus();
        return;
    }
    std::string segyName;
    {
        std::lock_guard<std::recursive_mutex> lock(tool->m_segy->m_mutex);
        segyName = tool->m_segy->m_fileName;
    }
    // The existing objects are changed in place and not replaced, so other holders of the same
    // pointers follow to the new file.
    m_segy->setFileName(segyName);
    m_dictionary->readCSV(tool->m_dictionary->m_fileName);
    showFileNames();
    reloadMapPlot();
    handleNewSegyFile();
}

void SegyWidget_GeometryParser::handleNewSegyFile()
{
    if (!m_shotTable)
        m_shotTable = Table::instance("Shot");
    // A fresh table under the old name. Table, parser and trend are all reset together, because
    // they describe the previous file and the parser's trace positions would point into the wrong
    // one.
    m_shotTable = Table::instance(m_shotTable->name());
    m_shotParser = std::make_shared<ShotParser>();
    m_trend->clear();
    for (auto* p : {m_map, m_plot}) {
        p->m_painter->clearRenderables_Base();
        p->unzoom();
    }
    m_shotCountLabel->setText("");
    checkStatus();
}

// Scans the file in batches of 100 traces on a worker, then swaps in the new shot table, redraws
// the map and saves. Returns false only when the file or dictionary check fails.
bool SegyWidget_GeometryParser::parse()
{
    m_shotCountLabel->setText("");
    if (!checkSegyFiles())
        return false;
    auto extraction = GeometryExtraction::instance(WG::Shot);
    m_shotParser = std::make_shared<ShotParser>();
    m_map->m_painter->clearRenderables_Base();
    m_plot->m_painter->clearRenderables_Base();
    int64_t n = Tools_Qt::getIntLimits(m_traceCountEdit, 1000, 100, 100000000);
    // The margin carries the loop past the last trace. With 250 traces n is 1250 and the starts
    // run from 0 to 1200; batches that come back empty are skipped.
    if (m_entireFile->isChecked())
        n = m_segy->traceCount() + 1000;
    // QProgressBar takes int, so the range is capped at 2000000000. The value set during the scan
    // uses the same cap, and the two must agree for the bar to end full.
    m_progress->setRange(0, static_cast<int>(std::min<int64_t>(n, 2000000000)));
    auto shots = m_shotParser;
    // The progress goes to the bar through the workers' handover: one item out at a time, which
    // shows the latest count when it runs, so a fast scan does not queue one per gather.
    struct Progress {
        std::atomic<int64_t> latest{0};
        std::atomic<bool> queued{false};
    };
    // Shared ownership and the QPointer let a handed-over item run late: the counters live as long
    // as the item does, and a deleted bar is seen as null.
    auto shown = std::make_shared<Progress>();
    QPointer<QProgressBar> progress(m_progress);
    // The body captures locals by reference and the lines after it use its results, so this relies
    // on run returning only when the body has ended.
    WorkerRun::run(this, [&] {
        // A batch always asks for 100 traces, so a count is in effect rounded up: n = 250 gives
        // starts 0, 100 and 200, and the last batch may reach trace 299.
        for (int64_t start = 0; start < n; start += 100) {
            shown->latest = start;
            // exchange returns the old flag, so only the step that turns it from false to true
            // hands over an item. If 100, 200 and 300 are stored while one item waits, that item
            // shows 300.
            if (!shown->queued.exchange(true))
                WorkerRun::handOver([shown, progress] {
                    // Taken off before the count is read: a count stored after this read finds
                    // nothing queued and hands over an item of its own.
                    shown->queued = false;
                    if (progress)
                        progress->setValue(static_cast<int>(std::min<int64_t>(shown->latest, 2000000000)));
                });
            auto gather = Gather::instance();
            m_segy->sequentialEnsemble(gather, m_dictionary, true, true, start, 100, false);
            if (gather->traceCount() == 0)
                continue;
            shots->addGather(gather);
            extraction->addGather(gather, false);
            // Runs before updateStatistics, so that call gets the gather with its offsets and
            // azimuths already computed.
            Tools_Gather::computeOffsetAndAzimuth(gather, false);
            extraction->updateStatistics(gather);
            if (start % 10000 == 0)
                std::cout << " SegyWidget_GeometryParser::parse() " << start << std::endl;
        }
    });
    // Replaced only after the scan, so the map and labels never show a half-filled table. Row k
    // here and entry k of m_shotParser must mean the same shot, since handleLeftClick passes the
    // selected row on as the parser index. Sorting or removing rows in one alone would load
    // another shot's traces.
    m_shotTable = extraction->m_table;
    m_shotCountLabel->setText(blue(std::to_string(m_shotTable->row_count())));
    reloadMapPlot();
    m_progress->setValue(0);
    std::cout << "SegyWidget_GeometryParser::parse() lines " << m_shotParser->totalLines() << " shots "
              << m_shotTable->row_count() << std::endl;
    checkStatus();
    saveParseFile();
    // Sent last, when table, map and parse file have been brought up to date.
    emit parsersChanged();
    return true;
}

void SegyWidget_GeometryParser::saveParseFile()
{
    // Picks the name of the first null member, or null when all are set. The code below uses these
    // pointers without further tests.
    const char* missing = !m_shotParser ? "m_shotParser"
                          : !m_shotTable ? "m_shotTable"
                          : !m_segy      ? "m_segy"
                          : !m_dictionary ? "m_headerMap"
                          : !m_trend      ? "m_moveoutTrend"
                                          : nullptr;
    if (missing) {
        std::cout << "SegyWidget_GeometryParser::saveParseFile() " << missing << " null" << std::endl;
        return;
    }
    if (m_parseFileName.empty()) {
        std::cout << "SegyWidget_GeometryParser::saveParseFile() no parse file chosen" << std::endl;
        return;
    }
    // The key names below are the ones loadParseFile reads, so a rename must be made in both
    // places.
    auto store = std::make_shared<DataStore>();
    auto index = Buffer::instance(0);
    m_shotParser->serialize(index);
    store->buffer_put("ShotParser", index);
    store->buffer_Table_put("ShotTable", m_shotTable);
    store->buffer_MoveoutTrendData_put("MoveoutTrend", m_trend);
    {
        std::lock_guard<std::recursive_mutex> lock(m_segy->m_mutex);
        // Only the names of the SEG-Y file and the dictionary are stored, not their contents.
        // Loading the parse file later needs both files at these paths.
        store->value_put("SegyFileName", m_segy->m_fileName);
    }
    store->value_put("DictFileName", m_dictionary->m_fileName);
    store->printContents("SegyWidget_GeometryParser::saveParseFile()", false);
    QuandorFileSystem::singleton().dataStore_save(m_parseFileName, store);
}

// Returns false without a message when the file does not exist, and with an error page when it
// cannot be read. Members are replaced only after the read has succeeded, so a failure leaves the
// current table, parser and trend in place.
bool SegyWidget_GeometryParser::loadParseFile()
{
    auto& files = QuandorFileSystem::singleton();
    if (!files.file_exists(m_parseFileName))
        return false;
    bool damaged = false;
    auto store = files.dataStore_readChecked(m_parseFileName, damaged);
    if (!store || damaged) {
        startStatus("#FFCCCC");
        html_header("Not a parse file");
        html_paragraph(Utf8::toQt(m_parseFileName).toHtmlEscaped());
        html_end();
        showStatus(m_statusBrowser);
        return false;
    }
    store->printContents("SegyWidget_GeometryParser::loadParseFile()", false);
    // A store without this entry gives an empty parser and not a null one. Table and trend are
    // treated alike, which keeps saveParseFile from refusing to save afterwards.
    m_shotParser = store->buffer_exists("ShotParser") ? std::make_shared<ShotParser>(store->buffer_get("ShotParser"))
                                                      : std::make_shared<ShotParser>();
    m_shotTable = store->buffer_Table_get("ShotTable");
    if (!m_shotTable)
        m_shotTable = Table::instance("Shot");
    m_trend = store->buffer_MoveoutTrendData_get("MoveoutTrend");
    if (!m_trend)
        m_trend = std::make_shared<MoveoutTrendData>();
    m_segy->setFileName(store->value_get("SegyFileName", ""));
    m_dictionary->readCSV(store->value_get("DictFileName", ""));
    showFileNames();
    m_shotCountLabel->setText(blue(std::to_string(m_shotTable->row_count())));
    reloadMapPlot();
    // Sent when both files, the table and the map have been updated, so receivers find the new
    // state.
    emit filesChanged();
    return true;
}

void SegyWidget_GeometryParser::loadParse()
{
    m_shotCountLabel->setText("");
    const QString name = Tools_Path::instance()->getOpenFileName(this, "Select parsed segy info",
                                                                 QString("Parsed segy info (*.%1)").arg("sorvane"));
    if (name.isEmpty())
        return;
    // The choice is kept and written to the settings before loading is tried, so the same file is
    // tried again at the next start whether or not this load succeeds.
    m_parseFileName = Utf8::toStd(name);
    QSettings().setValue("FileName", name);
    m_parseFileLabel->setText("<font color=red>" + name.toHtmlEscaped() + "</font>");
    if (loadParseFile())
        checkStatus();
}

void SegyWidget_GeometryParser::saveParse()
{
    QString name = Tools_Path::instance()->getSaveFileName(this, "Name of parsed segy info", QString());
    if (name.isEmpty())
        return;
    // The suffix has to match the filter in loadParse, or the saved file would not be listed
    // there.
    name = Tools_Qt::confirmSuffix(name, "sorvane");
    m_parseFileName = Utf8::toStd(name);
    QSettings().setValue("FileName", name);
    m_parseFileLabel->setText("<font color=red>" + name.toHtmlEscaped() + "</font>");
    saveParseFile();
}

// ---- map, gathers and display ------------------------------------------------------------------------

void SegyWidget_GeometryParser::reloadMapPlot()
{
    m_map->m_painter->clearRenderables_Base();
    // The click handler is removed here and added again at the end, so repeated reloads leave it
    // attached once.
    m_map->clearUIH();
    if (m_shotTable) {
        // Easting, Northing and Elevation are the renderable's own columns.
        auto shots = PR_Table::geom(m_shotTable);
        shots->m_colorByColumn = true;
        m_map->addRenderable_Base(shots, 0);
    }
    m_map->setScaleMethod(0);
    m_map->unzoom();
    m_map->addUIH(m_mapClick);
}

// Builds the gather of shot k from its arguments alone, in three steps: make one empty trace per
// stored file position, let the Segy object fill them, then resample and normalise.
std::shared_ptr<Gather> SegyWidget_GeometryParser::shotGather(Segy& segy, const std::shared_ptr<SegyDictionary>& map,
                                                              ShotParser* shots, size_t k)
{
    auto gather = Gather::instance();
    const int32_t slot = gather->m_dictionary->index(WG::Trace, WG::IndexInFile, DataType::Int64);
    // A null parser or an index outside either vector gives an empty gather, never a null pointer,
    // so callers can use the result without a test.
    if (!shots || k >= shots->ShotLineID.size() || k >= shots->ShotLineLookupMap.size())
        return gather;
    // If ShotLineID[k] holds 10 and 12, and the lookup has 10 with positions 400 and 401 and 12
    // with 900, the gather gets three traces at 400, 401 and 900. A line missing from the lookup
    // adds none.
    for (int64_t line : shots->ShotLineID[k]) {
        auto it = shots->ShotLineLookupMap[k].find(line);
        if (it == shots->ShotLineLookupMap[k].end())
            continue;
        for (int64_t position : it->second)
            gather->appendTrace()->putHeader_Int64(slot, position);
    }
    // The positions must be in the trace headers by now, because the gather is the only thing
    // passed here that says which traces to read.
    segy.populateEnsemble(gather, map);
    Tools_Gather::resample(gather, 4.0f);
    for (int t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        // Done after the resampling, so it applies to the samples that will be shown. Each trace
        // is normalised by itself, and one without samples is passed over.
        if (trace->m_samples)
            trace->m_samples->zeromean_normalize();
    }
    return gather;
}

std::shared_ptr<Gather> SegyWidget_GeometryParser::loadGather(size_t shotIndex)
{
    return shotGather(*m_segy, m_dictionary, m_shotParser.get(), shotIndex);
}

void SegyWidget_GeometryParser::handleLeftClick(UIH*)
{
    // Dropped first, so a click that finds no shot leaves no raw gather behind. processGather
    // takes a null one as the sign to clear the plot.
    m_rawGather.reset();
    if (!m_shotTable || m_shotTable->row_count() == 0 || !m_shotTable->column_exists("Easting") ||
        !m_shotTable->column_exists("Northing"))
        return;
    m_shotTable->selectNearest(m_mapClick->m_WorldX, m_mapClick->m_WorldY);
    // Must be tested before the cast below, where a negative row would turn into a huge unsigned
    // index.
    if (m_shotTable->m_selectedRow < 0)
        return;
    m_rawGather = loadGather(static_cast<size_t>(m_shotTable->m_selectedRow));
    m_rawGather->sort_int64(WG::Station, WG::LineNumber, WG::Station, WG::PointNumber, true);
    processGather();
    m_plot->unzoom();
}

void SegyWidget_GeometryParser::processGather()
{
    if (!m_rawGather) {
        clear();
        return;
    }
    // Computed on the raw gather before it is cloned, so the stream steps receive the values with
    // the copy.
    Tools_Gather::computeOffsetAndAzimuth(m_rawGather, false);
    // The stream gets a clone, so each change of the stream starts again from the raw gather.
    // Without the clone, a step that alters samples would be applied on top of its earlier result.
    m_gather = m_streamEditor->m_sequence->processGather(m_rawGather->clone());
    // Set before loadPlot, which passes the display widget on to prepare the wiggles.
    m_displayWidget->setGather(m_gather);
    loadPlot();
}

void SegyWidget_GeometryParser::loadPlot()
{
    // The stream may have changed the trace order, so the sort by station line and point is
    // repeated before drawing.
    if (m_gather)
        m_gather->sort_int64(WG::Station, WG::LineNumber, WG::Station, WG::PointNumber, true);
    auto wiggles = SegyGatherPlot::prepare(m_plot, m_plotHeader, m_textHeaders, m_gather, m_displayWidget);
    if (!wiggles)
        return;
    auto shown = m_streamEditor->m_sharedData ? m_streamEditor->m_sharedData->pickColumns()
                                              : std::map<std::string, bool>();
    // Both pick lists put their settings on the wiggles before these are added to the plot.
    // Without shared stream data the column map is empty.
    m_importedPicks->setOptions(wiggles, true, shown);
    m_sorvanePicks->setOptions(wiggles, false, shown);
    m_plot->addRenderable_Base(wiggles, 0);
    m_plot->m_painter->update();
}

// Resets the scale method and the zoom after the redraw. loadPlot asks for neither itself, so a
// pick or threshold change does not request a new view.
void SegyWidget_GeometryParser::handleDisplay()
{
    loadPlot();
    m_plot->setScaleMethod(2);
    m_plot->unzoom();
}

// Drops the raw gather as well as the processed one, so a later stream change has nothing to
// process until another shot is clicked. The pick sets stay.
void SegyWidget_GeometryParser::clear()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    m_plot->unzoom();
    m_gather.reset();
    m_rawGather.reset();
}

void SegyWidget_GeometryParser::openTrendDialog()
{
    if (!checkSegyFiles() || !checkParse())
        return;
    // The dialog receives the shared trend object itself. The accepted flag is not looked at, so
    // the parse file is saved however the dialog is closed.
    auto* window = new ParserTrendWidget(m_trend, m_segy, m_dictionary, m_shotParser, m_shotTable);
    WidgetDialog dialog(nullptr, "Define moveout trend", window, false);
    dialog.exec();
    saveParseFile();
    checkStatus();
}

// ---- picks ---------------------------------------------------------------------------------------------

void SegyWidget_GeometryParser::addModels(std::vector<std::string> models)
{
    static const QColor colours[5] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0),
                                      QColor(255, 0, 255)};
    m_sorvanePicks->clear();
    m_pickSets.clear();
    models.push_back(kAverage);
    for (size_t i = 0; i < models.size(); ++i) {
        // The lookup alone creates the empty set. picksFinished counts these entries as models,
        // including those that received no picks.
        m_pickSets[models[i]];
        m_sorvanePicks->add(models[i], colours[i % 5], true);
    }
    // Read after the entries exist, so that stored options have something to apply to. sendGather
    // is where they are written.
    m_sorvanePicks->readOptionsFromStore(QuandorAppData::singleton().defaults_get());
}

void SegyWidget_GeometryParser::sendGather()
{
    // Stays disabled until picksFinished enables it again.
    m_sendButton->setEnabled(false);
    auto store = QuandorAppData::singleton().defaults_get();
    m_importedPicks->saveOptionsToStore(store);
    m_sorvanePicks->saveOptionsToStore(store);
}

void SegyWidget_GeometryParser::recievePicks(numpy::npz_t npz)
{
    if (!m_gather)
        return;
    // All four arrays must be present before they are looked up below. If one is missing, the
    // whole message is dropped and the error page shows code -99.
    for (const char* key : {"model", "counters", "predictions", "staltas"})
        if (npz.find(key) == npz.end()) {
            std::cout << "error in SegyWidget_GeometryParser::recievePicks!" << std::endl;
            badServerConnection(-99);
            return;
        }
    const auto& model = npz["model"];
    // The name is built from pointer and byte count, so the array needs no terminating zero.
    const std::string name(model.data<char>(), model.num_bytes());
    const auto& counters = npz["counters"];
    const auto& predictions = npz["predictions"];
    const auto& staltas = npz["staltas"];
    // Element counts come from byte sizes, so they hold only for 64-bit integer counters and
    // 32-bit float predictions and ratios.
    const size_t nc = counters.num_bytes() / sizeof(int64_t);
    const size_t np = predictions.num_bytes() / sizeof(float);
    const size_t ns = staltas.num_bytes() / sizeof(float);
    if (np != nc)
        std::cout << "error in SegyWidget_GeometryParser::recievePicks!" << std::endl;
    auto& set = m_pickSets[name];
    // Runs to the shortest array, so no index passes an end: with 120 counters, 118 predictions
    // and 120 ratios, 118 picks are stored. A counter already in the set is overwritten.
    for (size_t i = 0; i < std::min({nc, np, ns}); ++i)
        set[counters.data<int64_t>()[i]] = {predictions.data<float>()[i] * 4.0f, staltas.data<float>()[i]};
    updatePicks();
}

// Rewrites the pick columns of the processed gather from m_pickSets. The sets keep value and ratio
// whatever the threshold, so lowering the slider brings back picks that a higher setting hid.
void SegyWidget_GeometryParser::updatePicks()
{
    if (!m_gather)
        return;
    const double threshold = m_staLta->value();
    GatherDictionary& names = *m_gather->m_dictionary;
    // Without the file position header no trace can be matched to a pick, so nothing is written or
    // redrawn.
    const int32_t keySlot = names.index_if_exists(WG::Trace, WG::IndexInFile);
    if (keySlot < 0)
        return;
    for (const auto& [name, set] : m_pickSets) {
        const int32_t slot = names.index(WG::Trace, name, DataType::Float64);
        for (int t = 0; t < m_gather->traceCount(); ++t) {
            auto trace = m_gather->getTrace(t, false);
            auto it = set.find(trace->getHeader_Int64(keySlot));
            // A trace with no entry in this set keeps whatever its header already holds.
            if (it == set.end())
                continue;
            // The ratio must be strictly above the threshold: at 1.5, a ratio of 1.6 writes the
            // pick, while exactly 1.5 writes -9999.
            trace->putHeader_Double(slot, it->second.second > threshold ? it->second.first : -9999.0);
        }
    }
    loadPlot();
}

void SegyWidget_GeometryParser::picksFinished()
{
    m_sendButton->setEnabled(true);
    // The average has an entry of its own and must not count as a model: three entries with the
    // average among them give 2. Subtracting only when it is present keeps the unsigned result
    // from wrapping at zero.
    const size_t models = m_pickSets.size() - (m_pickSets.count(kAverage) ? 1 : 0);
    // Without a model set there is nothing to average.
    if (m_gather && models > 0) {
        GatherDictionary& names = *m_gather->m_dictionary;
        const int32_t keySlot = names.index_if_exists(WG::Trace, WG::IndexInFile);
        const int32_t slot = names.index(WG::Trace, kAverage, DataType::Float64);
        // Creates the average set, if needed, before the loops, so the inner loop does not insert
        // into the map it is walking.
        auto& average = m_pickSets[kAverage];
        for (int t = 0; keySlot >= 0 && t < m_gather->traceCount(); ++t) {
            auto trace = m_gather->getTrace(t, false);
            const int64_t key = trace->getHeader_Int64(keySlot);
            double sum = 0;
            for (const auto& [name, set] : m_pickSets) {
                if (name == kAverage)
                    continue;
                auto it = set.find(key);
                if (it != set.end())
                    sum += it->second.first;
            }
            // With two models at 400 and 420 the trace gets 410. The mean goes both to the average
            // set and straight to the trace header, without a threshold test.
            const double mean = sum / static_cast<double>(models);
            average[key].first = static_cast<float>(mean);
            trace->putHeader_Double(slot, mean);
        }
    }
    loadPlot();
}

} // namespace Velmora
