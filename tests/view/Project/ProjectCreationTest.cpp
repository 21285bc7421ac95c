// The start window's project creation: merged projects, the field-data imports and the Brenlow
// entries (each checked by the job store that reaches the job runner), the image projects made in
// this process, the data-root choice, the MPI relaunch with a job file, and the SEG-Y import scene
// that ends in a new merge listed after its event.

#include "Capture.h"
#include "CreationFormDriving.h"
#include "ReceiverPort.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "JobTestSupport.h"
#include "ReferenceLine.h"
#include "SyntheticRefractionLine.h"
#include "TestSupport.h"
#include "ViewTest.h"
#include "../../core/Imaging/ImagingFixtures.h"

#include "Database/SqliteWidgetDialog.h"
#include "Imaging/Project_Image.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyFirstSampleLabel.h"
#include "Segy/SegyWidget.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Writes just the description of a merge, with no data behind it. An empty method leaves the key
// out altogether, which gives a merge that belongs to neither the picks nor the seismic list.
void writeMerge(const std::string& root, const std::string& name, const std::string& method)
{
    auto store = DataStore::instance();
    if (!method.empty())
        store->value_put(WG::DatasetMethod, method);
    // 3 shots times 50 stations give the 150 traces that the merge table shows in its column 4.
    store->value_putInt64(WG::ShotCount, 3);
    store->value_putInt64(WG::StationCount, 50);
    store->value_putInt64(WG::TraceCount, 150);
    store->value_put(WG::Time, "2026-12-01");
    fs::create_directories(fs::path(root) / "Merges" / name);
    QuandorFileSystem::singleton().dataStore_save(root + "/Merges/" + name + "/Description.file", store);
}

// Every test starts with two data roots: A, B and C in the first, A2, S, N and D in the second. N
// has no dataset method and D has a description that is no store, so each list of merges has to
// cope with both.
class ProjectCreation : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiverPort();
        r1 = root1.str();
        r2 = root2.str();
        writeMerge(r1, "A", "DatasetMethod_PDS");
        writeMerge(r1, "B", "DatasetMethod_Seismic");
        writeMerge(r1, "C", "DatasetMethod_PDS");
        writeMerge(r2, "A2", "DatasetMethod_PDS");
        writeMerge(r2, "S", "DatasetMethod_Seismic");
        writeMerge(r2, "N", "");
        fs::create_directories(fs::path(r2) / "Merges" / "D");
        std::ofstream(fs::path(r2) / "Merges" / "D" / "Description.file") << "not a store";
        QuandorAppData& data = QuandorAppData::singleton();
        // The first root is the current one and both are in the path list. That is why index 1 in
        // a "QuandorData path" selector means the second root in the tests below.
        data.path_SetQuandorData(r1);
        data.quandorPathList_set({r1, r2});
        window = std::make_unique<BasicQuandorAppWidget>();
        window->resize(1100, 700);
    }

    // Chooses an entry of the "Project creation" menu as the user does.
    void create(const QString& entry)
    {
        // The button is found by its text, so renaming it breaks every test that goes through
        // here. A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // to its own checks.
        QPushButton* button = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == "Project creation")
                button = b;
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->menu(), nullptr);
        for (QAction* a : button->menu()->actions())
            if (a->text() == entry) {
                // Triggers the action without opening the menu. A modal dialog behind the entry
                // runs inside this call, so the test's answers must be lined up before create() is
                // called.
                a->trigger();
                return;
            }
        FAIL() << "no entry " << entry.toStdString();
    }

    // The raw content of the job store in the first root. Comparing it before and after a refusal
    // shows that no job was even written, which a look at started programs alone would miss.
    std::string executionBytes() const { return readFile(r1 + "/execution.data"); }

    // Saves a header map with the prestack entries and nothing more. In particular it does not
    // read lag time A, which the first-sample test relies on.
    std::string prestackMap()
    {
        const std::string path = r1 + "/prestack.segy_csv";
        auto map = SegyDictionary::instance();
        map->addPrestack();
        map->saveCSV(path);
        return path;
    }

    // Writes a small file of 3 x 4 = 12 traces with 8 samples each. That is enough for the
    // failed-import test to cut it inside the fourth trace and still have whole ones before the
    // cut.
    std::string segyFile()
    {
        const std::string path = r1 + "/line.sgy";
        ImagingTest::GridSpec g;
        g.ni = 3;
        g.nc = 4;
        ImagingTest::writeSegy(path, 8, ImagingTest::fullGrid(g));
        return path;
    }

    TempDir root1;
    TempDir root2;
    std::string r1;
    std::string r2;
    // Declared last, so the window is destroyed first, while both temporary folders still exist.
    std::unique_ptr<BasicQuandorAppWidget> window;
};

} // namespace

// ---- merged projects ------------------------------------------------------------------------------

TEST_F(ProjectCreation, MergedProjectListsMergesOfTheMethodAndStartsTheMergeJob)
{
    // The recorder has to exist before the menu entry is chosen, because OK in the dialog starts
    // the job at once.
    JobRecorder recorder;
    ModalDriver driver;
    driver.press("New merged project", "OK", [&](QWidget* dialog) {
        auto* table = dialog->findChild<SimpleTableWidget*>();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 3);
        // Rows follow the order of the path list and carry their root in column 1. B and S are
        // missing as seismic merges, N for want of a method, and D because its description cannot
        // be read.
        const std::vector<std::pair<std::string, std::string>> rows = {{"A", r1}, {"C", r1}, {"A2", r2}};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(table->item(r, 0)->text().toStdString(), rows[r].first);
            EXPECT_EQ(table->item(r, 1)->text().toStdString(), rows[r].second);
        }
        EXPECT_EQ(table->item(0, 4)->text(), "150");
        EXPECT_EQ(table->item(0, 5)->text(), "2026-12-01");
        EXPECT_EQ(field<QLineEdit>(dialog, "Bin size")->text(), "200");
        EXPECT_EQ(field<QComboBox>(dialog, "Default units")->currentText(), "Feet");
        // Rows are picked out of order, and the Select flag adds to the selection without clearing
        // it, so all three stay chosen. Only the set of merges matters later, hence the sorted
        // comparison.
        for (int r : {2, 0, 1})
            table->selectionModel()->select(table->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        field<QLineEdit>(dialog, "Name")->setText("M");
        field<QLineEdit>(dialog, "Bin size")->setText("5");
        field<QComboBox>(dialog, "Default units")->setCurrentIndex(1);
        // The new merge is sent to the second root although the first is current. The job must
        // carry the root chosen here, not the application's.
        field<QComboBox>(dialog, "QuandorData path")->setCurrentIndex(1);
        dialog->resize(900, 500);
        const QImage image = showAndGrab(dialog, "merged_project");
        // The three chosen rows are drawn highlighted.
        for (int r = 0; r < 3; ++r) {
            // Takes a pixel just inside the cell's top left corner, where the row's background is
            // seen. A white or grey background has equal red and blue and fails the margin of 60;
            // only a clearly blue highlight passes.
            const QPoint cell = table->viewport()->mapTo(
                dialog, QPoint(table->columnViewportPosition(3) + 2, table->rowViewportPosition(r) + 3));
            const QColor c = image.pixelColor(cell);
            EXPECT_GT(c.blue(), c.red() + 60) << r;
        }
    });
    create("Merge existing projects - Picks only format");
    driver.finish();

    ASSERT_EQ(recorder.jobs.size(), 1u);
    EXPECT_TRUE(recorder.jobs[0].program.endsWith("/Quandor_SingleCPU"));
    // The command line stays empty: all the job needs travels in the store.
    EXPECT_TRUE(recorder.jobs[0].arguments.isEmpty());
    const auto& s = recorder.jobs[0].store;
    ASSERT_TRUE(s);
    // Each entry is "name,root", so two merges of the same name in different roots stay distinct.
    EXPECT_EQ(sorted(s->list_get("Merges")), sorted({"A," + r1, "C," + r1, "A2," + r2}));
    EXPECT_EQ(s->value_get("leSize"), "5");
    EXPECT_EQ(s->value_get("chk_auto_inc"), "1");
    EXPECT_EQ(s->value_get(WG::Merge_Name), "M");
    EXPECT_EQ(s->value_get(WG::QuandorPath), r2);
    EXPECT_EQ(s->value_get(WG::DatasetMethod), "DatasetMethod_PDS");
    EXPECT_EQ(s->value_get(WG::Units), "Meters");
    EXPECT_EQ(s->value_get(WG::ClassName), "ProjectMergeJob_Merges");

    // The seismic entry lists the seismic merges only.
    ModalDriver seismic;
    seismic.press("New merged project", "Cancel", [&](QWidget* dialog) {
        auto* table = dialog->findChild<SimpleTableWidget*>();
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(0, 0)->text(), "B");
        EXPECT_EQ(table->item(1, 0)->text(), "S");
    });
    create("Merge existing projects - Seismic format");
    seismic.finish();
    // The recorder is still listening, so the unchanged count shows that Cancel in the second
    // dialog started nothing.
    EXPECT_EQ(recorder.jobs.size(), 1u);
}

