// The Brenlow import windows over a fixture project home: which project folders are listed, the
// row checks shown in the labels, and the job stores that the launch hands to the job runner.

#include "BrenlowFiles.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/HDF5_BrenlowImportWidget.h"
#include "Shared/Postgresql_BrenlowImportWidget.h"
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The fixture home: "A.1" (seismic file, CSV exports, trace table of 1234567 traces), "B" and
// "C." (not projects), "D.x.y" (no seismic file, CSV exports); data root R1 with "Merges".
class BrenlowHome : public ::testing::Test {
protected:
    // The tree is built under home first; then the shared application data is pointed at root.
    // That object outlives the test, so its old path and path list are read before being
    // overwritten, for TearDown to put back. A widget must be built after this, as its rows come
    // from the folders on disk.
    void SetUp() override
    {
        projects = home / "RefractionProjects";
        project("A.1", true);
        fs::create_directories(projects / "B" / "Versions");
        fs::create_directories(projects / "C." / "Versions");
        project("D.x.y", false);
        fs::create_directories(root / "Merges");
        QuandorAppData& data = QuandorAppData::singleton();
        previousRoot = data.m_quandorPath;
        previousList = data.quandorPathList_get();
        data.path_SetQuandorData(root.str());
        data.quandorPathList_set({root.str()});
    }
    // The data root goes back to the one the tests after these expect: this one is removed.
    void TearDown() override
    {
        QuandorAppData& data = QuandorAppData::singleton();
        data.path_SetQuandorData(previousRoot);
        data.quandorPathList_set(previousList);
    }

    // Builds one importable project. The base name ends at the first dot, so "D.x.y" gives "D".
    // Only V1 gets SHOT.csv and RECEIVER.csv; the CSV folder of V2 stays empty, which makes V2 the
    // version that fails the CSV check. Calling it again on an existing project is fine: the
    // folders are kept and the files written anew, which is how a removed trace table is restored.
    void project(const std::string& name, bool seismic)
    {
        const fs::path p = projects / name;
        const std::string base = name.substr(0, name.find('.'));
        fs::create_directories(p / "Data");
        fs::create_directories(p / "TraceTable");
        fs::create_directories(p / "Versions" / "V1" / "CSV");
        fs::create_directories(p / "Versions" / "V2" / "CSV");
        if (seismic)
            writeText((p / "Data" / (base + "_data.sgy_wcf")).string(), "wcf");
        // The leading empty line and the padded fields are deliberate: the count has to come from
        // the fourth field of the first line that is not blank, and the two-field line after it
        // must not spoil the result.
        writeText((p / "TraceTable" / "Trace.csv").string(), "\n a , b ,c, 1234567\nx,y\n");
        for (const char* file : {"SHOT.csv", "RECEIVER.csv"})
            writeText((p / "Versions" / "V1" / "CSV" / file).string(), "1,2\n");
    }

    // A polygon file of the outside firm, in either byte order.
    void polygon(const std::string& name, const std::vector<double>& xy, bool big)
    {
        // The header is three 32-bit integers: the magic number, 1000 and the point count. Then
        // come the coordinates as 8-byte doubles, x before y. The count is half the number of
        // values, so {0, 0, 10, 0} gives 2 points and a file of 12 + 32 = 44 bytes. The project
        // folder must exist already.
        Bytes bytes;
        putOrdered<int32_t>(bytes, Polygon::BrenlowMagic, big);
        putOrdered<int32_t>(bytes, 1000, big);
        putOrdered<int32_t>(bytes, static_cast<int32_t>(xy.size() / 2), big);
        for (double v : xy) {
            unsigned char raw[8];
            std::memcpy(raw, &v, 8);
            // The bytes in raw are in the order of the host. Taking them from index 7 down to 0
            // gives big-endian output on a little-endian host, which this helper relies on.
            for (int k = 0; k < 8; ++k)
                bytes.push_back(raw[big ? 7 - k : k]);
        }
        writeBytes((projects / name / "polygon.pt").string(), bytes);
    }

