// The merge launcher, the merge speed-test panel and the older launcher window: what each starts
// and with which execution data, the saves without a gather, the synthetic survey form, the
// project number, the receiver port left free and the window's end.

#include "Capture.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/AppWidget.h"
#include "Project/MergeLauncherWidget.h"
#include "Project/MergeSpeedTestWidget.h"
#include "Project/UDPWrapper.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableView.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Matches the visible label exactly and returns the first hit, or nullptr when no button carries
// the text. The labels are the handle by which these tests find their buttons, so renaming one in
// the widgets makes the lookup come back null.
QPushButton* button(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Reads the file from disk anew at each call, so it gives what the last launch wrote. It looks
// under the application's data root, whatever root the launched project itself uses.
std::shared_ptr<DataStore> executionData()
{
    return QuandorFileSystem::singleton().dataStore_read(QuandorAppData::singleton().m_quandorPath + "/execution.data");
}

// Gives n rows whose names carry their row index: row 3 holds "project3". A test can therefore
// tell from the stored name which row a launcher took.
std::shared_ptr<Table> projects(int n)
{
    auto t = Table::instance("Projects", 0);
    const auto name = static_cast<size_t>(t->column_index("Name", DataType::Text));
    for (int i = 0; i < n; ++i)
        t->putString(static_cast<size_t>(t->row_add()), name, "project" + std::to_string(i));
    return t;
}

} // namespace

// The root handed to the launcher is a second temporary folder, not the application's own. The
// execution data still has to turn up under the application's root, with the other folder as a
// value inside it, so mixing up the two paths fails the test.
TEST(MergeLauncherWidget, LaunchesTheMergeWindowWithTheMergeAndItsRoot)
{
    TempDir other;
    MergeLauncherWidget w("line", other.str(), nullptr);
    // Has to exist before the click, as it takes note of the starts made during its life.
    RecordingStarter starter;
    QPushButton* launch = button(&w, "Launch merge manager window");
    ASSERT_NE(launch, nullptr);
    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});
    auto store = executionData();
    ASSERT_TRUE(store);
    // The count of two keeps out further keys, such as some left by an earlier launch.
    EXPECT_EQ(store->value_keys().size(), 2u);
    EXPECT_EQ(store->value_get(WG::Merge_Name), "line");
    EXPECT_EQ(store->value_get(WG::QuandorPath), other.str());
    showAndGrab(&w, "MergeLauncher");
}

// Works with marker texts: "7" and "12" are typed into the labels first, and whichever action
// empties a label shows up by the marker that is gone.
TEST(MergeSpeedTestWidget, LoadsDoNothingAndSavesWithoutAGatherOnlyClearTheirLabel)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    MergeSpeedTestWidget w(f.merge);
    EXPECT_EQ(w.m_shot.id->text(), "1000");
    EXPECT_TRUE(w.m_station.loadSeismic->isChecked());
    // Both columns get the same markers, so an action on one column that also touches the other is
    // noticed.
    for (auto* column : {&w.m_shot, &w.m_station}) {
        column->traceCount->setText("7");
        column->saveTime->setText("12");
    }
    QTest::mouseClick(button(&w, "Load shot, save picks"), Qt::LeftButton);
    QTest::mouseClick(button(&w, "Load station, save pick"), Qt::LeftButton);
    EXPECT_FALSE(w.m_shot.gather);
    EXPECT_FALSE(w.m_station.gather);
    EXPECT_EQ(w.m_shot.traceCount->text(), "7") << "the loads change nothing";
    for (auto* column : {&w.m_shot, &w.m_station}) {
        // A statistics view may have no model at all before anything was measured; that counts as
        // zero rows here.
        EXPECT_EQ(column->loadStatistics->model() ? column->loadStatistics->model()->rowCount() : 0, 0);
        EXPECT_EQ(column->saveStatistics->model() ? column->saveStatistics->model()->rowCount() : 0, 0);
    }
    // The saves are called directly, one column at a time. After the shot save the station must
    // still show "12", and only the station's own save clears it.
    w.shot_save();
    EXPECT_EQ(w.m_shot.saveTime->text(), "");
    EXPECT_EQ(w.m_station.saveTime->text(), "12");
    w.station_save();
    EXPECT_EQ(w.m_station.saveTime->text(), "");
    EXPECT_EQ(w.m_shot.traceCount->text(), "7");
    // The trace counts outlived both saves as "7"; it is the reload that empties them.
    w.reload();
    EXPECT_EQ(w.m_shot.traceCount->text(), "");
    EXPECT_EQ(w.m_station.traceCount->text(), "");
    w.resize(900, 600);
    showAndGrab(&w, "MergeSpeedTest");
}