// In this dialog a refusal ends the attempt: after the message no further answer for the dialog is
// lined up, unlike in the SEG-Y import, which stays open.
TEST_F(ProjectCreation, MergedProjectRefusalsAndCancelStartNothing)
{
    struct Case {
        bool select;
        QString name;
        QString message;
    };
    // Each case leaves exactly one thing wrong. The first has a valid name but no row, the other
    // two have a row chosen and a bad name. "../x" would climb out of the "Merges" folder.
    const std::vector<Case> cases = {{false, "M", "Must select at least one dataset"},
                                     {true, "", "Must enter merge name"},
                                     {true, "../x", "Project name not valid"}};
    const std::string before = executionBytes();
    JobRecorder recorder;
    for (const Case& c : cases) {
        ModalDriver driver;
        driver
            .press("New merged project", "OK",
                   [&](QWidget* dialog) {
                       auto* table = dialog->findChild<SimpleTableWidget*>();
                       if (c.select)
                           table->selectionModel()->select(table->model()->index(0, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
                       field<QLineEdit>(dialog, "Name")->setText(c.name);
                   })
            .press("Cannot create new merged project", "OK", says(c.message));
        window->new_merge_picks();
        driver.finish();
    }
    ModalDriver cancel;
    // Everything entered here would be accepted, so it is Cancel alone that keeps the job from
    // starting.
    cancel.press("New merged project", "Cancel", [&](QWidget* dialog) {
        auto* table = dialog->findChild<SimpleTableWidget*>();
        table->selectionModel()->select(table->model()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        field<QLineEdit>(dialog, "Name")->setText("M");
    });
    window->new_merge_picks();
    cancel.finish();
    EXPECT_TRUE(recorder.jobs.empty());
    EXPECT_EQ(executionBytes(), before);
}

// ---- field data -------------------------------------------------------------------------------------

TEST_F(ProjectCreation, SegyImportChecksTheHeaderMapThenTheFilesThenTheName)
{
    const std::string postOnly = ImagingTest::writeMap(r1 + "/post.segy_csv");
    const std::string prestack = prestackMap();
    const std::string segy = r1 + "/shots.sgy";
    // The content is no SEG-Y at all, yet the last part of this test starts an import with it: the
    // dialog takes the file by its path and leaves reading it to the job.
    writeText(segy, "not looked at");
    struct Case {
        std::string map;
        bool file;
        QString name;
        QString message;
    };
    // The cases prove the order of the checks. The first also lacks a file but is refused for its
    // map; the second has a good map and is refused for the missing file; only with both in place
    // does the name come up.
    const std::vector<Case> cases = {{postOnly, false, "P", "SEGY dictionary must have prestack entries"},
                                     {prestack, false, "P", "Must select at least one SEGY file"},
                                     {prestack, true, "a/b", "Project name not valid"},
                                     {prestack, true, "", "Project name not valid"}};
    JobRecorder recorder;
    for (const Case& c : cases) {
        // Each refusal leaves the dialog open with what was entered; Cancel then closes it.
        ModalDriver driver;
        // The message opens on top of a dialog that stays open, so the same title is answered
        // twice: once to press OK and, after the message, once more to look at the fields and
        // cancel.
        driver
            .expect("SEGY import", pressLater("OK",
                                              [&](QWidget* dialog) {
                                                  field<QLineEdit>(dialog, "Header map")
                                                      ->setText(QString::fromStdString(c.map));
                                                  if (c.file)
                                                      dialog->findChild<MultiFileSelectionWidget*>()->addFile(
                                                          QString::fromStdString(segy));
                                                  field<QLineEdit>(dialog, "Project name")->setText(c.name);
                                              }))
            .press("Cannot import SEGY", "OK", says(c.message))
            .press("SEGY import", "Cancel", [&](QWidget* dialog) {
                EXPECT_EQ(field<QLineEdit>(dialog, "Header map")->text().toStdString(), c.map);
                EXPECT_EQ(field<QLineEdit>(dialog, "Project name")->text(), c.name);
                EXPECT_EQ(dialog->findChild<MultiFileSelectionWidget*>()->selected_std().size(), c.file ? 1u : 0u);
            });
        window->new_import_segy();
        driver.finish();
    }
    EXPECT_TRUE(recorder.jobs.empty());

    // Combined into one project; the half second after the start keeps the event loop going.
    int ticks = 0;
    // Ticks are counted only while the event loop runs. If the window slept through the wait after
    // the start, the count would stay at its value from the start and the comparison below would
    // fail.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(50);
    ModalDriver driver;
    driver.press("SEGY import", "OK", [&](QWidget* dialog) {
        field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(prestack));
        dialog->findChild<MultiFileSelectionWidget*>()->addFile(QString::fromStdString(segy));
        field<QLineEdit>(dialog, "Project name")->setText("Both");
        field<QComboBox>(dialog, "Dataset generation")->setCurrentIndex(1);
        checkBox(dialog, "Convert to meters (test purposes)")->setChecked(true);
    });
    int ticksAtStart = -1;
    // Replaces the recorder's starter, because the tick count has to be taken at the very moment
    // of the start. It therefore adds the job to the recorder by hand, reading the store just as
    // the job would find it, and returns true to report a successful start.
    Tools_Qt::setProcessStarter([&](const QString&, const QStringList&) {
        ticksAtStart = ticks;
        recorder.jobs.push_back({"", {}, QuandorFileSystem::singleton().dataStore_read(r1 + "/execution.data")});
        return true;
    });
    window->new_import_segy();
    driver.finish();
    ASSERT_EQ(recorder.jobs.size(), 1u);
    EXPECT_GT(ticks, ticksAtStart);
    const auto& s = recorder.jobs[0].store;
    // Index 1 of "Dataset generation" is the choice that combines the files into one project; the
    // scene test below sees 0 when it is left alone.
    EXPECT_EQ(s->value_getInt32("cmbDatasetMethod", -1), 1);
    EXPECT_EQ(s->value_get("chk_convert_to_meters"), "1");
    EXPECT_EQ(s->list_get("Files"), std::vector<std::string>{segy});
}

// A user without a header map: the refusal names the entries the map needs and keeps the files,
// name and units; the map made in the editor opened from the dialog is selected when the editor
// closes, and the import then starts with everything entered.
TEST_F(ProjectCreation, SegyImportKeepsItsInputAndTakesTheMapMadeInTheEditor)
{
    const std::string segy = segyFile();
    // Nothing exists at this path yet. The file is made by the editor halfway through the sequence
    // below.
    const std::string made = r1 + "/line5.segy_csv";
    JobRecorder recorder;
    ModalDriver driver;
    QImage kept;
    QRect filesRect;
    // The steps form one sequence over nested dialogs: OK without a map, the refusal, the same
    // import dialog again, the editor opened from it, the editor's file dialog, closing the
    // editor, and the final OK. A step out of place would be met by the wrong window.
    driver
        .expect("SEGY import", pressLater("OK",
                                          [&](QWidget* dialog) {
                                              dialog->findChild<MultiFileSelectionWidget*>()->addFile(
                                                  QString::fromStdString(segy));
                                              field<QLineEdit>(dialog, "Project name")->setText("Line5");
                                              field<QComboBox>(dialog, "Units")->setCurrentIndex(1);
                                          }))
        .press("Cannot import SEGY", "OK",
               [](QWidget* box) {
                   const QString text = ModalDriver::titleOrText(box);
                   EXPECT_TRUE(text.contains("No header map is selected")) << text.toStdString();
                   EXPECT_TRUE(text.contains("prestack entries: Shot PointNumber, Shot Easting, Shot Northing, "
                                             "Station PointNumber, Station Easting, Station Northing"))
                       << text.toStdString();
               })
        .expect("SEGY import", pressLater("Open SEG-Y dictionary editor",
                                          [&](QWidget* dialog) {
                                              EXPECT_EQ(field<QLineEdit>(dialog, "Project name")->text(), "Line5");
                                              EXPECT_EQ(field<QComboBox>(dialog, "Units")->currentText(), "Meters");
                                              EXPECT_EQ(dialog->findChild<MultiFileSelectionWidget*>()->selected_std(),
                                                        std::vector<std::string>{segy});
                                              // The picture is taken now but examined after the
                                              // dialogs have closed. The rectangle of the files
                                              // list is kept with it, since the list itself is
                                              // gone by then.
                                              dialog->resize(700, 700);
                                              auto* files = dialog->findChild<MultiFileSelectionWidget*>()->m_view;
                                              filesRect = QRect(files->mapTo(dialog, QPoint(0, 0)), files->size());
                                              kept = showAndGrab(dialog, "segy_import_after_refusal");
                                          }))
        .expect("SEG-Y dictionary editor", [](QWidget* editor) {
            auto* tool = editor->findChild<SegyWidget*>();
            ASSERT_NE(tool, nullptr);
            // newMap() opens a modal file dialog, so it is put off until this handler has
            // returned; the driver is then free to answer that dialog. Passing the tool as context
            // drops the call if the tool is destroyed first.
            QTimer::singleShot(0, tool, [tool] { tool->m_editor->newMap(); });
        })
        .expect("Name of new dictionary file", answerWith(QString::fromStdString(made), "Save"))
        .press("SEG-Y dictionary editor", "Close")
        .expect("SEGY import", pressLater("OK", [&](QWidget* dialog) {
            // Nothing was typed into this field: the dialog took over the path when the editor
            // closed.
            EXPECT_EQ(field<QLineEdit>(dialog, "Header map")->text().toStdString(), made);
        }));
    window->new_import_segy();
    driver.finish();

    // The files list in the picture after the refusal shows the file's name as text.
    ASSERT_FALSE(kept.isNull());
    bool dark = false;
    // Looks for one pixel dark enough to be text and stops both loops as soon as it is found. An
    // empty list on a light background has none.
    for (int x = filesRect.left(); x <= filesRect.right() && !dark; ++x)
        for (int y = filesRect.top(); y <= filesRect.bottom() && !dark; ++y)
            dark = kept.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(dark) << "the files list is blank after the refusal";

    ASSERT_EQ(recorder.jobs.size(), 1u);
    const auto& s = recorder.jobs[0].store;
    EXPECT_EQ(s->value_get("Dictionary"), made);
    EXPECT_EQ(s->list_get("Files"), std::vector<std::string>{segy});
    EXPECT_EQ(s->value_get("leMergeName"), "Line5");
    EXPECT_EQ(s->value_get("cmbUnits"), "Meters");
    // Reading the map back from disk shows that the file made in the editor holds the very entries
    // the refusal asked for.
    auto map = SegyDictionary::instance();
    map->readCSV(made);
    EXPECT_TRUE(map->hasPreStackEntries());
}

// Each dialog gets its own block and driver, so that answers left over from one cannot be used up
// by the next. The single recorder collects the three jobs in the order they were started.
TEST_F(ProjectCreation, Gli3dAndBinaryPicksDialogsWriteTheirStores)
{
    JobRecorder recorder;
    {
        ModalDriver driver;
        driver.press("New Project using GLI3D file", "OK", [&](QWidget* dialog) {
            EXPECT_EQ(field<QLineEdit>(dialog, "Bin size")->text(), "100");
            field<QLineEdit>(dialog, "Project name")->setText("G");
            // Nothing here creates this path, and the job still starts: the dialog hands the text
            // on without looking for the file.
            field<QLineEdit>(dialog, "GLI3D file name")->setText("/data/a.gli");
        });
        create("GLI3D - import one file");
        driver.finish();
    }
    {
        ModalDriver driver;
        driver.press("New project using binary picks", "OK", [&](QWidget* dialog) {
            EXPECT_EQ(field<QLineEdit>(dialog, "Bin size")->text(), "200");
            field<QLineEdit>(dialog, "Project name")->setText("Bin");
            field<QLineEdit>(dialog, "Binary data path")->setText("/data/picks");
            field<QComboBox>(dialog, "QuandorData path")->setCurrentIndex(1);
        });
        create("Binary picks format");
        driver.finish();
    }
    {
        ModalDriver driver;
        driver.press("New Project(s) using GLI3D files", "OK", [&](QWidget* dialog) {
            EXPECT_EQ(field<QLineEdit>(dialog, "Bin size")->text(), "50");
            field<QLineEdit>(dialog, "Root project name")->setText("Many");
            dialog->findChild<MultiFileSelectionWidget*>()->addFile("/data/one.gli");
        });
        create("GLI3D - import multiple files");
        driver.finish();
    }
    ASSERT_EQ(recorder.jobs.size(), 3u);
    const auto& gli = recorder.jobs[0].store;
    // The full key set is compared, so an entry added to or dropped from the job store fails here,
    // even one without a check of its own. Sorting makes the order of the keys irrelevant.
    EXPECT_EQ(sorted(gli->value_keys()), sorted({"leSize", "fsgli", "ClassName", "cmbQuandorData", "leMergeName"}));
    EXPECT_FALSE(gli->list_exists("Files"));
    EXPECT_EQ(gli->value_get("fsgli"), "/data/a.gli");
    EXPECT_EQ(gli->value_get("leSize"), "100");
    EXPECT_EQ(gli->value_get(WG::ClassName), "GliImportJob");
    EXPECT_EQ(gli->value_get("cmbQuandorData"), r1);
    EXPECT_EQ(gli->value_get("leMergeName"), "G");
    const auto& bin = recorder.jobs[1].store;
    EXPECT_EQ(sorted(bin->value_keys()), sorted({"leSize", "fsbin", "ClassName", "cmbQuandorData", "leMergeName"}));
    EXPECT_FALSE(bin->list_exists("Files"));
    EXPECT_EQ(bin->value_get("fsbin"), "/data/picks");
    EXPECT_EQ(bin->value_get(WG::ClassName), "BinaryImportJob");
    EXPECT_EQ(bin->value_get("cmbQuandorData"), r2);
    const auto& many = recorder.jobs[2].store;
    // Both GLI3D dialogs start the same job class. The single import names its file in "fsgli" and
    // has no "Files" list, while this one fills the list.
    EXPECT_EQ(many->list_get("Files"), std::vector<std::string>{"/data/one.gli"});
    // The test sets neither the increment nor the dataset method, so these are the dialog's own
    // defaults.
    EXPECT_EQ(many->value_get("leIncrement"), "1000000");
    EXPECT_EQ(many->value_get("leSize"), "50");
    EXPECT_EQ(many->value_getInt32("cmbDatasetMethod", -1), 0);
    EXPECT_EQ(many->value_get(WG::ClassName), "GliImportJob");

    // Refusals: no GLI3D file; a name that would change the path, in every dialog.
    ModalDriver none;
    none.press("New Project(s) using GLI3D files", "OK", [](QWidget* dialog) {
            field<QLineEdit>(dialog, "Root project name")->setText("Many");
        })
        .press("Cannot import GLI", "OK", says("Must select at least one GLI3D file"));
    window->new_import_multiple_gli3d();
    none.finish();
    // Holds, for each dialog, how to open it, its title, the label of its name field and the title
    // of its refusal. The label differs for the multiple import, which asks for a root name.
    const std::vector<std::tuple<std::function<void()>, QString, QString, QString>> refusals = {
        {[&] { window->new_import_gli3d(); }, "New Project using GLI3D file", "Project name", "Cannot import GLI"},
        {[&] { window->new_import_binary_picks(); }, "New project using binary picks", "Project name",
         "Cannot import binary picks"},
        {[&] { window->new_import_multiple_gli3d(); }, "New Project(s) using GLI3D files", "Root project name",
         "Cannot import GLI"}};
    for (const auto& [open, title, label, refusal] : refusals) {
        ModalDriver driver;
        driver
            .press(title, "OK",
                   [label = label](QWidget* dialog) {
                       // A slash would turn the name into a path of two folders. The file is added
                       // only where the dialog has a file list; without it the multiple import
                       // would be refused for the missing file and never reach the name.
                       field<QLineEdit>(dialog, label)->setText("a/b");
                       if (auto* files = dialog->findChild<MultiFileSelectionWidget*>())
                           files->addFile("/data/one.gli");
                   })
            .press(refusal, "OK", says("Project name not valid"));
        open();
        driver.finish();
    }
    EXPECT_EQ(recorder.jobs.size(), 3u);
}

TEST_F(ProjectCreation, BrenlowEntriesAskForTheHomeFolderFirst)
{
    JobRecorder recorder;
    ModalDriver cancel;
    // The helper needs its namespace here because the local driver of the same name hides it.
    cancel.expect("Select LumbraHome directory", QuandorTest::cancel());
    create("Brenlow projects ==> Just picks");
    cancel.finish();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(recorder.jobs.empty());

    // A home with one importable project: the window opens, and OK starts its import.
    TempDir home;
    // The smallest folder tree that the import window offers as a project. The job later names it
    // "L7", which is the folder name without its ".prj" ending.
    const fs::path p = home / "RefractionProjects" / "L7.prj";
    fs::create_directories(p / "Versions" / "V1" / "CSV");
    fs::create_directories(p / "TraceTable");
    fs::create_directories(p / "Data");
    writeText((p / "TraceTable" / "Trace.csv").string(), "info,Trace,16,42\n");
    writeText((p / "Data" / "L7_data.sgy_wcf").string(), "wcf");
    for (const char* file : {"SHOT.csv", "RECEIVER.csv"})
        writeText((p / "Versions" / "V1" / "CSV" / file).string(), "1\n");
    ModalDriver driver;
    driver.expect("Select LumbraHome directory", answerWith(QString::fromStdString(home.str()), "Choose"))
        .press("Directly import Brenlow project data", "OK", [](QWidget* dialog) {
            QCheckBox* box = checkBox(dialog, "Import");
            ASSERT_NE(box, nullptr);
            // click() behaves like the user's click and also emits clicked(), which setChecked()
            // would not.
            box->click();
        });
    create("Brenlow projects ==> Include seismic");
    driver.finish();
    ASSERT_EQ(recorder.jobs.size(), 1u);
    EXPECT_EQ(recorder.jobs[0].store->value_get(WG::ClassName), "BrenlowDirectImport_Seismic");
    EXPECT_EQ(recorder.jobs[0].store->value_get("quandor_project"), "L7");
    EXPECT_EQ(recorder.jobs[0].store->value_get("m_lumbra_home"), home.str());
}

// ---- image projects ---------------------------------------------------------------------------------

TEST_F(ProjectCreation, ImageProjectNamesAreCheckedBeforeAnythingIsMade)
{
    const std::string corners = r1 + "/corners.csv";
    // The same grid as in the corner test further down, here with all four corners. It is a good
    // file, so each refusal below is due to the name or the root.
    writeText(corners, "1,1,1000,2000\n11,1,1250,2000\n1,21,1000,2250\n11,21,1250,2250\n");
    fs::create_directories(fs::path(r1) / "Images" / "Old");
    // Marks the existing project. If the content is still "kept" at the end, the refused creation
    // did not write over it.
    writeText(r1 + "/Images/Old/grid.csv", "kept");
    struct Case {
        QString name;
        bool root;
        QString message;
    };
    // A single letter counts as no name. The other cases each break one rule only: no root chosen,
    // a project of that name already there, or a name that leads elsewhere.
    const std::vector<Case> cases = {{"a", true, "Must enter name"},
                                     {"Fine", false, "Must select QuandorData directory"},
                                     {"Old", true, "Project already exists"},
                                     {"../x", true, "Name not valid"}};
    for (const Case& c : cases) {
        ModalDriver driver;
        driver
            .press("Create new image project", "OK",
                   [&](QWidget* dialog) {
                       field<QLineEdit>(dialog, "Project name")->setText(c.name);
                       field<QLineEdit>(dialog, "Grid file")->setText(QString::fromStdString(corners));
                       // The dialog holds two lists: the instructions come first and the data
                       // roots last. Leaving the row unset is how the second case goes without a
                       // root.
                       if (c.root)
                           dialog->findChildren<QListWidget*>().back()->setCurrentRow(0);
                   })
            .press("Cannot create project", "OK", says(c.message));
        window->image_new_csv();
        driver.finish();
    }
    EXPECT_EQ(readFile(r1 + "/Images/Old/grid.csv"), "kept");
    // "Images/../x" resolves to "x" directly under the root, so this is where a folder would turn
    // up if the name were let through.
    EXPECT_FALSE(fs::exists(fs::path(r1) / "x"));
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Images" / "Fine"));

    // A grid file that does not import makes no folder.
    writeText(r1 + "/bad.csv", "1,1,1000,2000\n");
    ModalDriver bad;
    bad.press("Create new image project", "OK",
              [&](QWidget* dialog) {
                  // Name and root are valid and the file has just one corner, which cannot fix the
                  // two directions of a grid. The refusal must come before the project folder is
                  // made.
                  field<QLineEdit>(dialog, "Project name")->setText("Bad");
                  field<QLineEdit>(dialog, "Grid file")->setText(QString::fromStdString(r1 + "/bad.csv"));
                  dialog->findChildren<QListWidget*>().back()->setCurrentRow(0);
              })
        .press("Cannot create project", "OK", says("Grid could not be read"));
    window->image_new_csv();
    bad.finish();
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Images" / "Bad"));
}

TEST_F(ProjectCreation, ImageProjectFromCornerCsv)
{
    const std::string corners = r1 + "/corners.csv";
    // Three corners in mixed order are enough. Inlines 1 to 11 cover 250 in X, so 25 per step;
    // crosslines 1 to 21 cover 250 in Y, so 12.5 per step. The corner at inline 1, crossline 21
    // follows from the other three.
    writeText(corners, "11,21,1250,2250\n1,1,1000,2000\n11,1,1250,2000\n");
    // Unit index 1 is Meters and 0 is Feet. Making one project of each shows that the stored unit
    // follows the selector and is not fixed.
    for (const auto& [name, units] : std::vector<std::pair<QString, int>>{{"Pm", 1}, {"Pf", 0}}) {
        ModalDriver driver;
        driver.press("Create new image project", "OK", [&](QWidget* dialog) {
            QListWidget* roots = dialog->findChildren<QListWidget*>().back();
            EXPECT_EQ(roots->count(), 2);
            field<QLineEdit>(dialog, "Project name")->setText(name);
            field<QComboBox>(dialog, "Project units")->setCurrentIndex(units);
            field<QLineEdit>(dialog, "Grid file")->setText(QString::fromStdString(corners));
            // Row 1 is the second root, so both projects must appear under it and not under the
            // current root.
            roots->setCurrentRow(1);
            if (units == 1) {
                dialog->resize(600, 600);
                const QImage image = showAndGrab(dialog, "image_csv");
                // The instructions are drawn in the list on top.
                QListWidget* help = dialog->findChildren<QListWidget*>().front();
                const QRect area(help->viewport()->mapTo(dialog, QPoint(0, 0)), help->viewport()->size());
                // The background colour is read three pixels in from the bottom right corner,
                // beyond the instruction text, so drawn text is what differs from it.
                expectDrawn(image, area, image.pixelColor(area.bottomRight() - QPoint(3, 3)));
            }
        });
        window->image_new_csv();
        driver.finish();
    }
    const std::string folder = r2 + "/Images/Pm";
    const std::vector<std::string> lines = fileLines(folder + "/grid.csv");
    ASSERT_GE(lines.size(), 3u);
    // Each line is inline, crossline, X and Y, with whole bin numbers and exactly three decimals
    // for the coordinates, as in "1,1,1000.000,2000.000".
    const QRegularExpression form("^-?\\d+,-?\\d+,-?\\d+\\.\\d{3},-?\\d+\\.\\d{3}$");
    for (const std::string& line : lines)
        if (!line.empty()) {
            EXPECT_TRUE(form.match(QString::fromStdString(line)).hasMatch()) << line;
        }
    Grid3D grid;
    // Reading the file back checks the grid itself: the bins named in the corner file must map to
    // the same coordinates, within the 0.001 that three decimals can hold.
    ASSERT_TRUE(grid.importCSV(folder + "/grid.csv", true));
    EXPECT_NEAR(grid.worldX(1, 1), 1000, 1e-3);
    EXPECT_NEAR(grid.worldY(1, 1), 2000, 1e-3);
    EXPECT_NEAR(grid.worldX(11, 21), 1250, 1e-3);
    EXPECT_NEAR(grid.worldY(11, 21), 2250, 1e-3);
    EXPECT_NEAR(grid.worldX(11, 1), 1250, 1e-3);
    auto info = QuandorFileSystem::singleton().dataStore_read(folder + "/info.bin");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_get(WG::Units), "Meters");
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(r2 + "/Images/Pf/info.bin")->value_get(WG::Units), "Feet");
}