    // Sends real key events, so the widget sees the edits a user makes, one change per key. The
    // Backspace is what empties the field when text is "", since keyClicks then sends nothing.
    // While "Taken" is typed the field also holds "T", "Ta" and so on; only the state after the
    // last key is of interest to the callers.
    static void typeName(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    TempDir home;
    TempDir root;
    std::string previousRoot;
    std::vector<std::string> previousList;
    fs::path projects;
};

// Records each start with the execution data it would hand over and when it came.
struct JobRecorder {
    // store is what was read from execution.data at the start; at is in milliseconds since the
    // recorder was made, so only differences between jobs of one recorder have a meaning.
    struct Job {
        std::shared_ptr<DataStore> store;
        qint64 at;
    };
    // Replaces the process starter for the whole program, so no real process runs; returning true
    // reports a successful start. The callback holds this, so the recorder has to stay alive and
    // in place while a launch may happen.
    JobRecorder()
    {
        clock.start();
        Tools_Qt::setProcessStarter([this](const QString& program, const QStringList&) {
            EXPECT_TRUE(program.endsWith("/Quandor_SingleCPU"));
            // Jobs under one data root share this file name, so it is read inside the callback,
            // before a later job can write its own data there.
            const std::string file = QuandorAppData::singleton().m_quandorPath + "/execution.data";
            jobs.push_back({QuandorFileSystem::singleton().dataStore_read(file), clock.elapsed()});
            return true;
        });
    }
    // Clears the starter whichever one is set. A recorder made while another lives takes over the
    // starts, and the older one gets no more.
    ~JobRecorder() { Tools_Qt::setProcessStarter({}); }
    QElapsedTimer clock;
    std::vector<Job> jobs;
};

// A substring match on the raw label text, markup included, which is why a colour name such as
// "darkgreen" can be looked for.
bool contains(QLabel* label, const QString& text) { return label->text().contains(text); }

} // namespace

TEST_F(BrenlowHome, ListsOnlyDottedProjectsAndForSeismicOnlyThoseWithASeismicFile)
{
    Postgresql_BrenlowImportWidget seismic(home.str(), WG::DatasetMethod_Seismic);
    EXPECT_EQ(seismic.m_names, (std::vector<std::string>{"A.1"}));

    Postgresql_BrenlowImportWidget picks(home.str(), WG::DatasetMethod_PDS);
    // The names are in sorted order, and a project's position is its row index in the other member
    // lists too. The size must be right before rows 0 and 1 are used, hence the ASSERT.
    ASSERT_EQ(picks.m_names, (std::vector<std::string>{"A.1", "D.x.y"}));
    EXPECT_EQ(picks.m_baseNames, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(picks.m_newNames[1]->text(), "D");
    EXPECT_EQ(picks.m_versions[0]->count(), 2);
    EXPECT_EQ(picks.m_versions[0]->currentText(), "V1");
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(picks.m_rowOk[r]);
        EXPECT_TRUE(contains(picks.m_status[r], "OK"));
        EXPECT_TRUE(contains(picks.m_countLabels[r], "darkgreen"));
        EXPECT_TRUE(contains(picks.m_countLabels[r], "1,234,567"));
        EXPECT_TRUE(contains(picks.m_csvLabels[r], "CSV conversion OK"));
        EXPECT_TRUE(contains(picks.m_newNameStatus[r], "Name OK"));
    }

    picks.resize(1100, 500);
    const QImage image = showAndGrab(&picks, "brenlow_picks");
    // The dark green trace count of the first row is drawn.
    QLabel* count = picks.m_countLabels[0];
    // The image shows the whole window, so the label's corner is converted to window coordinates
    // before its pixels are scanned.
    const QPoint at = count->mapTo(&picks, QPoint(0, 0));
    bool green = false;
    for (int x = at.x(); x < at.x() + count->width(); ++x)
        for (int y = at.y(); y < at.y() + count->height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Dark green is (0, 100, 0) and passes all three limits; black fails on green and
            // white fails on red and blue. Smoothed glyph edges may fail as well, so one matching
            // pixel is enough.
            green = green || (c.green() > 60 && c.red() < 60 && c.blue() < 60);
        }
    EXPECT_TRUE(green);

    // A missing projects folder gives the headings alone; launching starts nothing.
    TempDir empty;
    Postgresql_BrenlowImportWidget none(empty.str(), WG::DatasetMethod_PDS);
    EXPECT_TRUE(none.m_names.empty());
    JobRecorder recorder;
    none.launch_import();
    EXPECT_TRUE(recorder.jobs.empty());
}

