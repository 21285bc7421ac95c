// The batch runs of the first-break picking window (the window's stream over every gather of the
// merge, locally or prepared for a cluster under MPI) and its Sorvane panel, laid out only.

#include "Refraction/RefractionSeismicWidget.h"

#include "Gather/Tools_Gather.h"
#include "Graphics/GatherGroupingWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/LocalTime.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

// Packs the window's processing stream, its grouping choices and the merge's identity into a
// DataStore and hands that store to a batch run, either on this machine or prepared for a cluster
// under MPI. Both launch slots follow the same path: a modal dialog yields two texts, batchStore
// turns them and the current state of the panels into the store, and the run receives it. Nothing
// is built or started when the dialog is cancelled. The rest lays out the tabs of the Sorvane
// panel and forwards two small slots to the stream editor and the gather tools.
std::function<std::time_t()> RefractionSeismicWidget::s_clockHook;
std::function<void(std::shared_ptr<DataStore>, const std::string&)> RefractionSeismicWidget::s_prepSlurmHook;

// Takes a snapshot: the stream and the grouping fields are read from the widgets at the moment of
// the call, so the merge, the stream editor and the grouping panel must exist by then. The caller
// picks the kind of run through className and may add further keys to the returned store, as the
// MPI launch does.
std::shared_ptr<DataStore> RefractionSeismicWidget::batchStore(const QString& threadCount, const QString& decimation,
                                                               const std::string& className)
{
    auto stream = Buffer::instance(1000);
    m_streamEditor->m_sequence->serialize_STL(stream);
    auto store = DataStore::instance();
    store->buffer_put("Stream", stream);
    // Thread count and decimation travel as the text typed in the dialog, so whatever reads these
    // two keys has to parse them.
    store->value_put("ThreadCount", Utf8::toStd(threadCount));
    store->value_put("leDec", Utf8::toStd(decimation));
    store->value_put("Merge_Name", m_merge->name());
    store->value_put("QuandorPath", m_merge->projectPath());
    store->value_put("ClassName", className);
    store->value_putInt32("GatherGrouping_Count", Tools_Qt::getIntLimits(m_groupWidget->m_count, 100, 5, 10000));
    // The method is stored as its position in the combo box, while table and column go by their
    // text. Reordering the method entries therefore changes what a stored number means; reordering
    // tables or columns does not.
    store->value_putInt32("GatherGrouping_Method", m_groupWidget->m_method->currentIndex());
    store->value_put("GatherGrouping_Table", Utf8::toStd(m_groupWidget->m_header->m_table->currentText()));
    store->value_put("GatherGrouping_Column", Utf8::toStd(m_groupWidget->m_header->m_column->currentText()));
    return store;
}

// Blocks until the dialog closes. The two output texts are written only on acceptance; after a
// cancel they keep what the caller had in them, and the false result tells the caller to stop.
bool RefractionSeismicWidget::batchDialog(const QString& threadLabel, const QString& threadDefault, QString& threads,
                                          QString& decimation)
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* threadEdit = grid->addLabelLineEdit(threadLabel, threadDefault, 0, nullptr, nullptr);
    QLineEdit* decimationEdit = grid->addLabelLineEdit("Decimation", "1", 1, nullptr, nullptr);
    // The job runs the stream on every N-th gather of the merge's order.
    decimationEdit->setObjectName("leDec");
    decimationEdit->setToolTip("Process every N-th gather (1: every gather)");
    WidgetDialog dialog(nullptr, "Run batch job", content, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return false;
    // The texts are copied out while the dialog is still in scope, before its destructor runs at
    // the end of this function.
    threads = threadEdit->text();
    decimation = decimationEdit->text();
    return true;
}

void RefractionSeismicWidget::launchBatch()
{
    QString threads, decimation;
    if (!batchDialog("Thread count", "8", threads, decimation))
        return;
    Tools_Qt::execute_SingleCPU(batchStore(threads, decimation, "ExecuteFlow_Shot"));
}

// Differs from the local launch in the class name, the extra ProcessMPI key and the job name. The
// key is added here because batchStore leaves it out for both runs.
void RefractionSeismicWidget::launchBatch_MPI()
{
    QString threads, decimation;
    if (!batchDialog("Thread count per worker node", "4", threads, decimation))
        return;
    auto store = batchStore(threads, decimation, "ExecuteFlow");
    store->value_put("ProcessMPI", "ProcessMPI_Flow");
    const std::time_t now = s_clockHook ? s_clockHook() : std::time(nullptr);
    // The time goes down to the second and keeps names of successive jobs apart: for a merge
    // called Alpha at five past two in the afternoon and nine seconds, the name starts with
    // Alpha_Flow_ and ends with 14_05_09.
    const std::string jobName = m_merge->name() + "_Flow_" + localTimeText(now, "%B_%d_%Y_%H_%M_%S");
    // A set hook takes the place of the cluster preparation altogether, so the finished store and
    // job name can be examined without preparing a job.
    if (s_prepSlurmHook)
        s_prepSlurmHook(store, jobName);
    else
        Tools_Qt::prep_SLURM(store, jobName);
}