// The checks run from construction to destruction on one object. The end comes last because its
// printed text is compared as a whole.
TEST(AppWidget, ConstructionTimerReceiverAndEnd)
{
    // Held by pointer so that the destructor can run inside a capture at the end, not at the close
    // of the scope.
    std::unique_ptr<AppWidget> w;
    capture([&] { w = std::make_unique<AppWidget>(); });
    EXPECT_EQ(w->orientation(), Qt::Vertical);
    EXPECT_TRUE(w->m_timer.isActive());
    EXPECT_EQ(w->m_timer.interval(), 2000);
    // Asserted, not just expected, because the next lines go through the pointer.
    ASSERT_TRUE(w->m_udp);
    EXPECT_EQ(w->m_udp->m_port, 22022);
    EXPECT_EQ(w->m_udp->m_buffer->length(), 100000u);
    EXPECT_TRUE(w->m_udp->m_queue.empty());
    ASSERT_TRUE(w->m_jobTable);
    EXPECT_EQ(w->m_jobTable->name(), "Jobs");
    EXPECT_EQ(w->m_jobTable->row_count(), 0u);
    EXPECT_EQ(w->m_jobDisplay->rowCount(), 0);
    EXPECT_FALSE(w->m_refractionTable);
    // The receiver is not started: its port is free.
    QUdpSocket probe;
    // The bind also fails if another program on the machine holds this port, hence the socket's
    // error text in the message.
    EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, AppWidget::Port)) << probe.errorString().toStdString();
    probe.close();

    // The lower bound is included, the upper one is not. Every number in this range fits a signed
    // 32-bit int, whose largest value is 2147483647.
    const int id = w->nextProjectID();
    EXPECT_GE(id, 1000);
    EXPECT_LT(id, 2000000000);
    EXPECT_FALSE(w->newProject(nullptr, nullptr));
    showAndGrab(w.get(), "AppWidget");

    const Captured end = capture([&] { w.reset(); });
    // Compared character for character: the first two lines end in a blank before the line break,
    // the third does not. The order of the lines shows terminate announced ahead of wait.
    EXPECT_EQ(end.out, "AppWidget::~AppWidget() \n"
                       "AppWidget::~AppWidget()  m_udp.terminate() \n"
                       "AppWidget::~AppWidget() m_udp.wait()\n");
}

