/*
 * Builds the pages of a tabbed merge summary; most create_ methods keep the widgets that a reload
 * method later fills. The constructor therefore makes all pages first and loads the lists
 * afterwards. The lists are read again only on a button press or a selection, so they do not
 * follow the merge by themselves. The pick event goes round through the merge description: the
 * combo writes and saves it, a merge signal announces it, and the handler reads it back.
 */
#include "Refraction/MergeInformationWidget.h"

#include "Gather/Picker.h"
#include "Graphics/PR_TomoExample.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

QString text(const std::string& s)
{
    return Utf8::toQt(s);
}

// Appends only, so callers clear the list first to avoid showing the old lines above the new ones.
void addLines(QListWidget* list, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        list->addItem(text(line));
}

} // namespace

MergeInformationWidget::MergeInformationWidget(std::shared_ptr<Program_Merge> merge)
    : BoxLayoutWidget(new QVBoxLayout, 5, 5), m_merge(std::move(merge))
{
    m_hdf5Visited = false;
    m_pages = new QTabWidget;
    m_pages->addTab(create_main(), "Description");
    // When present, this page takes index 1, the index that handle_tab_changed tests, so its place
    // in the order matters.
    if (m_merge->m_datasetMethod == "DatasetMethod_HDF5")
        m_pages->addTab(create_hdf5(), "HDF5");
    m_pages->addTab(create_pick_history(), "Batch pick history");
    m_pages->addTab(create_flows(), "All batch processing history");
    m_pages->addTab(create_tomo_model(), "Tomography model comparison");
    addWidget(m_pages, 10);
    // Connected after the pages are added, since a tab widget already reports a current tab when
    // it gets its first page.
    connect(m_pages, &QTabWidget::currentChanged, this, &MergeInformationWidget::handle_tab_changed);
    history_reload();
    pick_history_reload();
    flow_reload_list();
    // Connected once m_pickEvent exists, because the handler writes to that combo.
    connect(m_merge.get(), &Program_Merge::signal_pick_event, this, &MergeInformationWidget::handle_pick_event);
}

MergeInformationWidget::~MergeInformationWidget() = default;

// ---- "Description" ------------------------------------------------------------------------------

QWidget* MergeInformationWidget::create_main()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    left->addWidget(create_description(), 0);
    left->addSpacing(30);
    left->addWidget(create_options(), 0);
    left->addSpacing(30);
    BoxLayoutWidget* row = left->addHorizontalBoxLayoutWidget(0, 0, 0);
    row->addPushButton("Reload history", 0, this, SLOT(history_reload()));
    row->addStretch(10);
    m_historyList = new QListWidget;
    left->addWidget(m_historyList, 10);
    // The splitter takes ownership of the widgets added to it, which is why they are created
    // without a parent.
    splitter->addWidget(left);
    m_map = new RefractionMapWidget(m_merge, false);
    splitter->addWidget(m_map);
    return splitter;
}

QWidget* MergeInformationWidget::create_description()
{
    auto* box = new GridLayoutGroupBox("Description", 3, 3);
    DataStore& d = *m_merge->m_description;
    // A missing key gives an empty label. Values are escaped because these labels can show markup,
    // as the red "No" below does; a "<" in a stored value thus appears as typed.
    auto value = [&d](const char* key) {
        return d.value_exists(key) ? text(d.value_get(key, "")).toHtmlEscaped() : QString();
    };
    m_dateLabel = box->addLabelColorLabel("Date", "", 0);
    m_tracesLabel = box->addLabelColorLabel("Traces", "", 1);
    m_shotsLabel = box->addLabelColorLabel("Shots", "", 2);
    m_stationsLabel = box->addLabelColorLabel("Stations", "", 3);
    m_seismicLabel = box->addLabelColorLabel("Has seismic", "", 4);
    m_dateLabel->setTextBlue(value("Time"));
    m_tracesLabel->setTextBlue(value("TraceCount"));
    m_shotsLabel->setTextBlue(value("ShotCount"));
    m_stationsLabel->setTextBlue(value("StationCount"));
    // A merge of pick datasets only carries no trace samples.
    const bool seismic = m_merge->m_connected && m_merge->m_datasetMethod == "DatasetMethod_Seismic";
    // Both conditions count: a merge of seismic datasets that is not connected also shows "No".
    if (seismic)
        m_seismicLabel->setTextBlue("Yes");
    else
        m_seismicLabel->setText(QString("<font color=red>") + "No" + "</font>");
    return box;
}