namespace {

// A post-stack file of 4 x 5 bins of 8 samples written with segyio beside its header map.
std::string postStackFile(const std::string& folder, ImagingTest::GridSpec& g)
{
    // The caller's grid description is filled in as well, so that the caller can work out the
    // expected bins from it.
    g.ni = 4;
    g.nc = 5;
    const std::string segy = folder + "/stack.sgy";
    ImagingTest::writeSegy(segy, 8, ImagingTest::fullGrid(g));
    return segy;
}

} // namespace

// A post-stack file that ends inside a trace makes its project from the whole traces before the
// cut, and the window says where the file ends and what was not read, as every SEG-Y import says it.
TEST_F(ProjectCreation, ImageProjectFromACutSegySaysWhereTheFileEnds)
{
    const std::string map = ImagingTest::writeMap(r1 + "/post.segy_csv");
    ImagingTest::GridSpec g;
    // The cut below leaves 3600 + 15 * 272 + 50 = 7730 bytes: the 3200-byte text header and
    // 400-byte binary header, 15 whole traces, and a stub shorter than a trace header.
    const std::string segy = postStackFile(r1, g);
    // 20 traces of 240 + 32 bytes; the copy ends 50 bytes into trace 16.
    fs::resize_file(segy, 3600 + 15 * 272 + 50);
    QString said;
    ModalDriver driver;
    driver
        .press("Create new image project", "OK",
               [&](QWidget* dialog) {
                   field<QLineEdit>(dialog, "Image project name")->setText("Cut");
                   field<QLineEdit>(dialog, "SEGY dictionary file")->setText(QString::fromStdString(map));
                   field<QLineEdit>(dialog, "SEGY file")->setText(QString::fromStdString(segy));
                   dialog->findChildren<QListWidget*>().back()->setCurrentRow(0);
               })
        .press("holds what the file held before its end", "OK", [&](QWidget* box) {
            // The text is stored and compared after the dialogs have closed, so a mismatch shows
            // the full wording. The driver puts the box's title on the first line and its message
            // after it.
            said = ModalDriver::titleOrText(box);
            showAndGrab(box, "image_project_from_cut_file");
        });
    window->image_new_stack();
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Create new image project\nThe stack DefaultStack holds what the file held before "
                                  "its end: " + segy + " is cut short: file ends inside trace 16: 50 of 272 bytes; the "
                                  "15 whole traces before it are read, the 50 bytes of trace 16 are not.");
    // Opening the project from disk shows that the cut did not stop it from being made: the stack
    // is there under the default name.
    auto project = Project_Image::instance(r1, "Cut");
    EXPECT_EQ(project->stack_list(), (std::vector<std::string>{"DefaultStack"}));
}

