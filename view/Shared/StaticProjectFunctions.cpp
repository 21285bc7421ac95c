/*
 * Carries out a merge's pick and trace actions: import, export, kill, unkill and copy. Apart from
 * the column export, an action that starts work shows a modal form, writes the answers into a
 * DataStore together with a job class name, and passes it to execute_SingleCPU. pickFile also
 * opens a notice, which stays until the user closes it or batchNotice_closeFor is called for that
 * merge and job class. picks_selectcol_export starts no job: it holds the trace tables and writes
 * its file itself, gather by gather.
 */
#include "Shared/StaticProjectFunctions.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <string>
#include <vector>

namespace Velmora {

namespace {

// A new description naming the merge.
std::shared_ptr<DataStore> description(Program_Merge& merge)
{
    // The class name is still absent here; each caller adds it once the answers are in.
    auto job = DataStore::instance();
    job->value_put(WG::Merge_Name, merge.name());
    job->value_put(WG::QuandorPath, merge.projectPath());
    return job;
}

// A version list filled with the merge's pick versions, the named one chosen when present.
ComboStringList* versionList(GridLayoutWidget* form, const QString& label, int row, std::vector<std::string>& versions,
                             const QString& chosen)
{
    ComboStringList* combo = form->addLabelComboStringList(label, row, versions, nullptr, nullptr);
    combo->tryToSelect(chosen);
    return combo;
}

// The polygon rows work only on a merge that holds a temporary selection polygon (three or more
// vertices).
struct TraceTableForm {
    // The two helpers lay their rows into this form and read them back in prepare, so this struct
    // has to stay alive until the dialog has closed and the answers are taken.
    GridLayoutWidget* form = nullptr;
    std::unique_ptr<OffsetRangeWidget_Grid> offsets;
    std::unique_ptr<PolygonActionWidget_Grid> polygons;

    void addRows(Program_Merge& merge, int row)
    {
        // The offset rows come first, and their m_nextRow tells where the polygon rows begin, so
        // the caller gives only the starting row.
        offsets = std::make_unique<OffsetRangeWidget_Grid>(form, row);
        polygons = std::make_unique<PolygonActionWidget_Grid>(form, offsets->m_nextRow);
        polygons->setEnable(merge.polygon_temp_valid());
    }