TEST_F(BrenlowHome, TraceTablesAndCsvExportsThatAreNotUsableKeepTheRowInError)
{
    const std::string table = (projects / "A.1" / "TraceTable" / "Trace.csv").string();
    const fs::path csv = projects / "A.1" / "Versions" / "V1" / "CSV";
    // count and csvText are the texts expected in the two labels of row 0 after make has damaged
    // the files. The damage touches one check at a time, so the other label must still show its
    // good text, and either failure alone must put the row in error.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* count;
        const char* csvText;
    };
    const std::vector<Case> cases = {
        {"three fields", [&] { writeText(table, "a,b,c\n"); }, "IO error", "CSV conversion OK"},
        {"five fields", [&] { writeText(table, "a,b,c,4,5\n"); }, "IO error", "CSV conversion OK"},
        {"only blank lines", [&] { writeText(table, "\n\n\n"); }, "IO error", "CSV conversion OK"},
        {"no trace table", [&] { fs::remove(table); }, "IO error", "CSV conversion OK"},
        {"no SHOT.csv", [&] { fs::remove(csv / "SHOT.csv"); }, "1,234,567", "CSV conversion not done"},
        {"empty RECEIVER.csv", [&] { writeText((csv / "RECEIVER.csv").string(), ""); }, "1,234,567",
         "CSV conversion not done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from usable files, because the one before left something broken or
        // removed. The widget is made only after c.make(), as its constructor does the checks.
        writeText(table, "a,b,c,1234567\n");
        for (const char* file : {"SHOT.csv", "RECEIVER.csv"})
            writeText((csv / file).string(), "1,2\n");
        c.make();
        Postgresql_BrenlowImportWidget w(home.str(), WG::DatasetMethod_PDS);
        EXPECT_TRUE(contains(w.m_countLabels[0], c.count)) << w.m_countLabels[0]->text().toStdString();
        EXPECT_TRUE(contains(w.m_csvLabels[0], c.csvText));
        EXPECT_FALSE(w.m_rowOk[0]);
        EXPECT_TRUE(contains(w.m_status[0], "ERROR"));
        JobRecorder recorder;
        // setChecked ticks the box even for a row in error, so the empty job list shows that the
        // launch itself looks at the row's state and not just at the tick.
        w.m_chkImport[0]->setChecked(true);
        w.launch_import();
        EXPECT_TRUE(recorder.jobs.empty());
    }
    // A second version without exports, chosen by the user, puts a good row in error.
    writeText(table, "a,b,c,1234567\n");
    for (const char* file : {"SHOT.csv", "RECEIVER.csv"})
        writeText((csv / file).string(), "1,2\n");
    Postgresql_BrenlowImportWidget w(home.str(), WG::DatasetMethod_PDS);
    ASSERT_TRUE(w.m_rowOk[0]);
    w.m_versions[0]->setCurrentIndex(1);
    // The handler is called directly so that the row is checked for V2 whether or not an index
    // change made by code reaches it.
    w.m_versions[0]->handleCurrChanged(1);
    EXPECT_FALSE(w.m_rowOk[0]);
    EXPECT_TRUE(contains(w.m_csvLabels[0], "CSV conversion not done"));
}