TEST_F(ProjectCreation, ImageProjectFromPostStackSegy)
{
    const std::string map = ImagingTest::writeMap(r1 + "/post.segy_csv");
    ImagingTest::GridSpec g;
    const std::string segy = postStackFile(r1, g);

    // A pre-stack map is refused before the file is opened.
    const std::string prestack = prestackMap();
    // Only the map is entered. The refusal names the map although the project name, root and file
    // are missing too, so the map is checked first.
    ModalDriver refused;
    refused
        .press("Create new image project", "OK",
               [&](QWidget* dialog) {
                   field<QLineEdit>(dialog, "SEGY dictionary file")->setText(QString::fromStdString(prestack));
               })
        .press("Cannot import stack", "OK", says("SEGY dictionary must have post stack entries"));
    window->image_new_stack();
    refused.finish();
    // No SEG-Y file chosen.
    ModalDriver noFile;
    noFile
        .press("Create new image project", "OK",
               [&](QWidget* dialog) {
                   // Name, map and root are all good here, which leaves the missing SEG-Y file as
                   // the one reason to refuse. No project folder may be left behind.
                   field<QLineEdit>(dialog, "Image project name")->setText("Img");
                   field<QLineEdit>(dialog, "SEGY dictionary file")->setText(QString::fromStdString(map));
                   dialog->findChildren<QListWidget*>().back()->setCurrentRow(0);
               })
        .press("Cannot import SEGY", "OK", says("Must select a valid SEGY file"));
    window->image_new_stack();
    noFile.finish();
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Images" / "Img"));

    QString interval;
    QString first;
    ModalDriver driver;
    driver.press("Create new image project", "OK", [&](QWidget* dialog) {
        EXPECT_EQ(field<QLineEdit>(dialog, "Imported stack name")->text(), "DefaultStack");
        field<QLineEdit>(dialog, "Image project name")->setText("Img");
        field<QLineEdit>(dialog, "SEGY dictionary file")->setText(QString::fromStdString(map));
        field<QLineEdit>(dialog, "SEGY file")->setText(QString::fromStdString(segy));
        QLineEdit* i = field<QLineEdit>(dialog, "Sample interval");
        QLineEdit* f = field<QLineEdit>(dialog, "First sample time (or depth)");
        // Neither entry can be used as it is: a sample interval of 0 gives all samples the same
        // time, and "abc" is no number.
        i->setText("0");
        f->setText("abc");
        // What the dialog writes back into its edits, seen as it happens.
        QObject::connect(i, &QLineEdit::textChanged, [&](const QString& t) { interval = t; });
        // Both edits are connected after the test has set its own texts, so only what the dialog
        // writes back is caught. The strings live in the test and can still be read once the
        // dialog is gone.
        QObject::connect(f, &QLineEdit::textChanged, [&](const QString& t) { first = t; });
        dialog->findChildren<QListWidget*>().back()->setCurrentRow(0);
    });
    window->image_new_stack();
    driver.finish();
    // The interval is raised to the smallest accepted value and the unreadable start time becomes
    // 0; the import goes on with these instead of being refused.
    EXPECT_EQ(interval, "0.0001");
    EXPECT_EQ(first, "0");

    Grid3D grid;
    ASSERT_TRUE(grid.importCSV(r1 + "/Images/Img/grid.csv", true));
    // segyio wrote CDP X = 1000 + inline and CDP Y = 2000 + crossline on every trace.
    for (int il : {g.i0, g.i0 + g.ni - 1})
        for (int xl : {g.c0, g.c0 + g.nc - 1}) {
            // Tests the four corner bins. The grid was worked out from the trace headers alone, so
            // on the first inline X must be 1000 plus that inline number, whatever the crossline.
            EXPECT_NEAR(grid.worldX(il, xl), 1000 + il, 1e-3);
            EXPECT_NEAR(grid.worldY(il, xl), 2000 + xl, 1e-3);
        }
    EXPECT_TRUE(fs::exists(fs::path(r1) / "Images" / "Img" / "info.bin"));

    // The velocity dialog keeps the same default volume name.
    ModalDriver velocity;
    velocity.press("Create new image project", "Cancel", [](QWidget* dialog) {
        EXPECT_EQ(field<QLineEdit>(dialog, "Imported velocity name")->text(), "DefaultStack");
        EXPECT_EQ(field<QLineEdit>(dialog, "First depth")->text(), "0");
    });
    window->image_new_velocity();
    velocity.finish();
}

