// One pick version per delay-time model: the branch dialog, the analysis dialogs, Pick QC and its
// geometry correction start at the version chosen last in any of them, and the model keeps it
// when it is opened again.

#include "DelayTimeWorkbench.h"
#include "PickWriteHolder.h"
#include "ToolButtons.h"

#include "DelayTime/BranchWidget.h"
#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "DelayTime/DelayTimePickVersion.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Refraction/RefractionSeismicWidget.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Shared/Tables/Table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The line's dataset gets a second pick version "Pick_Back1" (each pick 1 ms later); the merge is
// opened again to list it.
void addPickVersion(SyntheticMergeFixture& f)
{
    const std::string folder = f.datasetPath + "/TraceTable";
    capture([&] {
        auto rows = Table::instance("Trace", 0);
        std::vector<std::pair<std::string, int32_t>> columns;
        {
            DiskTable old(folder, false);
            old.table_sequential(rows, 0, old.m_totalRows, 1, {}, false, true);
            for (int32_t c = 0; c < old.column_count(); ++c)
                columns.emplace_back(old.column_get(c)->Name, old.column_get(c)->Type);
        }
        const auto user = static_cast<size_t>(rows->column_index("Pick_User", DataType::FloatIEEE));
        const auto back = static_cast<size_t>(rows->column_index("Pick_Back1", DataType::FloatIEEE));
        for (size_t r = 0; r < rows->row_count(); ++r)
            rows->putFloat(r, back, rows->getFloat(r, user) + 1.0f);
        std::filesystem::remove_all(folder);
        DiskTable fresh(folder, false);
        for (const auto& [name, type] : columns)
            fresh.construct_addColumn(name, type);
        fresh.construct_addColumn("Pick_Back1", DataType::FloatIEEE);
        fresh.construct_finishedAddingColumns();
        fresh.construct_addTable(rows);
        fresh.saveInfo();
        fresh.lookup_generate();
        f.merge = std::make_shared<Program_Merge>(f.mergeName, f.root);
    });
}

void choose(QComboBox* combo, const QString& text)
{
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    // As a user's choice: the combo's own signal runs.
    combo->setCurrentIndex(at);
}

// The description the model's folder holds (an empty one where it holds none).
std::shared_ptr<DataStore> storedDescription(const std::string& folder)
{
    auto d = QuandorFileSystem::singleton().dataStore_read(folder + "/Description.file");
    return d ? d : DataStore::instance();
}

// The pick version the model's folder keeps ("(none)" where it keeps none).
std::string storedVersion(const std::string& folder)
{
    const auto d = storedDescription(folder);
    return d->value_exists("PickVersion") ? d->value_get("PickVersion") : std::string("(none)");
}

std::string storedVersion(const LineWorkbench& w) { return storedVersion(w.modelPath()); }

// The picking window on shot 1009 with a stream whose move-out item works on the delay-time model
// "DT", set up as its user sets it up (its lines are for the caller to capture).
std::unique_ptr<RefractionSeismicWidget> pickerOnModelDT(const std::shared_ptr<Program_Merge>& merge)
{
    auto picker = std::make_unique<RefractionSeismicWidget>(merge, "Picker", 1, true);
    picker->resize(1300, 900);
    picker->m_idEdit->setText("1009");
    QTest::keyClick(picker->m_idEdit, Qt::Key_Return);
    picker->m_streamEditor->add("StreamItem_UI_MoveoutDelayTime", false);
    auto& item = picker->m_streamEditor->m_sequence->m_items.back();
    item->m_parameters->value_put("ModelName_DelayTime", "DT");
    item->m_parameters->value_putBool("m_chkRemoveTraces", false);
    picker->handleStream();
    return picker;
}

QString analysisDialogVersion(DelayTimeAnalysisWidgets* bar, void (DelayTimeAnalysisWidgets::*run)(),
                              const std::string& grab = "")
{
    QString shown;
    ModalDriver driver;
    driver.press("Delay time analysis", "Cancel", [&](QWidget* dialog) {
        auto* combo = dialog->findChild<QComboBox*>("Pick_Name");
        ASSERT_TRUE(combo);
        shown = combo->currentText();
        if (!grab.empty())
            showAndGrab(dialog, grab);
    });
    capture([&] { (bar->*run)(); });
    driver.finish();
    return shown;
}

QString branchDialogVersion(DelayTimeAnalysisWidgets* bar)
{
    QString shown;
    ModalDriver driver;
    driver.press("Branch Assignment", "Cancel",
                 [&](QWidget* dialog) { shown = dialog->findChild<BranchWidget*>()->m_pickCombo->currentText(); });
    capture([&] { bar->branch_openDialog(); });
    driver.finish();
    return shown;
}

} // namespace

