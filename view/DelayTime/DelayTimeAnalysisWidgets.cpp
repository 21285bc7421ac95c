/*
 * Builds a row of menus, buttons and a status label over one shared merge and model, and leads the
 * user from one workflow step to the next. Static tables pair menu texts with slot names, and the
 * constructor turns them into actions on this object. The number of valid branches gates the flow:
 * it switches the Analysis and Model menus on or off and decides which step is suggested. The
 * statics export and the vertical profiles run on a worker while the model is held as busy; their
 * completion handlers release that hold before they save or report. The window learns of changes
 * through signals such as reloadAll.
 */
#include "DelayTime/DelayTimeAnalysisWidgets.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeAttModWidget.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/ColorLabel.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelWork.h"
#include "Shared/PlainMessage.h"
#include "Shared/StaticsButton.h"
#include "Shared/SuggestionDialog.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizard>
#include <QMessageBox>
#include <QPointer>
#include <QWizardPage>

#include <map>
#include <memory>
#include <optional>

namespace Velmora {

// ---- the menus, in the order the user sees them -----------------------------------------------

const std::vector<DelayTimeAnalysisWidgets::MenuEntry>& DelayTimeAnalysisWidgets::branchMenu()
{
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid. SLOT() stores a slot's name as text: renaming a slot without changing
    // it here still compiles and fails only at run time.
    static const std::vector<MenuEntry> entries = {
        {"Open branch assignment dialog", SLOT(branch_openDialog())},
        {"Copy branch velocities and delay times to shot/stations", SLOT(branch_CopyShotStation())},
        {"Export branch to CSV file", SLOT(branch_exportCSV())},
        {"Import branch from CSV file", SLOT(branch_importCSV())},
    };
    return entries;
}

const std::vector<DelayTimeAnalysisWidgets::MenuEntry>& DelayTimeAnalysisWidgets::analysisMenu()
{
    // The two standard entries share runStandardSequence, called with false or true, and the two
    // updates share runPartialUpdate, which refuses a model whose velocity analysis is gridded.
    static const std::vector<MenuEntry> entries = {
        {"Standard analysis sequence - gridded velocities not used", SLOT(menu_Analysis_Default_NoGrid())},
        {"Standard analysis sequence - use gridded velocities", SLOT(menu_Analysis_Default_Grid())},
        {"Delay time update - uses current velocity", SLOT(menu_Analysis_JustDT())},
        {"Velocity update - uses current delay times", SLOT(menu_Analysis_JustV())},
        {"", nullptr},
        {"Modify analysis attribute", SLOT(menu_Analysis_Modify())},
        {"", nullptr},
        {"Synthetic GLI model, flat refractors", SLOT(menu_Analysis_SynGLI())},
    };
    return entries;
}

const std::vector<DelayTimeAnalysisWidgets::MenuEntry>& DelayTimeAnalysisWidgets::modelMenu()
{
    static const std::vector<MenuEntry> entries = {
        {"Shortcut - assign weathering velocity", SLOT(menu_Model_AssignV0())},
        {"Shortcut - assign weathering velocity to percent of refractor velocity", SLOT(menu_Model_AssignPercentV1())},
        {"Set refractor elevation to a constant", SLOT(menu_Model_AssignConstantZ1())},
        {"Use surface elevation to define refractor surface", SLOT(menu_Model_AssignZ1())},
        {"Hybrid V0 - Depth approach", SLOT(menu_Model_Hybrid())},
        {"", nullptr},
        {"Linear refractor depth mapping", SLOT(menu_Model_LinearDepthScale())},
        {"Refractor #1 elevation - compress dynamic range", SLOT(menu_Model_CompressZ1())},
        {"Refractor #1 elevation - bulk shift", SLOT(menu_Model_ShiftZ1())},
        {"", nullptr},
        {"Recompute weathering velocity", SLOT(menu_Model_RecomputeV0())},
        {"", nullptr},
        {"Compute vertical profiles", SLOT(menu_Model_ComputeVerticalProfiles())},
    };
    return entries;
}

namespace {

QPushButton* menuButton(BoxLayoutWidget* row, const QString& text, const std::vector<DelayTimeAnalysisWidgets::MenuEntry>& entries,
                        QObject* receiver)
{
    // The button has no click slot of its own, because pressing it opens the menu attached below.
    QPushButton* button = row->addPushButton(text, 0, nullptr, nullptr);
    // The button must be the menu's parent, since setMenu does not take ownership.
    auto* menu = new QMenu(button);
    for (const auto& entry : entries) {
        // The null slot decides, not the empty text: an entry with a text but no slot would appear
        // as a plain separator.
        if (!entry.slot)
            menu->addSeparator();
        else
            Tools_Qt::action(menu, entry.text, receiver, entry.slot);
    }
    button->setMenu(menu);
    return button;
}

} // namespace

// ---- construction -----------------------------------------------------------------------------

DelayTimeAnalysisWidgets::DelayTimeAnalysisWidgets(std::shared_ptr<Program_Merge> merge,
                                                   std::shared_ptr<Model_DT> model)
    : BoxLayoutWidget(new QHBoxLayout, 3, 3), m_merge(std::move(merge)), m_model(std::move(model))
{
    m_math = std::make_shared<DelayTimeMath>();
    m_refractorVelocityRange = Bounds::instance();

    m_branchButton = menuButton(this, "Branch", branchMenu(), this);
    m_analysisButton = menuButton(this, "Analysis", analysisMenu(), this);
    m_modelButton = menuButton(this, "Model", modelMenu(), this);

    m_databaseButton = new ModelDatabaseButton(m_merge, m_model);
    addWidget(m_databaseButton, 0);
    // A change made through either button ends in handleDatabase, which only emits reloadAll, so a
    // saved change and one that could not be saved ask the window for the same reload.
    connect(m_databaseButton, &ModelDatabaseButton::modelModified, this, &DelayTimeAnalysisWidgets::handleDatabase);
    // A change the buttons could not save leaves the window to read the model again.
    connect(m_databaseButton, &ModelDatabaseButton::readAgain, this, &DelayTimeAnalysisWidgets::reloadAll);

    m_staticsButton = new StaticsButton(m_merge);
    m_staticsButton->setModelDT(m_model);
    addWidget(m_staticsButton, 0);
    connect(m_staticsButton, &StaticsButton::modelModified, this, &DelayTimeAnalysisWidgets::handleDatabase);
    connect(m_staticsButton, &StaticsButton::readAgain, this, &DelayTimeAnalysisWidgets::reloadAll);

    m_statusLabel = addColorLabel("", 2, Qt::AlignHCenter | Qt::AlignVCenter);
    Tools_Qt::fontResize(m_statusLabel, 2, false);

    addPushButton("Refresh all data", 0, this, SLOT(reloadAllData()));

    // Comes last because it dereferences the Analysis and Model buttons and the status label
    // created above. It also gives them their first state.
    branch_updateStatus();
}

DelayTimeAnalysisWidgets::~DelayTimeAnalysisWidgets() = default;

int DelayTimeAnalysisWidgets::addPage(QWizard& wizard, QWidget* content, const QString& title)
{
    // Created without a parent because the wizard takes the page over in addPage. The content
    // becomes a child of the page through its layout, so the caller deletes neither.
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(content);
    layout->addStretch(10);
    return wizard.addPage(page);
}

int DelayTimeAnalysisWidgets::validBranches() const
{
    // No model and no branch both count as 0. Callers that go on only with at least 1 therefore
    // need no null test of m_model of their own.
    return m_model && m_model->m_branch ? m_model->m_branch->maxValidBranch() : 0;
}

// ---- branch status and suggestions ------------------------------------------------------------

void DelayTimeAnalysisWidgets::branch_updateStatus()
{
    Errors::printLine("DelayTimeAnalysisWidgets::branch_updateStatus()");
    // Both menus go off first, so the early return below leaves them off. The Branch menu is not
    // touched, because it is the way out of that state. With n = 0 the label turns red, with 1 it
    // reads "Single refractor assigned", and with 3 "3 refractors defined".
    m_analysisButton->setEnabled(false);
    m_modelButton->setEnabled(false);
    const int n = validBranches();
    if (n < 1) {
        m_statusLabel->setText("<font color=red>Branch assignment not valid</font>");
        return;
    }
    m_analysisButton->setEnabled(true);
    m_modelButton->setEnabled(true);
    const QString text = n == 1 ? QString("Single refractor assigned") : QString("%1 refractors defined").arg(n);
    m_statusLabel->setText("<font color=blue>" + text + "</font>");
}

void DelayTimeAnalysisWidgets::show_suggestions()
{
    // The checks follow the workflow: branches, then delay times, then the layer model. The first
    // one that is not met decides what is offered, and a model that meets them all gets no dialog.
    Errors::printLine("DelayTimeAnalysisWidgets::show_suggestions()");
    if (!m_model || !QuandorAppData::singleton().suggestions_on())
        return;
    const QString title = "Suggested next step";
    if (validBranches() < 1) {
        if (SuggestionDialog::query(this, title, {"No branches assigned - open branch assignment dialog"}) == 0)
            branch_openDialog();
        return;
    }
    auto shots = m_model->m_shotTable;
    auto& options = m_model->m_options;
    // A missing shot table counts as having no delay times. The return this leads to is what
    // allows shots to be dereferenced further down without another test.
    const bool noDelayTime = !shots || !shots->column_exists("DelayTime_1");
    // The column may exist and still be out of date: the branch edits set "SolutionDirty" when
    // they replace the branches or the values copied from them, and that leads back to the
    // analysis.
    if (noDelayTime || (options && options->value_getBool("SolutionDirty", false))) {
        suggest_analysis();
        return;
    }
    const bool noElevation = !shots->column_exists("Elevation_1");
    // Reached only with delay times present and not marked dirty. For example, a table with
    // "DelayTime_1" but without "Elevation_1" gets the choice of the two layer shortcuts.
    if (noElevation || (options && options->value_getBool("ModelDirty", false))) {
        // The answer is the position of the chosen text, so the order of the texts must match the
        // tests below. Any other value starts nothing.
        const int choice = SuggestionDialog::query(this, title,
                                                   {"Compute model by selecting weathering velocity",
                                                    "Compute model by defining first refractor surface"});
        if (choice == 0)
            menu_Model_AssignV0();
        else if (choice == 1)
            menu_Model_AssignZ1();
    }
}

void DelayTimeAnalysisWidgets::suggest_analysis()
{
    const int choice = SuggestionDialog::query(this, "Suggested next step",
                                               {"Perform standard delay time analysis",
                                                "Perform grid-based delay time analysis - allows anistotropy"});
    if (choice == 0)
        menu_Analysis_Default_NoGrid();
    else if (choice == 1)
        menu_Analysis_Default_Grid();
}

void DelayTimeAnalysisWidgets::show_failedAnalysis(const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, "Delay time analysis failed", reason, QMessageBox::Ok, this);
    // The reason names counts and file names: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the message is closed, so the suggestion below does not open over it.
    box.exec();
    // The model is as it was: the step that failed is the one to take again.
    if (m_model && QuandorAppData::singleton().suggestions_on() && validBranches() >= 1)
        suggest_analysis();
}