TEST_F(ProjectCreation, ImageProjectOpensFromAnActionWithNameAndPath)
{
    // Keeps the image program from really starting and records how it would have been called.
    RecordingStarter starter;
    QAction open("Open image project");
    // The slot reads name and path from the action that sent the signal, so it has to be reached
    // through a connection. The first trigger has neither property and must start nothing.
    QObject::connect(&open, &QAction::triggered, window.get(), &BasicQuandorAppWidget::image_open_project);
    open.trigger();
    EXPECT_TRUE(starter.starts().empty());
    open.setProperty("name", "Img");
    open.setProperty("path", QString::fromStdString(r1));
    open.trigger();
    ASSERT_EQ(starter.starts().size(), 1u);
    // The argument is also the key under which the job store holds the action's text. The
    // project's name and root are found in the store, not on the command line.
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCImageProject"});
    auto store = QuandorFileSystem::singleton().dataStore_read(r1 + "/execution.data");
    EXPECT_EQ(store->value_get("LCImageProject"), "Open image project");
    EXPECT_EQ(store->value_get(WG::Image_Name), "Img");
    EXPECT_EQ(store->value_get(WG::QuandorPath), r1);
    // Called directly, without an action, it does nothing.
    window->image_open_project();
    EXPECT_EQ(starter.starts().size(), 1u);
}