// Goes through the states a click can meet: no table, a table without a current row, then a chosen
// row. Just the last may start a program.
TEST(AppWidget, OpenSelectedStartsTheProjectOfTheCurrentRow)
{
    AppWidget w;
    BoxLayoutWidget* page = w.createRefractionWidget();
    page->resize(700, 400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    RecordingStarter starter;
    QTest::mouseClick(button(page, "Open selected"), Qt::LeftButton);
    EXPECT_TRUE(starter.starts().empty()) << "no table yet";

    w.m_refractionTable = projects(5);
    w.m_refractionDisplay->setTable(w.m_refractionTable, true, true);
    // Qt takes -1, -1 as no current cell. Set explicitly, so the result doesn't depend on what
    // filling the table leaves selected.
    w.m_refractionDisplay->setCurrentCell(-1, -1);
    QTest::mouseClick(button(page, "Open selected"), Qt::LeftButton);
    EXPECT_TRUE(starter.starts().empty()) << "no current row";
    // Row 3 of five is neither the first nor the last, so code taking a fixed row would not yield
    // "project3".
    w.m_refractionDisplay->setCurrentCell(3, 0);
    const Captured c = capture([&] { QTest::mouseClick(button(page, "Open selected"), Qt::LeftButton); });
    EXPECT_TRUE(c.printed("AppWidget::refraction_OpenProject() project3"));
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});
    auto store = executionData();
    ASSERT_TRUE(store);
    // Compares the whole key list. Opening from the table passes the name alone, while the merge
    // launcher passes a root as well.
    EXPECT_EQ(store->value_keys(), std::vector<std::string>{"Merge_Name"});
    EXPECT_EQ(store->value_get("Merge_Name"), "project3");
    showAndGrab(page, "RefractionPage");
    delete page;

    // The other pages alike, each with its key and launch code.
    struct Case {
        // Points at the widget's own shared_ptr, so that the loop can put a new table into the
        // widget. The display is a plain pointer copied when the case is built and must exist by
        // then.
        std::shared_ptr<Table>* table;
        SimpleTableWidget* display;
        void (AppWidget::*open)();
        const char* key;
        const char* code;
    };
    for (const Case& k : {Case{&w.m_gravityTable, w.m_gravityDisplay, &AppWidget::gravity_OpenProject,
                               "GravityProject", "LCGravityProjectWidget"},
                          Case{&w.m_wellTable, w.m_wellDisplay, &AppWidget::wells_OpenProject, "WellCollection",
                               "LCWellCollectionWidget"},
                          Case{&w.m_upholeTable, w.m_upholeDisplay, &AppWidget::uphole_OpenProject, "UpholeSurvey",
                               "LCUpholeSurveyWidget"}}) {
        // A new recorder per round, inside the life of the outer one, so the count of one belongs
        // to this launch alone.
        RecordingStarter each;
        *k.table = projects(2);
        k.display->setTable(*k.table, true, true);
        k.display->setCurrentCell(1, 0);
        capture([&] { (w.*k.open)(); });
        ASSERT_EQ(each.starts().size(), 1u) << k.code;
        EXPECT_EQ(each.starts()[0].arguments, QStringList{k.code});
        // Row 1 of two gives "project1" for all three kinds; what differs is the key it is stored
        // under.
        EXPECT_EQ(executionData()->value_get(k.key), "project1");
    }

    // The tool launchers: an empty store each.
    for (const auto& [slot, code] : {std::pair{&AppWidget::tools_SegyMapEditor, "LCSegyMapEditor"},
                                     std::pair{&AppWidget::tools_ImportedDatabase, "LCASCIIImportDatabase"},
                                     std::pair{&AppWidget::tools_TcpServer, "LCTCPServerWidget"}}) {
        RecordingStarter each;
        capture([&] { (w.*slot)(); });
        ASSERT_EQ(each.starts().size(), 1u) << code;
        EXPECT_EQ(each.starts()[0].arguments, QStringList{code});
        // The round before left "project1" under UpholeSurvey in this file. No keys now means that
        // a launch replaces the file's content and doesn't add to it.
        EXPECT_TRUE(executionData()->value_keys().empty());
    }
}