// ---- small slots ------------------------------------------------------------------------------

void DelayTimeAnalysisWidgets::refreshModelDT()
{
    // The statics button was given its model in the constructor, so it has to be handed over again
    // once m_model points to another one.
    m_staticsButton->setModelDT(m_model);
}

void DelayTimeAnalysisWidgets::reloadAllData()
{
    emit reloadAll();
}

void DelayTimeAnalysisWidgets::handleDatabase()
{
    emit reloadAll();
}

void DelayTimeAnalysisWidgets::branch_Synthetics() {}
void DelayTimeAnalysisWidgets::menu_Statics() {}
void DelayTimeAnalysisWidgets::menu_Statics_Elevation() {}
void DelayTimeAnalysisWidgets::placeHolder() {}

void DelayTimeAnalysisWidgets::menu_Statics_ExportAll()
{
    if (!m_merge || !m_model)
        return;
    // Every model's tables are read and the export's files written on a worker; the delay-time
    // window is greyed meanwhile, and may be closed (the worker holds the merge). The export is
    // recorded in the model's history once it is in place.
    auto folder = std::make_shared<std::string>();
    // Folder and reason are shared objects because this function returns before the worker is
    // done: the worker fills them, and the completion handler reads them afterwards.
    auto failure = std::make_shared<std::string>();
    // The model is busy meanwhile: it is read for the export and takes its history line after.
    auto held = std::make_shared<std::shared_ptr<void>>(
        ModelWork::hold(m_model->m_path, "the export of every model's statics"));
    // Becomes null when the widget is destroyed, which the handler tests before using it. The work
    // itself captures no pointer to the widget.
    QPointer<DelayTimeAnalysisWidgets> self(this);
    WorkerRun::start(
        enclosingOr<DelayTimeWidget>(this),
        [merge = m_merge, folder, failure] { *folder = merge->statics_ExportAll(failure.get()); },
        [self, folder, failure, held](std::exception_ptr thrown) {
            // The extra level of pointer lets the handler drop the hold at this moment instead of
            // when the handler itself is destroyed. It has to go before the history line is saved
            // to the same model.
            held->reset();
            if (!self)
                return;
            // An exception and an empty folder name both mean failure. The reason comes from the
            // exception if there is one, otherwise from the text statics_ExportAll was given to
            // fill.
            if (thrown || folder->empty()) {
                const std::string why = thrown ? WorkerRun::failureText(thrown) : *failure;
                plainMessage(self, QMessageBox::Warning, "Cannot export statics",
                             Utf8::toQt("The statics were not exported: " + why + "."));
                return;
            }
            // When the save is refused, saveEdit has already told the user and asked for the
            // reload, so the message naming the folder is left out.
            if (!self->saveEdit([&] { self->m_model->history_add("Exported ALL project statics", true, true, true); }))
                return;
            plainMessage(self, QMessageBox::Information, "Statics exported", Utf8::toQt(*folder));
        });
}

