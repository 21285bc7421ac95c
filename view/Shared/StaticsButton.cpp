/*
 * Runs the operations behind the "Statics" menu button on the model it was last given. The typed
 * setters leave at most one of the DT, VNS and AANS pointers set, while the common base pointer
 * serves the steps that need no particular kind. A datum edit or elevation statics checks for a
 * model, takes its current tables, asks in a modal dialog and changes the model inside saveEdit;
 * modelModified goes out only when that succeeds. Datum edits also copy their column to the merge.
 * Elevation statics need the final datum first, model statics both datums. Exports leave the model
 * alone: a worker writes the files and a callback reports the outcome.
 */
#include "Shared/StaticsButton.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeSolutionCheck.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"
#include "VNS/TomoVNS.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// True only when the column is on both tables. The null tests come first, so a table that is not
// set counts as a missing column instead of being dereferenced.
bool both(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations, const std::string& column)
{
    return shots && stations && shots->column_exists(column) && stations->column_exists(column);
}

BoxLayoutWidget* verticalForm()
{
    return new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
}

// Text that gives no number falls back to 1000, the same value the datum fields show when the
// options hold none; the limits are -10000 and 100000.
double datumValue(QLineEdit* field)
{
    return Tools_Qt::getDoubleLimits(field, 1000, -10000, 100000);
}

// The fallback of 10000 equals the default stored under Statics_RepVel. The lower limit of 100
// keeps zero and negative velocities out of the computations.
double velocityValue(QLineEdit* field)
{
    return Tools_Qt::getDoubleLimits(field, 10000, 100, 1000000);
}

} // namespace

// Each menu entry leads to a thin method that supplies a column name and texts to a shared
// routine, or does its own work. Entries stay enabled without a model, so the operations that edit
// one check for it themselves.
StaticsButton::StaticsButton(std::shared_ptr<Program_Merge> merge)
    : ModelEditButton("Statics", nullptr)
    , m_merge(std::move(merge))
{
    // The button is given as parent because setMenu does not take ownership; the parent link is
    // what deletes the menu along with the button.
    auto* menu = new QMenu("", this);
    menu->addAction("Shortcut", this, &StaticsButton::statics_do_all);
    menu->addSeparator();
    QMenu* final = menu->addMenu("Final datum");
    final->addAction("Set to a constant", this, &StaticsButton::final_setConst);
    final->addAction("Compute using database column (elevation, for example)", this, &StaticsButton::final_compute);
    final->addAction("Import datum from another model or project", this, &StaticsButton::final_import);
    QMenu* intermediate = menu->addMenu("Intermediate datum");
    intermediate->addAction("Set to a constant", this, &StaticsButton::int_setConst);
    intermediate->addAction("Compute using database column (refractor surface, for example)", this,
                            &StaticsButton::int_compute);
    intermediate->addAction("Import datum from another model or project", this, &StaticsButton::int_import);
    menu->addSeparator();
    menu->addAction("Compute elevation statics", this, &StaticsButton::statics_elev);
    menu->addSeparator();
    menu->addAction("Export statics - all statics fields saved in three files", this,
                    &StaticsButton::menu_Statics_ExportAll);
    menu->addAction("Export statics - one statics field per file", this,
                    &StaticsButton::menu_Statics_ExportAll_OneFile);
    setMenu(menu);
}

// Drops the typed pointers only. m_model keeps its old value until setModel runs, so each typed
// setter calls this first, then stores its own pointer, then calls setModel.
void StaticsButton::clearModels()
{
    m_modelAANS.reset();
    m_modelVNS.reset();
    m_modelDT.reset();
}

// Clearing first matters: statics_do_all and statics_compute choose their path by which typed
// pointer is set, so one left from an earlier model would be computed along with the new one.
void StaticsButton::setModelDT(std::shared_ptr<Model_DT> model)
{
    clearModels();
    m_modelDT = model;
    setModel(model);
}

void StaticsButton::setTomoVNS(std::shared_ptr<TomoVNS> model)
{
    clearModels();
    m_modelVNS = model;
    setModel(model);
}