TEST_F(BrenlowHome, NewNamesAreCheckedAsTheUserTypes)
{
    fs::create_directories(root / "Merges" / "Taken");
    Postgresql_BrenlowImportWidget w(home.str(), WG::DatasetMethod_PDS);
    QLineEdit* edit = w.m_newNames[0];
    // The row starts importable, and the last case must make it importable again after three
    // refusals: an error may not stick once the name is good.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "Name too short"}, {"Taken", "Already exists"}, {"../x", "Name not valid"}, {"Fresh", "Name OK"}};
    for (const auto& [name, label] : cases) {
        typeName(edit, name);
        EXPECT_TRUE(contains(w.m_newNameStatus[0], label)) << name.toStdString();
        EXPECT_EQ(w.m_rowOk[0], label == "Name OK") << name.toStdString();
    }
    EXPECT_FALSE(fs::exists(root.path().parent_path() / "x"));

    // A data root that does not exist: chosen in the combo, the row keeps its state until its
    // own name changes.
    const std::string missing = root.str() + "/nowhere";
    std::vector<std::string> roots{root.str(), missing};
    w.m_cmbQuandorData->insertList(roots);
    w.m_cmbQuandorData->setCurrentIndex(1);
    EXPECT_TRUE(w.m_rowOk[0]);
    typeName(edit, "Fresh2");
    EXPECT_TRUE(contains(w.m_newNameStatus[0], "Bad Quandor path"));
    EXPECT_FALSE(w.m_rowOk[0]);
}

TEST_F(BrenlowHome, PolygonChoicesFollowTheFile)
{
    // Two points in little-endian order for row 0, four in big-endian order for row 1. The files
    // must be there before the widget is built, since the choices are filled from them.
    polygon("A.1", {0, 0, 10, 0}, false);
    polygon("D.x.y", {0, 0, 10, 0, 10, 10, 0, 10}, true);
    Postgresql_BrenlowImportWidget w(home.str(), WG::DatasetMethod_PDS);
    QComboBox* bad = w.m_polygonCombos[0];
    ASSERT_EQ(bad->count(), 1);
    EXPECT_EQ(bad->itemText(0), "Polygon not valid");
    EXPECT_FALSE(bad->isEnabled());
    QComboBox* good = w.m_polygonCombos[1];
    ASSERT_EQ(good->count(), 4);
    EXPECT_EQ(good->itemText(3), "Shots and receivers inside");
    good->setCurrentIndex(2);

    JobRecorder recorder;
    w.m_chkImport[0]->setChecked(true);
    w.m_chkImport[1]->setChecked(true);
    w.launch_import();
    ASSERT_EQ(recorder.jobs.size(), 2u);
    // An unusable polygon does not block the import: row 0 still gets its job, with 0 for its
    // single entry. The stored value is the index in the combo, so choice 2 of row 1 arrives as 2.
    // The fallback of -1 keeps a missing key from passing as 0.
    EXPECT_EQ(recorder.jobs[0].store->value_getInt32("poly", -1), 0);
    EXPECT_EQ(recorder.jobs[1].store->value_getInt32("poly", -1), 2);
}