QWidget* MergeInformationWidget::create_options()
{
    auto* box = new GridLayoutGroupBox("Project level options", 3, 3);
    box->addLabel("Press \"Enter\" to save options", 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // Shown with six significant digits, so 5000 appears as "5000" and 1480.2567 as "1480.26". The
    // default of 5000 is used when the description has no velocity.
    const double water = m_merge->m_description->value_getDouble("WaterVelocity", 5000);
    m_waterVelocity = box->addLabelLineEdit("Water velocity", QString::number(water, 'g', 6), 1, this,
                                            SLOT(handle_options()));
    std::vector<std::string> events = Picker::getPickEventStringList();
    m_pickEvent = box->addLabelComboStringList("Pick event", 2, events, this, SLOT(handle_event_combo()));
    m_pickEvent->tryToSelect(text(m_merge->m_description->value_get("PickEvent", "Peak")));
    return box;
}

// Saves both settings together but sends no signal; a new pick event is announced by
// handle_event_combo.
void MergeInformationWidget::handle_options()
{
    m_merge->m_description->value_putDouble("WaterVelocity", Tools_Qt::getDoubleLimits(m_waterVelocity, 5000, 1000, 10000));
    m_merge->m_description->value_put("PickEvent", Utf8::toStd(m_pickEvent->currentText()));
    m_merge->dataStore_Save();
}

void MergeInformationWidget::handle_event_combo()
{
    if (!m_merge)
        return;
    // Written before the signal is sent, because handle_pick_event takes the event from the
    // description and would otherwise select the old one again.
    m_merge->m_description->value_put("PickEvent", Utf8::toStd(m_pickEvent->currentText()));
    m_merge->dataStore_Save();
    // Every window of the process that follows the pick event updates, this tab included.
    emit m_merge->signal_pick_event();
}

// The signal carries no value, so the event is read from the description. After a change made in
// this tab's own combo, it finds that same event already selected.
void MergeInformationWidget::handle_pick_event()
{
    if (!m_merge)
        return;
    m_pickEvent->tryToSelect(text(m_merge->m_description->value_get("PickEvent", "Peak")));
}

void MergeInformationWidget::history_reload()
{
    m_historyList->clear();
    addLines(m_historyList, m_merge->history_read());
}

// ---- "HDF5" -------------------------------------------------------------------------------------

QWidget* MergeInformationWidget::create_hdf5()
{
    return new BoxLayoutWidget(new QVBoxLayout, 3, 3);
}

void MergeInformationWidget::handle_tab_changed(int index)
{
    // The flag makes the page's handler run on the first visit only, not each time the tab is
    // opened again.
    if (index == 1 && !m_hdf5Visited) {
        m_hdf5Visited = true;
        handle_hdf5_combo();
    }
}

// The page has nothing to show in this system yet.
void MergeInformationWidget::handle_hdf5_combo() {}

// ---- "Batch pick history" -----------------------------------------------------------------------

QWidget* MergeInformationWidget::create_pick_history()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = left->addHorizontalBoxLayoutWidget(0, 0, 0);
    row->addPushButton("Reload history", 0, this, SLOT(pick_history_reload()));
    row->addStretch(10);
    m_pickHistoryView = new SimpleTableWidget;
    connect(m_pickHistoryView, &SimpleTableWidget::cellClicked, this, &MergeInformationWidget::pick_history_reload_flow);
    left->addWidget(m_pickHistoryView, 10);
    splitter->addWidget(left);
    m_pickFlowLines = new QListWidget;
    splitter->addWidget(m_pickFlowLines);
    return splitter;
}

void MergeInformationWidget::pick_history_reload()
{
    // The view and the click handler share this one copy, so a clicked row number still means the
    // row on screen if the merge's history has grown since. The reload button takes a new copy.
    m_pickHistory = m_merge->pickModHistory()->clone();
    m_pickHistoryView->setTable(m_pickHistory, true, true);
}