TEST(DelayTimePickVersion, OneVersionAcrossTheModelsDialogsAndKeptWithTheModel)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    addPickVersion(w.f);
    ASSERT_EQ(w.f.merge->trace_pickVersions(), (std::vector<std::string>{"Pick_Back1", "Pick_User"}));
    QuandorAppData::singleton().suggestions_set(false);
    WorkbenchHost host(w.f.merge);
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime("M"); });
    ASSERT_TRUE(window && window->m_dt);
    DelayTimeAnalysisWidgets* bar = window->m_analysisWidget;
    DTPickQCWidget* qc = window->m_pickQCWidget;
    EXPECT_EQ(qc->m_pickCombo->currentText(), "Pick_User");
    EXPECT_EQ(qc->m_geometry->m_pickCombo->currentText(), "Pick_User");

    // The branches drawn on "Pick_Back1": every dialog of the model starts there from now on.
    {
        ModalDriver driver;
        driver.press("Branch Assignment", "OK", [](QWidget* dialog) {
            auto* editor = dialog->findChild<BranchWidget*>();
            EXPECT_EQ(editor->m_pickCombo->currentText(), "Pick_User");
            choose(editor->m_pickCombo, "Pick_Back1");
        });
        driver.press("Interpolate delay times/velocities to shots/stations?", "No");
        capture([&] { bar->branch_openDialog(); });
        driver.finish();
    }
    EXPECT_EQ(storedVersion(w), "Pick_Back1");
    EXPECT_EQ(qc->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(qc->m_geometry->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_Default_NoGrid,
                                    "PickVersionAnalysisDialog"),
              "Pick_Back1");
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_Default_Grid), "Pick_Back1");
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_JustDT), "Pick_Back1");
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_JustV), "Pick_Back1");
    EXPECT_EQ(branchDialogVersion(bar), "Pick_Back1");

    // Chosen in the geometry correction: Pick QC follows, and so do the dialogs.
    capture([&] { choose(qc->m_geometry->m_pickCombo, "Pick_User"); });
    EXPECT_EQ(qc->m_pickCombo->currentText(), "Pick_User");
    EXPECT_EQ(qc->m_geometry->m_update->m_pickName, "Pick_User");
    EXPECT_EQ(storedVersion(w), "Pick_User");
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_Default_NoGrid), "Pick_User");
    EXPECT_EQ(branchDialogVersion(bar), "Pick_User");

    // Chosen in Pick QC: the geometry correction follows and draws from it.
    window->m_tabs->setCurrentWidget(qc);
    host.tabs.resize(1300, 850);
    capture([&] {
        choose(qc->m_pickCombo, "Pick_Back1");
        emit w.f.merge->ipc_selectShot("line", 1009);
    });
    EXPECT_EQ(qc->m_geometry->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(qc->m_geometry->m_update->m_pickName, "Pick_Back1");
    EXPECT_EQ(storedVersion(w), "Pick_Back1");
    const QImage picture = showAndGrab(&host.tabs, "PickVersionPickQC");
    expectDrawn(picture, qc->m_gatherPlot->geometry(), qc->palette().color(QPalette::Window));
    EXPECT_EQ(analysisDialogVersion(bar, &DelayTimeAnalysisWidgets::menu_Analysis_JustV), "Pick_Back1");

    // Opened again: the model's version, in every one of its dialogs.
    DelayTimeWidget* again = nullptr;
    capture([&] { again = host.add_delaytime("M", true); });
    ASSERT_TRUE(again && again->m_dt);
    EXPECT_EQ(again->m_pickQCWidget->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(again->m_pickQCWidget->m_geometry->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(analysisDialogVersion(again->m_analysisWidget, &DelayTimeAnalysisWidgets::menu_Analysis_Default_NoGrid),
              "Pick_Back1");
    EXPECT_EQ(branchDialogVersion(again->m_analysisWidget), "Pick_Back1");
}

// A model saved before it kept a version starts at the one its last analysis used, else at
// "Pick_User"; reading the version writes nothing into the model.
TEST(DelayTimePickVersion, AModelSavedBeforeStartsAtItsLastAnalysisVersion)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    addPickVersion(w.f);
    std::shared_ptr<Model_DT> model;
    capture([&] { model = w.f.merge->delayTime("M", false); });
    ASSERT_TRUE(model && model->m_options);
    ASSERT_FALSE(model->m_options->value_exists("PickVersion"));
    EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_User");
    EXPECT_FALSE(model->m_options->value_exists("PickVersion"));
    EXPECT_FALSE(model->m_options->tree_exists("GriddedAnalysisOptions"));

    model->m_options->tree_get("GriddedAnalysisOptions")->value_put("Pick_Name", "Pick_Back1");
    capture([&] { model->dataStore_save(); });
    EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_Back1");
    std::unique_ptr<DTPickQCWidget> qc;
    capture([&] { qc = std::make_unique<DTPickQCWidget>(w.f.merge, model); });
    EXPECT_EQ(qc->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_EQ(qc->m_geometry->m_pickCombo->currentText(), "Pick_Back1");
    EXPECT_FALSE(model->m_options->value_exists("PickVersion"));

    // A version the user chose wins over the analysis' own.
    capture([&] { DelayTimePickVersion::choose(*model, "Pick_User"); });
    EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_User");
    EXPECT_EQ(storedVersion(w), "Pick_User");
}

// The picking window's geometry correction works on the stream's delay-time model. Another window
// saves the model; a pick version chosen in the picker after that is refused, and the picker reads
// the model again: its choice goes back to the model's version, and the same choice made again is
// saved over the other window's save, which keeps its history line.
TEST(DelayTimePickVersion, APickerChoiceRefusedOverAnotherSaveReadsTheModelAgain)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    // A stream item takes a model by a name of two letters at least.
    createModel(w.f, "DT", twoRefractorBranch());
    addPickVersion(w.f);
    const std::string folder = w.f.merge->delayTime_path("DT");
    std::unique_ptr<RefractionSeismicWidget> picker;
    const Captured opened = capture([&] { picker = pickerOnModelDT(w.f.merge); });
    DelayTimeGeometryWidget* geometry = picker->m_geometryWidget;
    ASSERT_TRUE(picker->m_gather) << opened.out;
    ASSERT_TRUE(geometry->m_model) << opened.out;
    ASSERT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");

    const std::string otherLine = "a line of another window";
    capture([&] {
        Model_DT other(folder, w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
        other.history_add(otherLine, true, true, true);
        ASSERT_TRUE(other.save_lastRefusal().empty()) << other.save_lastRefusal();
    });

    QString refusal;
    {
        ModalDriver driver;
        driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
        capture([&] { choose(geometry->m_pickCombo, "Pick_Back1"); });
        driver.finish();
    }
    EXPECT_TRUE(refusal.contains(ModelEditSave::changedText("DT"))) << refusal.toStdString();
    EXPECT_EQ(storedVersion(folder), "(none)");
    // Read again: the picker shows the version the model holds, and holds the other save.
    EXPECT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
    ASSERT_FALSE(geometry->m_model->m_history.empty());
    EXPECT_EQ(geometry->m_model->m_history.back(), otherLine);
    picker->m_rightTabs->setCurrentIndex(3);
    showAndGrab(picker.get(), "PickerGeometryReadAgain");

    // The same choice made again is saved over the save read.
    capture([&] { choose(geometry->m_pickCombo, "Pick_Back1"); });
    EXPECT_EQ(storedVersion(folder), "Pick_Back1");
    std::shared_ptr<Model_DT> saved;
    capture([&] { saved = std::make_shared<Model_DT>(folder, w.f.merge->geometry_Shot(), w.f.merge->geometry_Station()); });
    EXPECT_TRUE(std::find(saved->m_history.begin(), saved->m_history.end(), otherLine) != saved->m_history.end());
}

// The picking window's geometry correction works on the stream's delay-time model, the object the
// model's delay-time window shares. While another run holds the model's folder (its reading, or a
// job's write) a pick version chosen in the picker is refused, and so is the reading again for
// the same hold: the picker says once that the choice is not saved and then, in a line, that it
// reads the model once the other run has ended; its combo and the model show the folder's version.
// The same choice made again, and the delay-time window's "Set water velocity", are refused too.
// Nothing waits for the holder. Once it has let go, an unrelated save of the object made before
// the reading has landed is refused; then the picker reads the model by itself, and the water
// velocity set again is saved: the folder never holds the refused version.
TEST(DelayTimePickVersion, APickerChoiceRefusedWhileAnotherRunHoldsTheModelNeverReachesTheFolderLater)
{
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "another run reads the model" : "another run writes the model");
        const std::string tag = reading ? "HeldReading" : "HeldWrite";
        LineWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out;
        createModel(w.f, "DT", twoRefractorBranch());
        addPickVersion(w.f);
        QuandorAppData::singleton().suggestions_set(false);
        const std::string folder = w.f.merge->delayTime_path("DT");
        WorkbenchHost host(w.f.merge);
        DelayTimeWidget* window = nullptr;
        std::unique_ptr<RefractionSeismicWidget> picker;
        const Captured opened = capture([&] {
            window = host.add_delaytime("DT");
            picker = pickerOnModelDT(w.f.merge);
        });
        DelayTimeGeometryWidget* geometry = picker->m_geometryWidget;
        ASSERT_TRUE(window && window->m_dt) << opened.out;
        ASSERT_TRUE(geometry->m_model) << opened.out;
        ASSERT_EQ(geometry->m_model, window->m_dt) << "the windows share the merge's object";
        const std::shared_ptr<Model_DT> model = geometry->m_model;
        ASSERT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
        ASSERT_EQ(storedVersion(folder), "(none)");
        picker->m_rightTabs->setCurrentIndex(3);

        SteppedChild holder(tableHolding(folder, reading));
        ASSERT_EQ(holder.next(), 'L');
        const std::string heldLine = "The model DT is " +
                                     std::string(reading ? "being read by another run" : "being written by another run") +
                                     ": it is read once that has ended";

        // The choice: one box, then the line; the combo and the model keep the folder's version.
        QString said;
        {
            ModalDriver driver;
            driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) {
                said = ModalDriver::titleOrText(d);
                const QImage box = showAndGrab(d, "PickerChoice" + tag + "Box");
                EXPECT_GT(countDark(box, box.rect()), 500) << "the box shows no text";
            });
            const Captured c = capture([&] { choose(geometry->m_pickCombo, "Pick_Back1"); });
            driver.finish();
            EXPECT_EQ(c.reports, 0) << c.out;
        }
        EXPECT_TRUE(said.contains("The edit of the model DT is not saved: ")) << said.toStdString();
        EXPECT_TRUE(said.contains("The model is read again.")) << said.toStdString();
        EXPECT_EQ(Utf8::toStd(picker->m_readNotice->notice()), heldLine);
        EXPECT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
        EXPECT_EQ(geometry->m_update->m_pickName, "Pick_User");
        EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_User");
        EXPECT_EQ(storedVersion(folder), "(none)");
        const QImage line = showAndGrab(picker.get(), "PickerChoice" + tag + "Line");
        ASSERT_TRUE(picker->m_readNotice->isVisible());
        EXPECT_GT(countDark(line, QRect(picker->m_readNotice->mapTo(picker.get(), QPoint(0, 0)),
                                        picker->m_readNotice->size())),
                  100)
            << "the line shows no text";

        // Made again, and another window's unrelated edit of the object: refused, saying why.
        for (const char* what : {"the same choice", "the water velocity"}) {
            SCOPED_TRACE(what);
            QString refusal;
            ModalDriver driver;
            const bool choice = std::string(what) == "the same choice";
            Captured c;
            if (choice) {
                driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
                c = capture([&] { choose(geometry->m_pickCombo, "Pick_Back1"); });
            } else {
                driver.press("Set water velocity", "OK",
                             [](QWidget* d) { d->findChild<QLineEdit*>()->setText("1234"); });
                driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
                c = triggerEntry(window->m_analysisWidget->m_databaseButton, "Set water velocity");
            }
            driver.finish();
            EXPECT_EQ(c.reports, 0) << c.out;
            EXPECT_TRUE(refusal.contains(ModelEditSave::unsavedText("DT"))) << refusal.toStdString();
            EXPECT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
            EXPECT_EQ(storedVersion(folder), "(none)");
            EXPECT_FALSE(storedDescription(folder)->value_exists("WaterVelocity"));
        }

        // Let go. A save of the object before the reading has landed (no event has been handled
        // since the holder ended) is refused; the reading then lands by itself.
        holder.tell();
        EXPECT_EQ(holder.wait(), 0) << "a window waited for the holder";
        const Captured early = capture([&] {
            model->m_options->value_putDouble("WaterVelocity", 1111);
            model->dataStore_save();
        });
        EXPECT_EQ(model->save_lastRefusal(), model->save_unsavedRefusal()) << early.out;
        EXPECT_EQ(early.reports, 0) << early.out;
        EXPECT_EQ(storedVersion(folder), "(none)");
        EXPECT_FALSE(storedDescription(folder)->value_exists("WaterVelocity"));
        const Captured landed = capture([&] {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return picker->m_readNotice->notice().isEmpty() && window->m_readNotice->notice().isEmpty(); },
                20000));
        });
        EXPECT_EQ(landed.reports, 0) << landed.out;
        EXPECT_TRUE(model->m_unsaved.empty());
        EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_User");
        EXPECT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
        EXPECT_EQ(window->m_pickQCWidget->m_pickCombo->currentText(), "Pick_User");
        showAndGrab(picker.get(), "PickerChoice" + tag + "ReadAgain");

        // The water velocity set again: saved, and the folder still without the refused version.
        {
            ModalDriver driver;
            driver.press("Set water velocity", "OK", [](QWidget* d) { d->findChild<QLineEdit*>()->setText("1234"); });
            triggerEntry(window->m_analysisWidget->m_databaseButton, "Set water velocity");
            driver.finish();
        }
        EXPECT_EQ(storedDescription(folder)->value_get("WaterVelocity", ""), "1234.000000");
        EXPECT_EQ(storedVersion(folder), "(none)");
        EXPECT_EQ(DelayTimePickVersion::current(*model), "Pick_User");
        EXPECT_EQ(geometry->m_pickCombo->currentText(), "Pick_User");
    }
}