// Touches no field of the Sorvane panel; its whole effect is that of the stream editor's own
// change handler.
void RefractionSeismicWidget::sorvane_defaults_pickers()
{
    m_streamEditor->handleChanged();
}

// Works on the displayed gather, which is the one after the stream, not on the input or the
// grouped one.
void RefractionSeismicWidget::testCompressionCode()
{
    Tools_Gather::testCompressionCode(m_gather);
}

// Fills the m_import, m_moveout and m_standard pointers, which stay null until this has run. The
// panel is returned without a parent, so the caller has to place it in the window.
QWidget* RefractionSeismicWidget::createSorvaneWidget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
    panel->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("Sorvane connection options");
    auto* tabs = new QTabWidget;
    panel->addWidget(tabs, 10);

    // Sets the caller's pointer through the reference, so a page's box may be used only after this
    // call. Tabs appear in the order of the calls.
    auto page = [tabs](const QString& title, BoxLayoutWidget*& box) {
        box = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
        tabs->addTab(box, title);
    };

    BoxLayoutWidget* import = nullptr;
    page("Pick import", import);
    GridLayoutWidget* g = import->addGridLayoutWidget(0, 3, 3);
    m_importShiftID = g->addLabelLineEdit("Shift ID", "0", 0, nullptr, nullptr);
    m_importSave = g->addCheckBox("Save imported", 1, 0, nullptr, nullptr);
    m_importUserToBack1 = g->addCheckBox("User->Back1", 1, 1, nullptr, nullptr);
    m_importMoveoutHack = g->addCheckBox("Moveout pick hack", 2, 1, nullptr, nullptr);
    m_importFile = g->addLabelComboStringList("File", 3, nullptr, nullptr);
    // SLOT turns the name into a string that Qt looks up at run time: renaming one of these slots
    // still compiles but leaves its button unconnected.
    g->addPushButton("Reload picks", 4, 1, this, SLOT(reloadPickCombo()));
    import->addStretch(10);

    BoxLayoutWidget* moveout = nullptr;
    page("Export/moveout", moveout);
    // The same variable now points to the next page's grid, so row numbers start again at 0; the
    // fields of the earlier page stay reachable through their members only.
    g = moveout->addGridLayoutWidget(0, 3, 3);
    m_moveoutOutputPath = new FileSelectorWidget_Grid(g, 0, "Output path", false);
    m_moveoutShotSkip = g->addLabelLineEdit("Shot skip", "1", 1, nullptr, nullptr);
    m_moveoutMinTime = g->addLabelLineEdit("Minimum time", "-300", 2, nullptr, nullptr);
    m_moveoutSampleCount = g->addLabelLineEdit("Sample count", "200", 3, nullptr, nullptr);
    m_moveoutMaxOffset = g->addLabelLineEdit("Maximum offset", "5000", 4, nullptr, nullptr);
    m_moveoutFirstShotRow = g->addLabelLineEdit("First shot row", "0", 5, nullptr, nullptr);
    m_moveoutAzimuthal = g->addCheckBox("Azimuthal moveout trend", 6, 1, nullptr, nullptr);
    g->addPushButton("Export numpy format", 7, 1, this, SLOT(exportBinaryGather_moveout()));
    m_moveoutFile = new FileSelectorWidget_Grid(g, 8, "HDF5 output file", true);
    m_moveoutFile->m_open = false;
    moveout->addStretch(10);

    BoxLayoutWidget* standard = nullptr;
    page("Export/standard", standard);
    standard->addPushButton("Export gather bits for every Nth shot (by line)", 0, this, SLOT(exportBinaryGather_all()));
    standard->addPushButton("Export gather bits for every Nth shot (complete shot)", 0, this,
                            SLOT(exportBinaryGather_shot()));
    g = standard->addGridLayoutWidget(0, 3, 3);
    m_standardShotSkip = g->addLabelLineEdit("Shot skip", "1", 0, nullptr, nullptr);
    m_standardSampleSkip = g->addLabelLineEdit("Sample skip (1, 2, 3...)", "1", 1, nullptr, nullptr);
    m_standardApplyStream = g->addCheckBox("Apply processing sequence", 2, 1, nullptr, nullptr);
    m_standardOutputPath = new FileSelectorWidget_Grid(g, 3, "Output path", false);
    standard->addStretch(10);

    // Comes last, when all three pages hold their fields; widgets added to the panel later are not
    // covered by this call.
    Tools_Qt::fontResize(panel, -1, true);
    return panel;
}

} // namespace Velmora