// ---- data root, tools, MPI ------------------------------------------------------------------------

TEST_F(ProjectCreation, SelectPathMakesTheChosenFolderTheDataRoot)
{
    ModalDriver cancel;
    cancel.expect("Select path", [&](QWidget* dialog) {
        // Checked while the dialog is open: the current root is what the remembered path holds at
        // that moment.
        EXPECT_EQ(Tools_Path::instance()->rememberedPath().toStdString(), r1);
        ModalDriver::clickButton(dialog, "Cancel");
    });
    window->selectPath();
    cancel.finish();
    EXPECT_EQ(QuandorAppData::singleton().m_quandorPath, r1);

    ModalDriver driver;
    driver.expect("Select path", answerWith(QString::fromStdString(r2), "Choose"));
    window->selectPath();
    driver.finish();
    EXPECT_EQ(QuandorAppData::singleton().m_quandorPath, r2);
    // The choice also goes into the user's settings, not just into the running program.
    EXPECT_EQ(QSettings().value("Path").toString().toStdString(), r2);
    // The application data is shared by the whole process, so the root that SetUp() chose is put
    // back.
    QuandorAppData::singleton().path_SetQuandorData(r1);
}

TEST_F(ProjectCreation, ImportedCsvDatabaseButtonReachesTheSqliteSeam)
{
    int opened = 0;
    // The hook is static and refers to a local counter, so it is cleared right after the clicks.
    // The second half of the test also needs it gone in order to reach the real editor.
    SqliteWidgetDialog::s_asciiImportHook = [&] { ++opened; };
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->toolTip() == "Open imported CSV database")
            QTest::mouseClick(b, Qt::LeftButton);
    SqliteWidgetDialog::s_asciiImportHook = nullptr;
    // Exactly 1 means that one button carries this tooltip and that its click opens the database
    // once.
    EXPECT_EQ(opened, 1);

    // Without the hook the editor opens on the per-user ASCII-import database.
    ModalDriver driver;
    driver.press("SQLite database editor", "Cancel");
    window->open_ascii_import();
    driver.finish();
    // Counts the dialogs answered, which shows that the editor really appeared.
    EXPECT_EQ(driver.answered(), 1);
}