TEST_F(BrenlowHome, LaunchStartsOneJobPerTickedImportableRowHalfASecondApart)
{
    project("E.2", true);
    project("F.3", false);
    project("G.4", false);
    Postgresql_BrenlowImportWidget w(home.str(), WG::DatasetMethod_PDS);
    ASSERT_EQ(w.m_names, (std::vector<std::string>{"A.1", "D.x.y", "E.2", "F.3", "G.4"}));
    // Another data root chosen: no row is re-checked, yet the launch writes it.
    TempDir other;
    std::vector<std::string> roots{root.str(), other.str()};
    w.m_cmbQuandorData->insertList(roots);
    w.m_cmbQuandorData->setCurrentIndex(1);
    // click goes through the box as a user would, and the ASSERT makes sure that the tick was
    // accepted; a disabled box would ignore it.
    for (int r : {0, 1, 2, 3}) {
        w.m_chkImport[r]->click();
        ASSERT_TRUE(w.m_chkImport[r]->isChecked());
    }
    w.m_units[1]->setCurrentIndex(1);
    w.m_newNames[2]->setText("Third");
    // Row 3 is ticked but in error; row 4 is importable but not ticked. The flag of the last
    // check counts: mending row 3's files without a check does not make it importable.
    fs::remove(projects / "F.3" / "TraceTable" / "Trace.csv");
    w.updaterow(3);
    ASSERT_FALSE(w.m_rowOk[3]);
    project("F.3", false);
    ASSERT_TRUE(w.m_rowOk[4]);

    JobRecorder recorder;
    int ticks = 0;
    std::vector<int> ticksAtStart;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(50);
    // Takes the place of the recorder's own starter but still fills its job list and uses its
    // clock, adding the heartbeat count at each start. Ticks come only while events are processed:
    // a pause of 500 ms leaves room for about ten, while a blocking sleep would leave the count
    // unchanged.
    Tools_Qt::setProcessStarter([&](const QString&, const QStringList&) {
        const std::string file = QuandorAppData::singleton().m_quandorPath + "/execution.data";
        recorder.jobs.push_back({QuandorFileSystem::singleton().dataStore_read(file), recorder.clock.elapsed()});
        ticksAtStart.push_back(ticks);
        return true;
    });
    w.launch_import();
    ASSERT_EQ(recorder.jobs.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(recorder.jobs[i].at - recorder.jobs[i - 1].at, 500);
        // The interface thread kept running its timers during each pause.
        EXPECT_GT(ticksAtStart[i], ticksAtStart[i - 1]);
    }

    const std::vector<std::string> keys{"seismic",         "units",          "brenlow_project",
                                        "version",         "poly",           "quandor_project",
                                        "m_lumbra_home",   "m_cmbQuandorData", "ClassName"};
    const char* names[] = {"A.1", "D.x.y", "E.2"};
    const char* units[] = {"Feet", "Meters", "Feet"};
    const char* newNames[] = {"A", "D", "Third"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& s = recorder.jobs[i].store;
        ASSERT_TRUE(s);
        std::vector<std::string> got = s->value_keys();
        std::vector<std::string> want = keys;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        // Both lists are sorted, so the order of the keys is free, but an extra key fails just as
        // a missing one does.
        EXPECT_EQ(got, want);
        // The fallback is the opposite of the expected value, here and in the seismic launch
        // below, so a key that is absent cannot pass.
        EXPECT_FALSE(s->value_getBool("seismic", true));
        EXPECT_EQ(s->value_get("units"), units[i]);
        EXPECT_EQ(s->value_get("brenlow_project"), names[i]);
        EXPECT_EQ(s->value_get("version"), "V1");
        EXPECT_EQ(s->value_getInt32("poly", -1), 0);
        EXPECT_EQ(s->value_get("quandor_project"), newNames[i]);
        EXPECT_EQ(s->value_get("m_lumbra_home"), home.str());
        EXPECT_EQ(s->value_get("m_cmbQuandorData"), other.str());
        EXPECT_EQ(s->value_get(WG::ClassName), "BrenlowDirectImport_Picks");
    }

    Postgresql_BrenlowImportWidget seismic(home.str(), WG::DatasetMethod_Seismic);
    seismic.m_chkImport[0]->setChecked(true);
    JobRecorder again;
    seismic.launch_import();
    ASSERT_EQ(again.jobs.size(), 1u);
    EXPECT_TRUE(again.jobs[0].store->value_getBool("seismic", false));
    EXPECT_EQ(again.jobs[0].store->value_get(WG::ClassName), "BrenlowDirectImport_Seismic");
}