void StaticsButton::setTomoAANS(std::shared_ptr<AANS_Model> model)
{
    clearModels();
    m_modelAANS = model;
    setModel(model);
}

// Called by the typed setters after they store their own pointer, so that m_model and the typed
// pointer refer to the same object. A null model is accepted and makes haveModel refuse later
// operations.
void StaticsButton::setModel(std::shared_ptr<Model_Base> model)
{
    m_model = std::move(model);
    resetTables();
}

// Takes the table pointers from the model again, so that checks and edits work on the tables it
// holds now. Without a model the cached pointers stay as they were, which is why operations call
// haveModel before they use them.
void StaticsButton::resetTables()
{
    if (!m_model)
        return;
    m_shotTable = m_model->m_shotTable;
    m_stationTable = m_model->m_stationTable;
}

// Gate for the operations that edit a model. A refusal is only written to the console under the
// given operation name; the user sees no message box.
bool StaticsButton::haveModel(const char* operation)
{
    if (m_model)
        return true;
    std::cout << "StaticsButton::" << operation << "() no model set" << std::endl;
    return false;
}

// Requires Datum_Final on the shot table and the station table alike; one of them is not enough.
// Shows the reason itself, so a caller just returns on false. Call it after haveModel.
bool StaticsButton::finalOK()
{
    resetTables();
    if (both(m_shotTable, m_stationTable, "Datum_Final"))
        return true;
    QMessageBox::critical(nullptr, "Cannot compute statics", "Must define final datum");
    return false;
}

// Same rule as finalOK, for Datum_Intermediate. statics_compute asks for both in turn and stops at
// the first that fails, so the user gets one message at a time.
bool StaticsButton::intOK()
{
    resetTables();
    if (both(m_shotTable, m_stationTable, "Datum_Intermediate"))
        return true;
    QMessageBox::critical(nullptr, "Cannot compute statics", "Must define intermediate datum");
    return false;
}

// Brings the merge's copy of a datum column in line with the model. Call it only after saveEdit
// has succeeded, or the merge would receive a column the model failed to save.
void StaticsButton::copyFromModelToProject(const std::string& name)
{
    if (m_model && m_merge)
        StaticsComputationWidget::copyModelColumnToMerge(*m_merge, *m_model, name);
}

// Last step of a successful edit. It follows copyFromModelToProject where that is used, so that
// receivers of the signal find the merge's column already updated.
void StaticsButton::finish()
{
    emit modelModified();
}

// ---- datums -------------------------------------------------------------------------------------

void StaticsButton::setConst(const std::string& column, const QString& title, const QString& label,
                             const char* history, bool saveOptionsFirst)
{
    if (!haveModel("setConst"))
        return;
    resetTables();
    // The column name doubles as the options key, so the final and intermediate datums each
    // remember their own last constant, with 1000 shown the first time.
    auto options = m_merge->statics_Options();
    auto* form = verticalForm();
    auto* grid = form->addGridLayoutWidget(0, 3, 3);
    QLineEdit* field = grid->addLabelLineEdit(label, Utf8::toQt(options->value_get(column, "1000")), 0,
                                              nullptr, nullptr);
    // A false result means the user did not accept, and nothing has been changed yet. The dialog
    // is held in a local because the field is read after it has closed.
    const auto dialog = WidgetDialog::runModal(title, form);
    if (!dialog)
        return;
    const double value = datumValue(field);
    // Only puts the value in the options object; statics_OptionsSave stores it, before or after
    // the edit as saveOptionsFirst says. Neither order depends on the edit's success, so the typed
    // constant is remembered even when saveEdit returns false.
    options->value_putDouble(column, value);
    if (saveOptionsFirst)
        m_merge->statics_OptionsSave(options);
    const bool saved = saveEdit([&] {
        // The history text is used as a printf format with one double, so a caller must pass
        // exactly one %f. A datum of 250 gives "Final datum modification: 250.000000".
        m_model->history_add(Utf8::toStd(QString::asprintf(history, value)), true, true, true);
        m_model->geom_columnInit(column, value);
    });
    if (!saveOptionsFirst)
        m_merge->statics_OptionsSave(options);
    if (!saved)
        return;
    copyFromModelToProject(column);
    finish();
}