// Checks the buttons and menu of the pages without showing them, then calls the slots that must
// start no program and leave no file.
TEST(AppWidget, PagesAndSlotsWithoutEffect)
{
    AppWidget w;
    BoxLayoutWidget* refraction = w.createRefractionWidget();
    QPushButton* create = button(refraction, "New project");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(create->menu());
    // A separator is noted as "-", so one comparison covers the texts, their order and the
    // grouping.
    QStringList entries;
    for (QAction* a : create->menu()->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, (QStringList{"Local machine - Binary geometry / picks files", "Local machine - GLI files",
                                    "Local machine - SEG-Y files", "-", "Merge existing projects"}));
    EXPECT_NE(button(refraction, "Reload"), nullptr);
    delete refraction;
    // The list is built before the first round, so all three pages exist at once; each round
    // deletes its own.
    for (const auto& [page, first] : {std::pair{w.createGravityWidget(), "New project"},
                                      std::pair{w.createWellWidget(), "New well collection"},
                                      std::pair{w.createUpholeWidget(), "New uphole collection"}}) {
        EXPECT_NE(button(page, first), nullptr) << first;
        EXPECT_NE(button(page, "Open selected"), nullptr);
        EXPECT_NE(button(page, "Reload table"), nullptr);
        delete page;
    }

    // A new uphole collection would need a project path: nothing is made in the working folder.
    TempDir cwd;
    // The working folder belongs to the whole process. It is kept here and put back before the
    // temporary folder goes out of scope, else later tests would run in a folder that may be gone.
    const fs::path before = fs::current_path();
    fs::current_path(cwd.path());
    RecordingStarter starter;
    const std::vector<void (AppWidget::*)()> idle = {
        &AppWidget::refraction_NewProject_Binary, &AppWidget::refraction_NewProject_GLI,
        &AppWidget::refraction_NewProject_SEGY,   &AppWidget::refraction_NewProject_Merge,
        &AppWidget::gravity_NewProject,           &AppWidget::wells_NewProject,
        &AppWidget::tools_UpholeSurvey,           &AppWidget::test_ZeroMQ};
    const Captured c = capture([&] {
        // Called apart from the list because its printed line is counted below: one call, one
        // line.
        w.uphole_NewProject();
        for (auto slot : idle)
            (w.*slot)();
    });
    fs::current_path(before);
    EXPECT_EQ(c.linesStartingWith("AppWidget::uphole_NewProject()"), 1);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
    EXPECT_TRUE(starter.starts().empty());
}

// Three runs of the same form: accepted as it opens, accepted after edits, and cancelled. Each has
// its own block, so recorder and driver end before the next begin.
TEST(AppWidget, SyntheticSurveyFormStartsTheGeneratorJob)
{
    AppWidget w;
    {
        RecordingStarter starter;
        ModalDriver driver;
        // The answer is arranged before the form opens, since a modal dialog holds the call until
        // it is closed.
        driver.press("Generate synthetic picks", "OK");
        capture([&] { w.tools_Synthetic(); });
        driver.finish();
        ASSERT_EQ(starter.starts().size(), 1u);
        EXPECT_TRUE(starter.starts()[0].program.endsWith("Quandor_SingleCPU"));
        // Unlike the project windows, the job gets no launch code as argument; what to run is
        // named by ClassName in the store.
        EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
        auto job = executionData();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->value_get("ClassName"), "SyntheticExport");
        EXPECT_EQ(job->value_get("leActiveChannelsPerLine"), "240");
        EXPECT_EQ(job->value_get("leV0"), "1000");
        EXPECT_EQ(job->value_get("leZ3"), "100");
        EXPECT_EQ(job->value_get("leName"), "H5_W5");
        EXPECT_EQ(job->value_get("chkGLI"), "0");
        // The 21 keys include ClassName. A field added to the form or taken from it will most
        // likely change this number.
        EXPECT_EQ(job->value_keys().size(), 21u);
    }
    {
        // An emptied field goes as an empty text; the numbers are not checked.
        RecordingStarter starter;
        ModalDriver driver;
        // The function changes the form before OK is pressed. It finds the fields by object name,
        // and the same names serve as keys in the store, so renaming a field changes the job data
        // too.
        driver.press("Generate synthetic picks", "OK", [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("leName")->clear();
            dialog->findChild<QLineEdit*>("leWidth")->setText("wide");
            dialog->findChild<QCheckBox*>("chkGLI")->setChecked(true);
        });
        capture([&] { w.tools_Synthetic(); });
        driver.finish();
        ASSERT_EQ(starter.starts().size(), 1u);
        auto job = executionData();
        // Asked separately from the value, to tell an empty text from a key that was left out.
        EXPECT_TRUE(job->value_exists("leName"));
        EXPECT_EQ(job->value_get("leName"), "");
        EXPECT_EQ(job->value_get("leWidth"), "wide");
        EXPECT_EQ(job->value_get("chkGLI"), "1");
    }
    {
        RecordingStarter starter;
        ModalDriver driver;
        driver.press("Generate synthetic picks", "Cancel");
        capture([&] { w.tools_Synthetic(); });
        driver.finish();
        EXPECT_TRUE(starter.starts().empty());
    }
}