TEST_F(BrenlowHome, Hdf5VariantChecksTheOutputFileAndStartsOneJobForAllRows)
{
    // A remembered output folder that is gone gives way to "HDF5" in the first data root.
    QuandorAppData::singleton().defaults_get()->value_put("HDF5_PATH", root.str() + "/gone");
    {
        // The block ends this widget before the next default path is set, so the two widgets never
        // share the remembered folder.
        HDF5_BrenlowImportWidget fresh(home.str());
        EXPECT_EQ(fresh.m_fsOutputPath->m_edit->text().toStdString(), root.str() + "/HDF5");
        EXPECT_TRUE(fs::is_directory(root / "HDF5"));
    }
    const std::string output = (root / "out").string();
    fs::create_directories(output);
    // The output name comes from the base name, so "A.1" collides with A.h5 while "D.x.y" would
    // write D.h5 and stays free. File and default path must both be in place before the widget is
    // built.
    writeText(output + "/A.h5", "hdf");
    QuandorAppData::singleton().defaults_get()->value_put("HDF5_PATH", output);
    HDF5_BrenlowImportWidget w(home.str());
    ASSERT_EQ(w.m_names, (std::vector<std::string>{"A.1", "D.x.y"}));
    EXPECT_TRUE(contains(w.m_hdfLabels[0], "File already exists"));
    EXPECT_TRUE(contains(w.m_status[0], "ERROR"));
    EXPECT_FALSE(w.m_rowOk[0]);
    EXPECT_TRUE(contains(w.m_hdfLabels[1], "File name OK"));
    EXPECT_TRUE(w.m_rowOk[1]);
    // Whether seismic data can be chosen depends on the project's seismic file and not on the
    // row's state: row 0 is in error here, yet its box is enabled.
    EXPECT_TRUE(w.m_chkSeismic[0]->isEnabled());
    EXPECT_EQ(w.m_chkSeismic[1]->text(), "Not available");
    EXPECT_FALSE(w.m_chkSeismic[1]->isEnabled());
    w.resize(1200, 500);
    showAndGrab(&w, "brenlow_hdf5");

    // Another output folder, typed: stored as the default, every row re-checked.
    const std::string output2 = (root / "out2").string();
    fs::create_directories(output2);
    QLineEdit* path = w.m_fsOutputPath->m_edit;
    path->selectAll();
    QTest::keyClick(path, Qt::Key_Backspace);
    QTest::keyClicks(path, QString::fromStdString(output2));
    EXPECT_EQ(QuandorAppData::singleton().defaults_get()->value_get("HDF5_PATH"), output2);
    EXPECT_TRUE(w.m_rowOk[0]);
    // A missing output folder makes every row not importable.
    QTest::keyClicks(path, "/missing");
    EXPECT_TRUE(contains(w.m_hdfLabels[0], "HDF5 path not valid"));
    EXPECT_FALSE(w.m_rowOk[0]);
    path->setText(QString::fromStdString(output2));
    // setText does not count as typing (it emits no textEdited), so the rows are checked again
    // explicitly before the launch relies on their flags.
    w.update_all();

    w.m_chkImport[0]->setChecked(true);
    w.m_chkImport[1]->setChecked(true);
    w.m_chkSeismic[0]->setChecked(true);
    JobRecorder recorder;
    w.launch_import();
    ASSERT_EQ(recorder.jobs.size(), 1u);
    const auto& s = recorder.jobs[0].store;
    EXPECT_EQ(s->value_get(WG::ClassName), "BrenlowDirectImport_HDF5");
    EXPECT_EQ(s->value_get("m_fs_output_path"), output2);
    EXPECT_EQ(s->value_get("m_lumbra_home"), home.str());
    EXPECT_EQ(s->value_get("m_cmbQuandorData"), root.str());
    // One job carries all rows as parallel lists: entry i of every list belongs to the i-th chosen
    // row, so the lists must have equal length.
    for (const char* key : {"units", "counts", "projects", "versions", "seismic", "poly", "merges"})
        EXPECT_EQ(s->list_get(key).size(), 2u) << key;
    // Row 1 has no seismic file and its box was never ticked, which gives "No". The counts below
    // are plain digits, without the separators shown in the label.
    EXPECT_EQ(s->list_get("seismic"), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(s->list_get("counts"), (std::vector<std::string>{"1234567", "1234567"}));
    EXPECT_EQ(s->list_get("merges"), (std::vector<std::string>{"A", "D"}));

    // No chosen row: no job.
    w.m_chkImport[0]->setChecked(false);
    w.m_chkImport[1]->setChecked(false);
    JobRecorder none;
    w.launch_import();
    EXPECT_TRUE(none.jobs.empty());
}