void StaticsButton::final_setConst()
{
    setConst("Datum_Final", "Flat final datum", "Final datum", "Final datum modification: %f", false);
}

void StaticsButton::int_setConst()
{
    setConst("Datum_Intermediate", "Flat intermediate datum", "Intermediate datum",
             "Intermediate datum modification: %f", true);
}

void StaticsButton::computeDatum(const std::string& column, const QString& title, const char* shiftText,
                                 double shiftFallback, const char* history)
{
    if (!haveModel("computeDatum"))
        return;
    resetTables();
    // Offers only columns present on both tables, since the datum is made for shots and stations
    // from the same source column.
    std::vector<std::string> names = Table::columns_intersection(m_shotTable, m_stationTable);
    auto* form = verticalForm();
    auto* grid = form->addGridLayoutWidget(0, 3, 3);
    ComboStringList* source = grid->addLabelComboStringList("Select column", 0, names, nullptr, nullptr);
    source->tryToSelect("Elevation");
    QLineEdit* radiusField = grid->addLabelLineEdit("Smoothing radius (ft/m)", "1000", 1, nullptr, nullptr);
    QLineEdit* shiftField = grid->addLabelLineEdit("Vertical shift (positive moves up)", shiftText, 2, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal(title, form);
    if (!dialog)
        return;
    const std::string from = Utf8::toStd(source->currentText());
    // Radius limits are 50 to 100000. The shift's fallback comes from the caller and should match
    // the text shown in its field, so that unreadable input gives what the user saw there at
    // first.
    const double radius = Tools_Qt::getDoubleLimits(radiusField, 1000, 50, 100000);
    const double shift = Tools_Qt::getDoubleLimits(shiftField, shiftFallback, -20000, 100000);
    if (!saveEdit([&] {
            // The order counts: the source is copied to the datum column, and smoothing and shift
            // then work on that copy, leaving a different source column as it was. With a shift of
            // -1000, a smoothed value of 1500 ends as 500.
            m_model->geomEdit_Copy(from, column);
            m_model->geomEdit_Smooth(column, radius);
            m_model->geomEdit_Shift(column, shift);
            // These four calls write one history entry. The first line passes true for the first
            // two flags and the last line true for the third, whereas a one-line entry passes all
            // three. Keep that pattern when adding a line.
            m_model->history_add(history, true, true, false);
            m_model->history_add("  Column = " + from, false, false, false);
            m_model->history_add(Utf8::toStd(QString::asprintf("  Smoothing radius = %f", radius)), false, false,
                                 false);
            m_model->history_add(Utf8::toStd(QString::asprintf("  Vertical shift = %f", shift)), false, false, true);
            // Saves the column once, after the copy, smoothing and shift, so the stored datum is
            // the finished one.
            m_model->geom_columnSave(column);
        }))
        return;
    copyFromModelToProject(column);
    finish();
}

void StaticsButton::final_compute()
{
    // A typo in the shift field must not lower the final datum by 1000: it falls back to the 0
    // the field shows.
    computeDatum("Datum_Final", "Compute final datum", "0", 0, "Final datum computation:");
}

// The shown text and the fallback are both -1000, which puts the intermediate datum 1000 below the
// smoothed source unless the user types another shift.
void StaticsButton::int_compute()
{
    computeDatum("Datum_Intermediate", "Compute intermediate datum", "-1000", -1000,
                 "Intermediate datum computation:");
}

void StaticsButton::importDatum(const std::string& column, const QString& title, const char* history)
{
    if (!haveModel("importDatum"))
        return;
    resetTables();
    auto* form = verticalForm();
    auto* chooser = new ModelGeometry_ColumnWidget("Existing database column", false);
    form->addWidget(chooser, 0);
    const auto dialog = WidgetDialog::runModal(title, form);
    if (!dialog)
        return;
    // Built and checked before saveEdit, so a bad choice leaves the model and its history
    // untouched. Fewer than two points are refused, as is a null interpolator; the null test must
    // stay first.
    auto interpolator = chooser->prepareSpatialInterpolator();
    if (!interpolator || interpolator->m_count < 2) {
        QMessageBox::critical(nullptr, "Cannot import", "Valid column not selected");
        return;
    }
    if (!saveEdit([&] {
            m_model->history_add(history, true, true, false);
            m_model->history_add("  Import from " + chooser->project() + "/" + chooser->model() + "/" +
                                     chooser->column(),
                                 false, false, true);
            // Fills the datum at the shots and then the stations from the same interpolator, so
            // both tables follow one surface. The save comes after both, as later checks want the
            // column on each table.
            interpolator->extract(m_shotTable, column);
            interpolator->extract(m_stationTable, column);
            m_model->geom_columnSave(column);
        }))
        return;
    copyFromModelToProject(column);
    finish();
}

void StaticsButton::final_import()
{
    importDatum("Datum_Final", "Import final datum from another project/model", "Final datum modification:");
}

void StaticsButton::int_import()
{
    importDatum("Datum_Intermediate", "Import intermediate datum from another project/model",
                "Intermediate datum modification:");
}

// ---- statics ------------------------------------------------------------------------------------

void StaticsButton::statics_elev()
{
    if (!haveModel("statics_elev") || !finalOK())
        return;
    auto options = m_merge->statics_Options();
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* field = grid->addLabelLineEdit(
        "Replacement velocity", Utf8::toQt(options->value_get("Statics_RepVel", "10000")), 0, nullptr,
        nullptr);
    const auto dialog = WidgetDialog::runModal("Elevation statics", grid);
    if (!dialog)
        return;
    const double v = velocityValue(field);
    // The computation and its history line belong to one edit. Nothing is copied to the merge
    // here, unlike with the datums.
    if (!saveEdit([&] {
            StaticsComputationWidget::elevationStatics(*m_model, v);
            m_model->history_add(Utf8::toStd(QString::asprintf("Elevation statics, rep vel =  %f", v)), true, true,
                                 true);
        }))
        return;
    // Reached only after a successful edit, so a velocity whose computation was not saved does not
    // become the next default. This differs from setConst, which keeps the typed value either way.
    options->value_putDouble("Statics_RepVel", v);
    m_merge->statics_OptionsSave(options);
    finish();
}

void StaticsButton::statics_do_all()
{
    if (!haveModel("statics_do_all"))
        return;
    // Only a delay time model is checked here; for the other kinds the form opens at once. The
    // first failing test gives the message, so they run from the earliest missing step to the
    // latest: branches, delay times, validity of that solution, model elevations.
    if (m_modelDT) {
        // Without a branch object n is 0, which the first test reports as an invalid assignment.
        // Only the highest valid branch is looked up: with n = 3 the delay time and elevation
        // columns of branch 3 must exist, while 1 and 2 are not tested.
        const int n = m_modelDT->m_branch ? m_modelDT->m_branch->maxValidBranch() : 0;
        const DT_Strings& names = DT_Strings::singleton();
        QString problem;
        if (n < 1)
            problem = "Invalid branch assignment";
        else if (!m_modelDT->m_shotTable->column_exists(names.name(DT_Key::DelayTime, n)))
            problem = "Must first compute a delay time solution,\nthen compute a model";
        else if (const std::string reason = delayTimeSolutionRefusal(*m_modelDT, "Cannot compute statics");
                 !reason.empty())
            problem = Utf8::toQt(reason);
        else if (!m_modelDT->m_shotTable->column_exists(names.name(DT_Key::Elevation, n)))
            problem = "Must compute a valid model first";
        if (!problem.isEmpty()) {
            QMessageBox box(QMessageBox::Critical, "Cannot compute statics", problem, QMessageBox::Ok, this);
            // The reasons name models and menu entries: shown as written, never as markup.
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
    }
    auto* form = new StaticsComputationWidget(m_merge, m_modelDT, m_modelVNS, m_modelAANS);
    const auto dialog = WidgetDialog::runModal("Compute statics", form);
    if (!dialog)
        return;
    // Mirrors the column name the result is looked up under further down: typing " v1 " gives
    // "Statics_v1". The name is trimmed so that stray blanks do not hide the column.
    const std::string column = "Statics_" + Utf8::toStd(form->m_name->text().trimmed());
    // Connected before do_stuff runs, so that a readAgain emitted during the computation is passed
    // on by the button.
    connect(form, &StaticsComputationWidget::readAgain, this, &StaticsButton::readAgain);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = form->do_stuff();
    QApplication::restoreOverrideCursor();
    if (!saved)
        return;
    emit modelModified();
    // The form refuses an empty name itself; a column on both tables is statics computed.
    resetTables();
    // The result box appears only when the column is really on both tables; otherwise the method
    // ends silently after its signal.
    if (both(m_shotTable, m_stationTable, column)) {
        const QString text = QString("Statics \"%1\" computed for %2 shots and %3 stations of model \"%4\".")
                                 .arg(Utf8::toQt(column))
                                 .arg(m_shotTable->row_count())
                                 .arg(m_stationTable->row_count())
                                 .arg(Utf8::toQt(m_model->m_name));
        QMessageBox box(QMessageBox::Information, "Statics computed", text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

// Fills the form from the stored options; statics_widget_save is its counterpart and must use the
// same keys, "Tie" and "Statics_RepVel". The last two fields are ignored, so null may be passed
// for them.
void StaticsButton::statics_widget_init(const std::shared_ptr<DataStore>& store, ModelGeometry_ColumnWidget* chooser,
                                        QCheckBox* tie, QLineEdit* repVel, QLineEdit*, QLineEdit*)
{
    chooser->choice_read(*store);
    Tools_Qt::dataStore_CheckBox_read(tie, store, "Tie", false);
    Tools_Qt::dataStore_LineEdit_read(repVel, store, "Statics_RepVel", "10000");
}

// Writes the form's choices into the store and then saves the store through the merge. Name,
// residual choice and scalar are not kept.
void StaticsButton::statics_widget_save(const std::shared_ptr<DataStore>& store, ModelGeometry_ColumnWidget* chooser,
                                        QCheckBox* tie, QLineEdit* repVel, QLineEdit*, QLineEdit*)
{
    chooser->choice_save(*store);
    Tools_Qt::dataStore_CheckBox_save(tie, store, "Tie");
    Tools_Qt::dataStore_LineEdit_save(repVel, store, "Statics_RepVel");
    m_merge->statics_OptionsSave(store);
}

void StaticsButton::statics_compute()
{
    if (!haveModel("statics_compute") || !finalOK() || !intOK())
        return;
    auto options = m_merge->statics_Options();
    auto* form = verticalForm();
    auto* grid = form->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Name", "", 0, nullptr, nullptr);
    QLineEdit* repVel = grid->addLabelLineEdit("Replacement velocity", "", 1, nullptr, nullptr);
    // Both stay null for a delay time model, which has no residual term here. Later reads test
    // them and then use no residual and a scalar of 1.
    QCheckBox* residual = nullptr;
    QLineEdit* scalarField = nullptr;
    if (m_modelVNS || m_modelAANS) {
        residual = grid->addCheckBox("Apply residual term", 2, 1, nullptr, nullptr);
        scalarField = grid->addLabelLineEdit("Residual scalar", "1", 3, nullptr, nullptr);
    }
    auto* chooser = new ModelGeometry_ColumnWidget("Tie statics to an existing database column?", false);
    // Placed on the chooser's own next row, so the tick box sits with the column it refers to.
    QCheckBox* tie = chooser->addCheckBox("Tie statics", chooser->m_nextRow, 1, nullptr, nullptr);
    form->addWidget(chooser, 0);
    statics_widget_init(options, chooser, tie, repVel, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Compute statics", form);
    if (!dialog)
        return;
    // Saved before the name is checked, so the tie choice and velocity are still there when the
    // user reopens the form after leaving the name empty.
    statics_widget_save(options, chooser, tie, repVel, nullptr, nullptr);
    const QString typed = name->text().trimmed();
    if (typed.isEmpty()) {
        QMessageBox::critical(nullptr, "Cannot compute statics", "Please enter a name");
        return;
    }
    const std::string column = "Statics_" + Utf8::toStd(typed);
    const double v = velocityValue(repVel);
    const bool useResidual = residual && residual->isChecked();
    const double scalar = scalarField ? Tools_Qt::getDoubleLimits(scalarField, 1, -100, 100) : 1;
    // The average of the chosen column matters only when tying. Otherwise it is 0 and the unticked
    // flag is passed along with it.
    const double target = tie->isChecked() ? chooser->computeAverage(-999, 2000, true) : 0;
    std::cout << "StaticsButton::statics_compute() average " << target << std::endl;
    // The lambda reads the locals by reference, so it relies on saveEdit running it before
    // returning. The column is saved only after modelStatics has filled it.
    if (!saveEdit([&] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            StaticsComputationWidget::modelStatics(m_modelDT, m_modelVNS.get(), m_modelAANS.get(), column,
                                                   tie->isChecked(), target, useResidual, scalar, v);
            m_model->geom_columnSave(column);
            QApplication::restoreOverrideCursor();
        }))
        return;
    finish();
}

// ---- exports ------------------------------------------------------------------------------------

void StaticsButton::runExport(QWidget* window, std::shared_ptr<Program_Merge> merge, bool oneFile,
                              const QString& done)
{
    // A null merge ends the export quietly, with no message.
    if (!merge)
        return;
    // Shared by both lambdas: the worker fills it and the completion callback reads it afterwards.
    // Shared ownership keeps it alive after this method has returned.
    auto exported = std::make_shared<Program_Merge::StaticsExported>();
    // The window may be closed while the export runs. The guarded pointer then turns null, and the
    // message box opens without a parent instead of using a deleted widget.
    QPointer<QWidget> over(window);
    const std::string name = merge->name();
    WorkerRun::start(
        window, [merge, oneFile, exported] { *exported = merge->statics_export(oneFile, true); },
        [over, exported, name, done](std::exception_ptr thrown) {
            // Model, merge and folder names are shown as they are written, never as markup.
            auto box = [&over](QMessageBox::Icon icon, const QString& title, const QString& text) {
                QMessageBox message(icon, title, text, QMessageBox::Ok, over);
                message.setTextFormat(Qt::PlainText);
                message.exec();
            };
            // An exception is looked at first, because the result was then never assigned. A
            // failure reported by the export itself is shown the same way, with its own text.
            if (thrown || !exported->failure.empty()) {
                const std::string why = thrown ? WorkerRun::failureText(thrown) : exported->failure;
                box(QMessageBox::Critical, "Cannot export statics",
                    Utf8::toQt("The statics were not exported: " + why + "."));
                return;
            }
            // An empty folder without a failure means there was nothing to write. It must be
            // tested before the success message, which shows and opens that folder.
            if (exported->folder.empty()) {
                box(QMessageBox::Information, "No statics to export",
                    Utf8::toQt("No model of the merge \"" + name +
                               "\" holds a statics column (one whose name begins with \"Statics_\" or "
                               "\"STATICS_\", in both its shot and station tables): nothing was exported."));
                return;
            }
            // The caller's text goes directly before the folder path, so it needs its own trailing
            // blank or line break. With the empty text from exportAll the box shows the path
            // alone.
            box(QMessageBox::Information, "Statics exported", done + Utf8::toQt(exported->folder));
            QDesktopServices::openUrl(QUrl::fromLocalFile(Utf8::toQt(exported->folder)));
        });
}

void StaticsButton::exportAll(bool oneFile)
{
    // The page the button stands on is greyed: the rest of the program answers, and the page may
    // be closed meanwhile.
    QWidget* page = this;
    // Climbs until the parent is a stacked widget or there is none. For a button in a panel on a
    // stacked page, it passes the panel and stops at the page, not the stack, so sibling pages
    // stay usable. Without a stack it ends at the top-level window.
    while (page->parentWidget() && !qobject_cast<QStackedWidget*>(page->parentWidget()))
        page = page->parentWidget();
    runExport(page, m_merge, oneFile, QString());
}

void StaticsButton::menu_Statics_ExportAll()
{
    exportAll(false);
}

void StaticsButton::menu_Statics_ExportAll_OneFile()
{
    exportAll(true);
}

} // namespace Velmora