// Puts a prepared job file into the data root first, as an earlier run would have left it, then
// compares both its content and the names in the folder from before and after Cancel.
TEST_F(ProjectCreation, RelaunchWithAPriorMpiJobOpensMpiOptionsAndCancelChangesNothing)
{
    auto job = DataStore::instance();
    job->value_put("ProcessMPI", "VNS_MPI_Tomography");
    job->value_put(WG::Merge_Name, "A");
    const std::string file = r1 + "/zvk_mpi.data";
    QuandorFileSystem::singleton().dataStore_save(file, job);
    const std::string before = readFile(file);
    std::vector<std::string> listing;
    for (const auto& e : fs::directory_iterator(r1))
        listing.push_back(e.path().filename().string());

    RecordingStarter starter;
    ModalDriver driver;
    driver.press("MPI options", "Cancel", [](QWidget* dialog) {
        bool shown = false;
        // Any label may carry the job name, so the check does not depend on where the form shows
        // it.
        for (QLabel* l : dialog->findChildren<QLabel*>())
            shown = shown || l->text().contains("VNS_MPI_Tomography");
        EXPECT_TRUE(shown);
        showAndGrab(dialog, "mpi_options");
    });
    window->restart_mpi();
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(readFile(file), before);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(r1))
        after.push_back(e.path().filename().string());
    // A directory is listed in no promised order, so both lists are sorted before they are
    // compared. A new, missing or renamed entry makes them differ.
    EXPECT_EQ(sorted(after), sorted(listing));
}

// ---- the scene of a geophysicist ----------------------------------------------------------------

TEST_F(ProjectCreation, SegyImportSceneEndsWithTheNewMergeListed)
{
    const std::string map = prestackMap();
    const std::string segy = segyFile();
    JobRecorder recorder;
    ModalDriver driver;
    driver.press("SEGY import", "OK", [&](QWidget* dialog) {
        field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(map));
        dialog->findChild<MultiFileSelectionWidget*>()->addFile(QString::fromStdString(segy));
        field<QLineEdit>(dialog, "Project name")->setText("Field1");
        dialog->resize(700, 700);
        showAndGrab(dialog, "segy_import");
    });
    create("SEGY data");
    driver.finish();
    ASSERT_EQ(recorder.jobs.size(), 1u);
    const auto& s = recorder.jobs[0].store;
    // Unlike the GLI3D and binary stores, this one also carries a "LaunchID". The list of files is
    // not a value key and is checked on its own.
    EXPECT_EQ(sorted(s->value_keys()), sorted({"ClassName", "Dictionary", "cmbQuandorData", "leMergeName",
                                               "cmbDatasetMethod", "cmbUnits", "chk_convert_to_meters", "LaunchID"}));
    EXPECT_EQ(s->list_get("Files"), std::vector<std::string>{segy});
    EXPECT_EQ(s->value_get(WG::ClassName), "SegyImportHDF5");
    EXPECT_EQ(s->value_get("Dictionary"), map);
    EXPECT_EQ(s->value_get("cmbQuandorData"), r1);
    EXPECT_EQ(s->value_get("leMergeName"), "Field1");
    EXPECT_EQ(s->value_getInt32("cmbDatasetMethod", -1), 0);
    EXPECT_EQ(s->value_get("cmbUnits"), "Feet");
    EXPECT_EQ(s->value_get("chk_convert_to_meters"), "0");

    // What the job would make, made through the data library, then announced.
    SyntheticRefractionLine line;
    // The recorder keeps the job from running, so the test itself makes the dataset and the merge
    // the job was asked for. Only the announcement and what the window does with it remain to be
    // tested.
    fs::create_directories(fs::path(r1) / "datasets");
    const std::string dataset = r1 + "/datasets/Field1";
    bool built = false;
    const Captured making = capture([&] {
        {
            // The inner block destroys the dataset builder before the merge builder opens the same
            // dataset.
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", false);
            for (int shot = 0; shot < 3; ++shot)
                b.add_gather(line.gather(false, shot));
            b.finish();
        }
        MergeBuilder_SeismicDataset m;
        m.datasets = {dataset};
        // The result is carried out of the lambda, because an ASSERT inside it would leave only
        // the lambda and let the test run on.
        built = m.build("Field1", r1);
    });
    ASSERT_TRUE(built) << making.out;
    // Five of the seven folders from SetUp() are listed before the event. The new merge is already
    // on disk at this point and still not counted, so the sixth row can come only from the
    // message.
    ASSERT_EQ(window->mergeTable()->row_count(), 5u);
    bool arrived = false;
    const Captured c = capture([&] {
        QtUDP_Sender::singleton().send_mergeCreated("Field1", r1);
        // The message is handled when the event loop runs, so the test has to wait with the loop
        // going. The wait ends as soon as the sixth row appears; ten seconds is the limit, not the
        // usual time.
        arrived = QTest::qWaitFor([&] { return window->mergeTable()->row_count() == 6; }, 10000);
    });
    ASSERT_TRUE(arrived);
    ASSERT_EQ(window->mergeTable()->row_count(), 6u);
    EXPECT_NE(c.out.find("BasicQuandorAppWidget::ipc_mergeCreated() merge Field1"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("BasicQuandorAppWidget::ipc_mergeCreated() path " + r1), std::string::npos);
    bool listed = false;
    // Name and root have to match in the same row, since a merge is identified by the two
    // together.
    for (size_t r = 0; r < window->mergeTable()->row_count(); ++r)
        listed = listed || (window->mergeTable()->getString(r, 0) == "Field1" && window->mergeTable()->getString(r, 1) == r1);
    EXPECT_TRUE(listed);

    const QImage image = showAndGrab(window.get(), "after_import");
    SimpleTableWidget* t = window->mergeTableWidget();
    int fieldRow = -1;
    // The row is looked up by its text, as the place where the table puts a new merge is not taken
    // for granted.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == "Field1")
            fieldRow = r;
    ASSERT_GE(fieldRow, 0);
    const QPoint cell = t->viewport()->mapTo(window.get(), QPoint(0, t->rowViewportPosition(fieldRow)));
    bool dark = false;
    // Searches the first cell of that row for a dark pixel, to show that the name is really drawn
    // in the window and not just held in the table.
    for (int x = cell.x(); x < cell.x() + t->columnWidth(0); ++x)
        for (int y = cell.y(); y < cell.y() + t->rowHeight(fieldRow); ++y)
            dark = dark || image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);

    // The node-layout comparison tab of the same window: red surface and blue nodes.
    window->tabs()->setCurrentIndex(3);
    const QImage tomo = showAndGrab(window.get(), "after_import_tomo");
    const QRect page(window->tabs()->currentWidget()->mapTo(window.get(), QPoint(0, 0)),
                     window->tabs()->currentWidget()->size());
    int red = 0, blue = 0;
    for (int x = page.left(); x <= page.right(); ++x)
        for (int y = page.top(); y <= page.bottom(); ++y) {
            const QColor c = tomo.pixelColor(x, y);
            // Each comparison adds 1 when it is true. Only pure red and pure blue count, so pixels
            // blended at the edges of a line are left out.
            red += c == QColor(255, 0, 0);
            blue += c == QColor(0, 0, 255);
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

namespace {

// A widget's own rectangle starts at 0,0. This moves it into the coordinates of the ancestor,
// which are those of the ancestor's picture.
QRect placeIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Whether the rectangle of the picture holds a pixel of strong red (red) or strong blue.
bool drawnIn(const QImage& image, const QRect& rect, bool red)
{
    // Clipping to the picture keeps pixelColor() from being asked for points outside it, for
    // instance when the widget reaches past the edge of the window.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int strong = red ? c.red() : c.blue();
            const int other = red ? std::max(c.green(), c.blue()) : std::max(c.green(), c.red());
            // The chosen channel has to be strong and the others weak. A pixel of (200, 30, 30)
            // counts as red; white has 255 in all three and fails the second test, black fails the
            // first.
            if (strong > 150 && other < 100)
                return true;
        }
    return false;
}

} // namespace