// Shows the flow log named in the clicked row's "File" column. The old lines go first, so a click
// that leads to no readable log leaves the list empty instead of showing another row's flow.
void MergeInformationWidget::pick_history_reload_flow(int row, int col)
{
    std::cout << "MergeInformationWidget::pick_history_reload_flow " << " row " << row << " col " << col << std::endl;
    m_pickFlowLines->clear();
    // Rejects clicks outside the copied table: with three rows, row 2 is the last one accepted.
    if (row < 0 || !m_pickHistory || m_pickHistory->row_count() <= uint64_t(row))
        return;
    // A table without a text column "File" gives a negative index, which becomes an empty name
    // instead of being used to read a cell.
    const int64_t column = m_pickHistory->column_index("File", DataType::Text);
    const std::string file = column < 0 ? std::string() : m_pickHistory->getString(size_t(row), size_t(column));
    const std::string path = m_merge->path_sub("Flows") + "/" + file;
    std::cout << "MergeInformationWidget::pick_history_reload_flow " << " filename " << path << std::endl;
    // A log is a file of "Flows" itself: a recorded name that leads elsewhere is not read.
    if (!QuandorFileSystem::name_valid(file))
        return;
    std::vector<std::string> lines;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(path) && fs.ascii_read(path, lines, true))
        addLines(m_pickFlowLines, lines);
}

// ---- "All batch processing history" -------------------------------------------------------------

QWidget* MergeInformationWidget::create_flows()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* leftRow = left->addHorizontalBoxLayoutWidget(0, 0, 0);
    leftRow->addPushButton("Reload list of flows", 0, this, SLOT(flow_reload_list()));
    leftRow->addStretch(10);
    m_flowList = new QListWidget;
    connect(m_flowList, &QListWidget::currentRowChanged, this, &MergeInformationWidget::flow_list_clicked);
    left->addWidget(m_flowList, 10);
    splitter->addWidget(left);
    auto* right = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* rightRow = right->addHorizontalBoxLayoutWidget(0, 0, 0);
    rightRow->addPushButton("Reload selected flow", 0, this, SLOT(flow_reload()));
    rightRow->addStretch(10);
    m_flowLines = new QListWidget;
    right->addWidget(m_flowLines, 10);
    splitter->addWidget(right);
    return splitter;
}

void MergeInformationWidget::flow_reload_list()
{
    m_flowList->clear();
    // Only names ending in "txt" are listed: "run.txt" is, "run.txt.bak" is not. The length test
    // comes first because size() - 3 would wrap round for a shorter name, and compare would then
    // throw.
    for (const std::string& name : QuandorFileSystem::singleton().files_standard(m_merge->path_sub("Flows"), "txt"))
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, "txt") == 0)
            m_flowList->addItem(text(name));
}

// The row passed in is not needed: flow_reload asks the list for its current row, so a selection
// and the reload button take the same path.
void MergeInformationWidget::flow_list_clicked(int)
{
    flow_reload();
}

void MergeInformationWidget::flow_reload()
{
    m_flowLines->clear();
    const int row = m_flowList->currentRow();
    // With nothing selected the current row is -1, for example after the list was emptied; the
    // lines then stay cleared.
    if (m_flowList->count() == 0 || row < 0 || row >= m_flowList->count() || !m_flowList->currentItem())
        return;
    // The item's text is used as the file name, so flow_reload_list must add bare names with no
    // decoration.
    const std::string path = m_merge->path_sub("Flows") + "/" + Utf8::toStd(m_flowList->currentItem()->text());
    std::vector<std::string> lines;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(path) && fs.ascii_read(path, lines, true))
        addLines(m_flowLines, lines);
}

// ---- "Tomography model comparison" --------------------------------------------------------------

QWidget* MergeInformationWidget::create_tomo_model()
{
    auto* plot = new Painter_CompositeWidget(nullptr, false, false, 10000);
    plot->m_showAxes = false;
    plot->placeWidgets();
    // Its own scales: it neither follows nor reports the cursor and zoom of the map plots.
    plot->setLinkMode(1);
    plot->setScaleMethod(1);
    // The drawing is a shared instance that is given nothing from the merge, so this page needs no
    // reload method.
    plot->addRenderable_Base(PR_TomoExample::instance(), 1000);
    plot->unzoom();
    return plot;
}

} // namespace Velmora