void DelayTimeAnalysisWidgets::menu_Model_ComputeVerticalProfiles()
{
    if (!m_model)
        return;
    // The branch grids the profiles are drawn from are gridded from every shot and station onto
    // every node: on a worker, from a copy of the model taken here, the window greyed meanwhile
    // and the model busy. The model then takes the grids, saved with the branch as one save, and
    // the profiles are drawn from them; a window closed meanwhile drops the grids and changes
    // nothing.
    auto copy = m_model->clone();
    // The grids belong to the save the copy was taken from: a model read again meanwhile (a job
    // of it ended) holds other columns, which those grids would contradict.
    const std::optional<std::string> copied = m_model->m_saveStamp;
    // Filled by the worker from the copy and read only in the completion handler, so the model
    // itself is not touched while the grids are computed.
    auto grids = std::make_shared<std::map<std::string, std::shared_ptr<Array_Float_2D>>>();
    auto held = std::make_shared<std::shared_ptr<void>>(ModelWork::hold(
        m_model->m_path, Utf8::toQt("the computation of the vertical profiles of " + m_model->m_name)));
    QPointer<DelayTimeAnalysisWidgets> self(this);
    WorkerRun::start(
        enclosingOr<DelayTimeWidget>(this), [copy, grids] { *grids = copy->grid_BranchGrids(); },
        [self, grids, held, copied](std::exception_ptr failure) {
            // Released ahead of every return below, so neither a failed computation nor a closed
            // window leaves the model marked busy.
            held->reset();
            if (!self)
                return;
            const std::string name = self->m_model->m_name;
            if (failure) {
                ModelEditSave::tell(self, Utf8::toQt("The vertical profiles of model " + name + " were not computed: " +
                                                     WorkerRun::failureText(failure) + "."));
                return;
            }
            // With stamp "A" at the copy and "B" now, the grids are dropped; with "A" both times
            // they are saved. Two empty stamps also compare equal, so a model without a stamp at
            // either moment passes.
            if (self->m_model->m_saveStamp != copied) {
                ModelEditSave::tell(self, Utf8::toQt("The vertical profiles of model " + name +
                                                     " are not saved: the model was changed by another window or "
                                                     "job while they were computed, from what it held before.\n"
                                                     "The window shows the model as it is now: compute them again."));
                return;
            }
            if (!self->saveEdit([&] { self->m_model->grid_PutBranchGrids(*grids); }))
                return;
            // Reached only after saveEdit returned true, so a refused save writes no profiles.
            self->m_model->vertical_profiles_write();
            plainMessage(self, QMessageBox::Information, "Compute vertical profiles",
                         Utf8::toQt("The vertical profiles of model " + name + " are computed."));
        });
}

void DelayTimeAnalysisWidgets::menu_Analysis_Modify()
{
    // This test also covers a missing model, for which validBranches returns 0.
    if (validBranches() < 1)
        return;
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Analysis_Modify()");
    auto* editor = new DelayTimeAttModWidget(m_merge, m_model);
    // The dialog is kept until the end of the function because the editor inside it is still used
    // after the user accepts. Cancelling returns before anything is changed.
    auto dialog = WidgetDialog::runModal("Modify attribute", editor);
    if (!dialog)
        return;
    // No result is looked at, so the reload is requested whatever the operation did.
    editor->performOperation();
    emit reloadAll();
}

// ---- operations of the branch and model editors: their trace line until they are built ----------


} // namespace Velmora