// The import dialog says when the first file's first sample lies under the map in its field, and
// that a lag time A the map does not read holds the recording delay.
TEST_F(ProjectCreation, SegyImportDialogShowsTheFirstSampleTimeItsMapGives)
{
    // This test needs recorded field data with real header values, so it is skipped where the data
    // is not there.
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    const std::string plain = prestackMap();
    // Differs from the plain map by the lag time A entry only, so any change in the label comes
    // from that entry.
    const std::string withLag = r1 + "/lag.segy_csv";
    {
        auto map = SegyDictionary::instance();
        map->addPrestack();
        map->addLagTimeA();
        ASSERT_TRUE(map->saveCSV(withLag));
    }
    QString none, beforeText, afterText;
    ModalDriver driver;
    driver.press("SEGY import", "Cancel", [&](QWidget* dialog) {
        auto* label = dialog->findChild<SegyFirstSampleLabel*>();
        ASSERT_NE(label, nullptr);
        // Taken before a map or a file is entered, when the label has nothing to report.
        none = label->text();
        field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(plain));
        auto* files = dialog->findChild<MultiFileSelectionWidget*>();
        files->addFile(QString::fromStdString(line + "/sp01.sgy"));
        // A second file is added although the label speaks of the first one only; its name must
        // not take over.
        files->addFile(QString::fromStdString(line + "/sp02.sgy"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text().contains("sp01.sgy"); }, 10000));
        beforeText = label->text();
        dialog->resize(900, 700);
        const QImage plainShown = showAndGrab(dialog, "segy_import_first_sample_unmapped");
        EXPECT_TRUE(drawnIn(plainShown, placeIn(label, dialog), true)) << "the unread lag time A is not drawn";
        // Only the map changes and the files stay, so the label has to work out its text again for
        // the same file. The wait ends when the text differs from the earlier one.
        field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(withLag));
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() != beforeText; }, 10000));
        afterText = label->text();
        const QImage lagShown = showAndGrab(dialog, "segy_import_first_sample");
        EXPECT_TRUE(drawnIn(lagShown, placeIn(label, dialog), false)) << "the first-sample time is not drawn";
    });
    window->new_import_segy();
    driver.finish();
    EXPECT_TRUE(none.contains("no SEG-Y file selected")) << none.toStdString();
    // Without the entry the sample time is the delay recording time, 0 ms, and the label points
    // out the 100 ms in the header that the map leaves unread.
    EXPECT_TRUE(beforeText.contains("First sample of sp01.sgy at 0 ms (delay recording time, bytes 109-110)"))
        << beforeText.toStdString();
    EXPECT_TRUE(beforeText.contains("lag time A (bytes 105-106) holds 100 ms, the delay recording time 0"))
        << beforeText.toStdString();
    // With the entry the lag is subtracted: 0 - 100 = -100 ms. The hint about an unread value has
    // to disappear, which the check for "holds" covers.
    EXPECT_TRUE(afterText.contains("First sample of sp01.sgy at -100 ms (minus lag time A, bytes 105-106)"))
        << afterText.toStdString();
    EXPECT_FALSE(afterText.contains("holds")) << afterText.toStdString();
}

#ifdef QUANDOR_RUNNER
// An import started here that the runner ends "Failed" says why in this window once its end
// arrives; a file cut inside its fourth trace is refused for the cut, not for its order.
TEST_F(ProjectCreation, AFailedSegyImportSaysWhyInTheProjectWindow)
{
    const std::string map = prestackMap();
    const std::string segy = segyFile();
    int64_t bytesPerTrace = 0;
    {
        Segy reader;
        reader.setFileName(segy);
        ASSERT_TRUE(reader.fileOkay());
        ASSERT_GT(reader.traceCount(), 4);
        // The trace length is taken from the reader instead of being assumed, so the cut falls
        // inside the fourth trace whatever the sample format. The block closes the reader before
        // the file is shortened.
        bytesPerTrace = reader.m_bytesPerTrace;
    }
    // Keeps the 3600 bytes of file header, three whole traces and half of the fourth. With traces
    // of 272 bytes that is 3600 + 816 + 136 = 4552.
    fs::resize_file(segy, uintmax_t(3600 + 3 * bytesPerTrace + bytesPerTrace / 2));

    int runs = 0;
    std::string runnerOut;
    // Here the job is really run, and run to its end, inside the start call. Its messages wait
    // until the window's event loop runs again, so the failure box opens only after the start has
    // returned.
    Tools_Qt::setProcessStarter([&](const QString&, const QStringList&) {
        // The runner as the program starts it: this data root, its datagrams to this window.
        const HomeAt home(r1);
        int status = -1;
        runnerOut = runProgram({QUANDOR_RUNNER}, &status);
        ++runs;
        return true;
    });
    QString shown;
    ModalDriver driver;
    driver
        .press("SEGY import", "OK",
               [&](QWidget* dialog) {
                   field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(map));
                   dialog->findChild<MultiFileSelectionWidget*>()->addFile(QString::fromStdString(segy));
                   field<QLineEdit>(dialog, "Project name")->setText("Cut");
               })
        .press("SEG-Y import failed", "OK", [&](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            showAndGrab(box, "segy_import_failed");
        });
    window->new_import_segy();
    // Two dialogs are expected: the import form and the failure box. The second depends on a
    // message from another process, so the test waits for it with the event loop running, for at
    // most a minute.
    const bool answered = QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000);
    driver.finish();
    // The starter refers to locals of this test and is kept beyond it, so it is taken away before
    // they go out of scope.
    Tools_Qt::setProcessStarter({});
    ASSERT_EQ(runs, 1);
    ASSERT_TRUE(answered) << runnerOut.substr(0, 20000);
    EXPECT_TRUE(shown.startsWith("cut short: file ends inside trace 4: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(segy))) << shown.toStdString();
    // A cut file also lacks part of its last gather, so a check of the trace order could complain
    // first. The user must be told about the cut, which is the actual cause.
    EXPECT_FALSE(shown.contains("not all shot-sorted")) << shown.toStdString();
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Merges" / "Cut"));
}
#endif