    // The polygon keys, the polygon, the offset keys, then the action's child.
    std::shared_ptr<DataStore> prepare(Program_Merge& merge, const std::string& action, std::shared_ptr<DataStore> job)
    {
        polygons->prepTree(job);
        // The merge always answers a polygon; one of fewer than three vertices selects nothing.
        if (merge.polygon_temp_valid())
            job->buffer_Polygon_put(WG::Polygon, merge.polygon_temp_get());
        offsets->prepTree(job);
        // Returned so that the caller can add keys that belong to this action alone, such as the
        // version to kill; keys shared by the whole job go on the job itself.
        return job->tree_get(action);
    }
};

std::vector<std::string> selectedTexts(QListWidget* list)
{
    // Nothing selected gives an empty list, which adds no columns to the export. The order of
    // these texts becomes the order of the columns.
    std::vector<std::string> texts;
    for (QListWidgetItem* item : list->selectedItems())
        texts.push_back(Utf8::toStd(item->text()));
    return texts;
}

QListWidget* multiList(BoxLayoutWidget* box, const QString& label, const std::vector<std::string>& items)
{
    box->addLabel(label, 0, Qt::AlignCenter);
    auto* list = new QListWidget();
    // Each click switches one entry on or off, with no modifier key needed.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->addItems(Utf8::toQt(items));
    box->addWidget(list, 10);
    return list;
}

// The batch notices still open, with their merges' names and their texts.
struct OpenNotice {
    // The merge is remembered by name, so an open notice does not keep the merge itself alive.
    std::string merge;
    std::string text;
    // Becomes null by itself when the box is deleted, which is how a notice closed by the user is
    // recognised.
    QPointer<QMessageBox> box;
};
std::vector<OpenNotice>& openNotices()
{
    // One list for the whole program, without a lock: use it only from the interface thread, where
    // the boxes live.
    static std::vector<OpenNotice> notices;
    return notices;
}

// The notice that a finished job of each class answers. The trend window's kill runs as a trace
// table edit: the result of any such edit of the merge closes its notice.
struct JobNotice {
    // Has to match the class name written into the job, since the two are compared as text.
    const char* className;
    const char* text;
};
// The three import classes share one text, so the end of any of these imports closes every open
// import notice of the same merge.
constexpr JobNotice JobNotices[] = {
    {"PickImport_XYP_Job", StaticProjectFunctions::PickImportRunning},
    {"PickImport_LinePointPick_Job", StaticProjectFunctions::PickImportRunning},
    {"PickImport_FFIDChan_Job", StaticProjectFunctions::PickImportRunning},
    {"PickExport_XYP_Job", StaticProjectFunctions::PickExportRunning},
    {"TraceTableModJob", StaticProjectFunctions::PickKillRunning},
};

} // namespace

void StaticProjectFunctions::batchNotice_open(const std::string& mergeName, const char* text, QWidget* parent)
{
    // Waiting here in the box's own loop would let the job's result box open on top of it and
    // leave this notice behind the result.
    auto* box = new QMessageBox(QMessageBox::Information, " ", text, QMessageBox::Ok, parent);
    // The box deletes itself once closed, so nobody has to own it, and the QPointer in the list
    // turns null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    openNotices().push_back({mergeName, text, box});
    box->open();
}

// Looks up the notice text that belongs to the finished job's class, closes the open boxes with
// that text and merge name, then tidies the list. A class that is not listed closes nothing, but
// entries of boxes already gone are still removed.
void StaticProjectFunctions::batchNotice_closeFor(const std::string& mergeName, const std::string& className)
{
    const auto job = std::find_if(std::begin(JobNotices), std::end(JobNotices),
                                  [&](const JobNotice& n) { return className == n.className; });
    auto& notices = openNotices();
    const auto answered = [&](const OpenNotice& n) {
        // The end test comes first, as job must not be dereferenced when the class was not found.
        return job != std::end(JobNotices) && n.merge == mergeName && n.text == job->text;
    };
    for (OpenNotice& n : notices)
        if (n.box && answered(n))
            n.box->close();
    // Testing for a null box alone would not do: a box closed just above is deleted later by the
    // event loop, so its pointer may still be set here.
    notices.erase(std::remove_if(notices.begin(), notices.end(),
                                 [&](const OpenNotice& n) { return !n.box || answered(n); }),
                  notices.end());
}

// The shared path of the three imports and the plain export: form, job description, start, notice.
// It answers null when there is no merge, when the user cancels and when the job could not be
// started, so a returned job is one that was started.
std::shared_ptr<DataStore> StaticProjectFunctions::pickFile(std::shared_ptr<Program_Merge> merge, QWidget* parent,
                                                            const char* title, const char* className, bool importing)
{
    if (!merge)
        return nullptr;
    std::vector<std::string> versions = merge->trace_pickVersions();
    auto* form = new GridLayoutWidget(3, 3);
    ComboStringList* version =
        versionList(form, importing ? "Import this version" : "Export this version", 0, versions, "Pick_User");
    FileSelectorWidget_Grid file(form, 1, importing ? "ASCII file" : "Export file", true);
    file.m_open = importing;
    QComboBox* delimiter = form->addLabelCombo("Delimiter", 2, nullptr, nullptr);
    delimiter->addItems({"Comma", "Space"});
    // Stays null for an export, and the "Kill" key is then left out of the job altogether.
    QCheckBox* kill = nullptr;
    if (importing) {
        kill = form->addCheckBox("Kill picks not imported", 3, 1, nullptr, nullptr);
        kill->setChecked(false);
    }
    // The answers are read from the widgets after exec returns, so the dialog and the file row
    // must remain in scope until the job is filled.
    WidgetDialog dialog(parent, title, form, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return nullptr;
    auto job = description(*merge);
    job->value_put("pickName", Utf8::toStd(version->currentText()));
    job->value_put("File", Utf8::toStd(file.m_edit->text()));
    job->value_put("Delimit", Utf8::toStd(delimiter->currentText()));
    if (kill)
        job->value_putBool("Kill", kill->isChecked());
    job->value_put(WG::ClassName, className);
    // A job that could not be started said so: no notice says that it runs.
    if (!Tools_Qt::execute_SingleCPU(job))
        return nullptr;
    // The text must be the one JobNotices lists for this class, or the end of the job will not
    // find the notice.
    batchNotice_open(merge->name(), importing ? PickImportRunning : PickExportRunning, parent);
    return job;
}

std::shared_ptr<DataStore> StaticProjectFunctions::picks_ascii_import_xy(std::shared_ptr<Program_Merge> merge,
                                                                         QWidget* parent)
{
    // Any class name given to pickFile needs its entry in JobNotices; otherwise the notice stays
    // up until the user closes it.
    return pickFile(std::move(merge), parent, "ASCII import", "PickImport_XYP_Job", true);
}

std::shared_ptr<DataStore> StaticProjectFunctions::picks_ascii_import_lp(std::shared_ptr<Program_Merge> merge,
                                                                         QWidget* parent)
{
    return pickFile(std::move(merge), parent, "ASCII import using LineNumber/PointNumber ",
                    "PickImport_LinePointPick_Job", true);
}

std::shared_ptr<DataStore> StaticProjectFunctions::picks_ffidchan_import(std::shared_ptr<Program_Merge> merge,
                                                                         QWidget* parent)
{
    return pickFile(std::move(merge), parent, "ASCII import", "PickImport_FFIDChan_Job", true);
}

void StaticProjectFunctions::picks_ascii_export(std::shared_ptr<Program_Merge> merge, QWidget* parent)
{
    // The job is not handed on, so a caller cannot tell a cancelled export from a started one.
    pickFile(std::move(merge), parent, "ASCII export", "PickExport_XYP_Job", false);
}

// No writer of that layout exists: the menu entry says so instead of doing nothing.
void StaticProjectFunctions::picks_ffidchan_export(std::shared_ptr<Program_Merge> merge, QWidget* parent)
{
    if (!merge)
        return;
    QMessageBox::information(parent, "Export picks", FfidChanExportNotAvailable, QMessageBox::Ok);
}

void StaticProjectFunctions::picks_numpz_export(std::shared_ptr<Program_Merge>, QWidget*) {}

void StaticProjectFunctions::picks_kill(std::shared_ptr<Program_Merge> merge, QWidget* parent)
{
    if (!merge)
        return;
    std::vector<std::string> versions = merge->trace_pickVersions();
    TraceTableForm rows;
    rows.form = new GridLayoutWidget(3, 3);
    ComboStringList* version = versionList(rows.form, "Kill this version", 0, versions, "Pick_User");
    rows.addRows(*merge, 1);
    WidgetDialog dialog(parent, "Kill picks column", rows.form, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = description(*merge);
    // The version goes on the "PickKill" child, while the merge, polygon and offset answers are
    // prepared from the job.
    rows.prepare(*merge, "PickKill", job)->value_put(WG::Pick, Utf8::toStd(version->currentText()));
    job->value_put(WG::ClassName, "TraceTableModJob");
    Tools_Qt::execute_SingleCPU(job);
}

void StaticProjectFunctions::database_unkill_traces(std::shared_ptr<Program_Merge> merge, QWidget* parent)
{
    if (!merge)
        return;
    TraceTableForm rows;
    rows.form = new GridLayoutWidget(3, 3);
    // There is no version to choose, so the offset rows start at the top of the form.
    rows.addRows(*merge, 0);
    WidgetDialog dialog(parent, "Unkill traces", rows.form, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = description(*merge);
    rows.prepare(*merge, "TraceUnkill", job);
    job->value_put(WG::ClassName, "TraceTableModJob");
    Tools_Qt::execute_SingleCPU(job);
}

void StaticProjectFunctions::picks_copy(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT>,
                                        QWidget* parent)
{
    if (!merge)
        return;
    std::vector<std::string> versions = merge->trace_pickVersions();
    std::vector<std::string> models = merge->delayTime_list();
    TraceTableForm rows;
    rows.form = new GridLayoutWidget(3, 3);
    // Both lists offer the same versions but start on different ones, so that the form does not
    // open with a copy of a column onto itself, provided both names exist.
    ComboStringList* from = versionList(rows.form, "From this column", 0, versions, "Pick_User");
    ComboStringList* to = versionList(rows.form, "To this column", 1, versions, "Pick_Back1");
    rows.form->addLabel("  ", 2, 0, Qt::AlignLeft);
    QCheckBox* branch = rows.form->addCheckBox("Only copy picks in branch", 3, 1, nullptr, nullptr);
    branch->setChecked(false);
    ComboStringList* model = rows.form->addLabelComboStringList("Delay time model", 4, models, nullptr, nullptr);
    rows.form->addLabel("  ", 5, 0, Qt::AlignLeft);
    // addRows is not used here because a blank row separates the two groups. If the offset rows
    // end with m_nextRow at 8, the blank goes to row 8 and the polygon rows start at 9.
    rows.offsets = std::make_unique<OffsetRangeWidget_Grid>(rows.form, 6);
    rows.form->addLabel("  ", rows.offsets->m_nextRow, 0, Qt::AlignLeft);
    rows.polygons = std::make_unique<PolygonActionWidget_Grid>(rows.form, rows.offsets->m_nextRow + 1);
    rows.polygons->setEnable(merge->polygon_temp_valid());
    WidgetDialog dialog(parent, "Copy pick column", rows.form, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto job = description(*merge);
    std::shared_ptr<DataStore> child = rows.prepare(*merge, "PickCopy", job);
    // The model goes on the job itself, not on the "PickCopy" child, and only when the box is
    // ticked and there is a model to name.
    if (branch->isChecked() && !models.empty())
        job->value_put(WG::ModelName_DelayTime, Utf8::toStd(model->currentText()));
    child->value_put(WG::Pick_From, Utf8::toStd(from->currentText()));
    child->value_put(WG::Pick_To, Utf8::toStd(to->currentText()));
    job->value_put(WG::ClassName, "TraceTableModJob");
    Tools_Qt::execute_SingleCPU(job);
}

void StaticProjectFunctions::picks_selectcol_export(std::shared_ptr<Program_Merge> merge, QWidget* parent)
{
    Errors::printLine("StaticProjectFunctions::picks_selectcol_export");
    if (!merge)
        return;
    const std::vector<std::string> versions = merge->trace_pickVersions();
    std::vector<std::string> shotColumns;
    std::vector<std::string> stationColumns;
    // A merge without shot or station geometry leaves that list empty; the other columns can still
    // be chosen.
    if (auto shots = merge->geometry_Shot())
        shotColumns = shots->column_names();
    if (auto stations = merge->geometry_Station())
        stationColumns = stations->column_names();

    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    FileSelectorWidget_Grid file(grid, 0, "Export file", true);
    file.m_open = false;
    box->addSpacing(10);
    // This local hides the versionList function for the rest of the method.
    QListWidget* versionList = multiList(box, "Select pick versions", versions);
    box->addSpacing(10);
    QListWidget* shotList = multiList(box, "Select shot columns", shotColumns);
    box->addSpacing(10);
    QListWidget* stationList = multiList(box, "Select station columns", stationColumns);
    WidgetDialog dialog(parent, "ASCII export", box, true);
    Errors::printLine("StaticProjectFunctions::picks_selectcol_export");
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::vector<std::string> chosenVersions = selectedTexts(versionList);
    const std::vector<std::string> chosenShots = selectedTexts(shotList);
    const std::vector<std::string> chosenStations = selectedTexts(stationList);
    const QString fileName = file.m_edit->text();

    // Every gather's picks of one state, held from the first gather to the last; the interface
    // thread waits for no pick import to end: while one writes, nothing is exported, the file
    // left as it was, and the user is told why. So too where a table cannot be read (a stopped
    // import's picks that cannot be put back): the export would leave its dataset's picks out.
    std::shared_ptr<void> held;
    {
        // Lives only while the hold is being taken; held is declared outside the block so that it
        // lasts until the method returns.
        FolderLock::NoWait noWait;
        std::string unread;
        held = merge->traceTables_hold(&unread);
        if (noWait.metWriter()) {
            // Let go before the message, which waits for the user: the tables would otherwise stay
            // held for as long as the box is open.
            held.reset();
            QMessageBox::information(parent, "ASCII export",
                                     "The picks of " + Utf8::toQt(noWait.folder()) +
                                         " are being written by a pick import: export them once it has ended");
            return;
        }
        if (!unread.empty()) {
            held.reset();
            QMessageBox::warning(parent, "ASCII export",
                                 "Nothing was exported, as a dataset's picks cannot be read: " + Utf8::toQt(unread));
            return;
        }
    }
    // Opened only after the tables are held, because Truncate empties an existing file at once. An
    // empty name is treated like a file that cannot be opened.
    QFile out(fileName);
    if (fileName.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::warning(parent, "ASCII export", QString("Cannot open the export file %1").arg(fileName));
        return;
    }

    // Header fields: a name holding a comma, a quote or a line end is quoted.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string line;
    bool first = true;
    // Adds one output column: the table and column to read go into headers and the title into the
    // line, so the values written later stand under their titles.
    const auto addHeader = [&](const std::string& table, const std::string& column, const std::string& title) {
        headers.emplace_back(table, column);
        if (!first)
            line += ",";
        first = false;
        line += Tools_Strings::csvField(title);
    };
    // The prefix tells apart columns that bear the same name in both tables: "Line" becomes
    // "Shot_Line" here and "Station_Line" below.
    for (const std::string& c : chosenShots)
        addHeader(WG::Shot, c, "Shot_" + c);
    for (const std::string& c : chosenStations)
        addHeader(WG::Station, c, "Station_" + c);
    for (const std::string& v : chosenVersions)
        addHeader(WG::Trace, v, v);
    // The file is not opened in text mode, so line ends stay a single "\n" on every platform.
    line += "\n";
    out.write(line.data(), static_cast<qint64>(line.size()));

    merge->trace_setForceReadBuffer();
    auto gather = Gather::instance();
    // Any primary order other than station is exported shot by shot.
    const std::string order = merge->m_orderPrimary == WG::Station ? WG::Station : WG::Shot;
    std::shared_ptr<Table> orderTable = order == WG::Station ? merge->geometry_Station() : merge->geometry_Shot();
    if (!orderTable) {
        out.close();
        return;
    }
    const auto idColumn = static_cast<size_t>(orderTable->column_index(order + "ID", DataType::Int64));
    const uint64_t rows = orderTable->row_count();
    // Both run parallel to headers: where a column is found in a trace header, and whether it is
    // written as a whole number.
    std::vector<int32_t> slot(headers.size());
    std::vector<bool> integral(headers.size());
    // The export runs on the interface thread: the window is repainted between gathers.
    EventLoopTurn turn;
    for (uint64_t i = 0; i < rows; ++i) {
        const int64_t id = orderTable->getInt64(static_cast<size_t>(i), idColumn);
        // One Gather object serves the whole loop, so the traces of the previous gather are
        // removed first.
        gather->clearTraces();
        merge->gather(gather, static_cast<long>(id), false, order);
        GatherDictionary& map = *gather->m_dictionary;
        // The positions come from the dictionary of the gather just read, so they are looked up
        // again for each gather, but only once for all its traces.
        for (size_t h = 0; h < headers.size(); ++h) {
            const int32_t type = map.dataType(headers[h].first, headers[h].second, DataType::Float64);
            slot[h] = map.index(headers[h].first, headers[h].second, type);
            // Relies on the whole-number types being numbered without a gap from Bool to Int64.
            integral[h] = type >= DataType::Bool && type <= DataType::Int64;
        }
        // Collected for one gather and written in one call, so memory use follows the largest
        // gather and not the whole export.
        std::string text;
        for (int32_t t = 0; t < gather->traceCount(); ++t) {
            std::shared_ptr<Trace> trace = gather->getTrace(t, false);
            for (size_t h = 0; h < headers.size(); ++h) {
                if (h > 0)
                    text += ",";
                // Whole numbers keep all their digits, while other values get one decimal: 12.34
                // is written as 12.3. QString::number ignores the locale, so a decimal comma
                // cannot split a field.
                if (integral[h])
                    text += std::to_string(trace->getHeader_Int64(slot[h]));
                else
                    text += Utf8::toStd(QString::number(trace->getHeader_Double(slot[h]), 'f', 1));
            }
            text += "\n";
        }
        out.write(text.data(), static_cast<qint64>(text.size()));
        if (i % 50 == 0)
            Errors::printLine("picks_selectcol_export " + std::to_string(i) + "of " + std::to_string(rows));
        turn.due();
    }
    // The hold on the trace tables ends after this, when the method returns.
    out.close();
}

} // namespace Velmora
