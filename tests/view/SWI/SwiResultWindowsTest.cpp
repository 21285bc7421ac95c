// The inversion-result windows, the chooser and the picked-velocity map on the fixture merge:
// the openers, the coloured map and the dragged profile, the CSV export, the mouse actions, the
// chooser's lists and reloads, and the picked-velocity list and its messages.

#include "SwiTestSupport.h"

#include "SWI/SWI_InversionCollectionProfile_PR.h"
#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_MDI_InversionSolutionWidget.h"
#include "SWI/SWI_MDI_PickedTimeWidget.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_SelectInversionWidget.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Shared/ComboStringList.h"
#include "SWI/SWI_WindowTools.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Graphics/Painter_ImageWrapper.h"

#include <QGridLayout>
#include <QToolButton>

#include "FileContents.h"
#include "FileDialogAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Finds the main windows that stand on their own, leaving out the surface-wave main window itself.
// Hidden ones are skipped because a closed window can stay in Qt's list until it is deleted.
std::vector<QMainWindow*> separateWindows()
{
    std::vector<QMainWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && !qobject_cast<SWI_MainWIndow*>(w) && m->isVisible())
            found.push_back(m);
    return found;
}

// Builds a model whose values can be recognised in the export. The average error is 1.5 plus the
// id, so shot 3 gives 4.5 and shot 7 gives 8.5. Layer i is 5 + i thick with Vs 200 + 100 * i, the
// half-space follows as index n, and Vp is twice Vs.
std::shared_ptr<SWI_Inversion_Results_Shot> model(int64_t id, double x, double y, int n)
{
    auto m = swiModel(n, [](int i) { return 5.0 + i; }, [](int i) { return 200.0 + 100 * i; }, 2, 2000);
    m->ShotID = id;
    m->X = x;
    m->Y = y;
    m->AverageError = 1.5 + id;
    m->MaximumError = 9;
    return m;
}

// The solution window alone, as the main window's button makes it.
struct Solutions {
    // The parameter hides the member of the same name, hence the explicit this-> when the project
    // is stored. The default is the project whose map cells the other tests measure in steps of
    // 50.
    explicit Solutions(const SwiFixture& f, const std::string& project = "P")
    {
        capture([&] {
            merge = f.merge();
            this->project = std::make_shared<SWI_Model>(project, f.projectPath(project));
            w = std::make_unique<SWI_MDI_InversionSolutionWidget>(merge, this->project, std::make_shared<SWI_Math>());
        });
        // A fixed size gives the map enough room for mouse tests that work in pixels, such as the
        // 100-pixel drag.
        w->resize(900, 900);
        ready(w.get(), w->m_map);
    }
    std::shared_ptr<Program_Merge> merge;
    std::shared_ptr<SWI_Model> project;
    // Declared last, so the window is destroyed before the project and the merge it was built
    // from.
    std::unique_ptr<SWI_MDI_InversionSolutionWidget> w;
};

} // namespace

TEST(SwiResultWindows, OpenersGiveParentlessWindowsThatOutliveTheMainWindow)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // Written before any window opens, so that the result window finds the run when it fills its
    // list.
    f.writeResults("P", "run1");
    auto win = std::make_unique<SwiWindow>(f);
    // Kept as a copy because the separate windows carry the main window's title and are compared
    // with it further down.
    const QString title = win->w->windowTitle();
    // The picked-velocity map opens anew on every press.
    capture([&] { buttonNamed(win->w->m_toolbar, "Pick QC display - map view")->click(); });
    // A second press must add another subwindow instead of raising the first, which is why two
    // maps are counted below.
    capture([&] { buttonNamed(win->w->m_toolbar, "Pick QC display - map view")->click(); });
    int maps = 0;
    for (QMdiSubWindow* sub : win->w->m_mdi->subWindowList())
        if (qobject_cast<SWI_MDI_PickedTimeWidget*>(sub->widget())) {
            ++maps;
            EXPECT_EQ(sub->windowTitle(), "Picked phase velocities");
        }
    EXPECT_EQ(maps, 2);
    // Two buttons pressed twice each give the four separate windows expected below. Unlike the
    // maps, they are not children of the MDI area.
    for (const char* button : {"MASW inversion results", "Wave equation inversion"})
        for (int press = 0; press < 2; ++press)
            capture([&] { buttonNamed(win->w->m_toolbar, button)->click(); });
    QApplication::processEvents();
    auto windows = separateWindows();
    // An assertion rather than an expectation, since the rest of the test relies on these windows
    // being there.
    ASSERT_EQ(windows.size(), 4u);
    for (QMainWindow* m : windows) {
        EXPECT_EQ(m->windowTitle(), title);
        EXPECT_GE(m->centralWidget()->minimumWidth(), 600);
        EXPECT_GE(m->centralWidget()->minimumHeight(), 600);
    }
    // The result window lists the run with a coloured map.
    SWI_MDI_InversionSolutionWidget* results = nullptr;
    // Both result windows match the cast, and the loop keeps the last one it meets. They show the
    // same run, so either will do.
    for (QMainWindow* m : windows)
        if (auto* r = qobject_cast<SWI_MDI_InversionSolutionWidget*>(m->centralWidget()))
            results = r;
    ASSERT_TRUE(results);
    EXPECT_EQ(results->m_solutions->currentText(), "run1");
    ASSERT_EQ(baseOf<SWI_InversionCollection_PR>(results->m_map).size(), 1u);
    EXPECT_TRUE(baseOf<SWI_InversionCollection_PR>(results->m_map)[0]->m_cells);
    // Closes the main window and then destroys it. The four others must still be visible
    // afterwards, which shows that none of them belongs to it.
    win->w->close();
    win.reset();
    QApplication::processEvents();
    EXPECT_EQ(separateWindows().size(), 4u);
    // The function returns a list of its own, so closing windows inside the loop does not disturb
    // the iteration.
    for (QMainWindow* m : separateWindows())
        m->close();
    QApplication::processEvents();
    // Deletions requested with deleteLater are not carried out by processEvents outside a running
    // event loop. Sending them explicitly removes the closed windows before the fixture goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SwiResultWindows, MapProfileAndExport)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "run1");
    Solutions s(f);
    SWI_MDI_InversionSolutionWidget& w = *s.w;
    // One run was written, so one entry is expected. The window loads it without any selection
    // being made, as the collection is checked right after.
    ASSERT_EQ(w.m_solutions->count(), 1);
    ASSERT_TRUE(w.m_collection);
    EXPECT_TRUE(w.m_collection->GridsValid);
    EXPECT_DOUBLE_EQ(w.m_collection->CellSize, 50);
    EXPECT_EQ(w.m_collection->NY, 3);
    EXPECT_EQ(w.m_collection->NX, 14);
    // With one layer, index 1 is the half-space. The grid keeps the 14 columns of the collection,
    // while its 3 rows are raised to 10.
    ASSERT_TRUE(w.m_collection->GridsVs[1]);
    EXPECT_EQ(w.m_collection->GridsVs[1]->m_length1, 14);
    // The map grids hold at least 10 nodes a side.
    EXPECT_EQ(w.m_collection->GridsVs[1]->m_length2, 10);
    const auto cells = baseOf<SWI_InversionCollection_PR>(w.m_map);
    ASSERT_EQ(cells.size(), 1u);
    auto xb = Bounds::instance(), yb = Bounds::instance();
    cells[0]->pri_WorldBounds(xb, yb, 1000);
    // Cell [0][0] is centred on the grid's first node (its lower-left corner at min − s/2).
    EXPECT_DOUBLE_EQ(cells[0]->m_cells->m_x0, w.m_collection->XRange->m_min);
    EXPECT_DOUBLE_EQ(cells[0]->m_cells->m_y0, -50);
    // The bounds follow the enlarged grid, not the survey: 10 rows of 50 starting from -50 reach
    // 450, although the collection itself has just 3 rows.
    EXPECT_NEAR(yb->m_min, -100, 1e-9);
    EXPECT_NEAR(yb->m_max, 450, 1e-9);
    // One layer: "Layer 1" and "Half space"; the plot type enables one list at a time.
    EXPECT_EQ(w.m_velocityLayer->count(), 2);
    EXPECT_EQ(w.m_velocityLayer->itemText(1), "Half space");
    EXPECT_EQ(w.m_thicknessLayer->count(), 1);
    EXPECT_TRUE(w.m_velocityLayer->isEnabled());
    EXPECT_FALSE(w.m_thicknessLayer->isEnabled());
    // Switching to the thickness plot hands over from one list to the other. The half-space has no
    // thickness, so this list is one entry shorter than the velocity list.
    w.m_plotType->setCurrentIndex(1);
    EXPECT_FALSE(w.m_velocityLayer->isEnabled());
    EXPECT_TRUE(w.m_thicknessLayer->isEnabled());
    w.m_plotType->setCurrentIndex(0);
    // Picks the half-space velocity, so the map is redrawn from the grid whose size was checked
    // above.
    w.m_velocityLayer->setCurrentIndex(1);

    // A 100-pixel drag in "Drag line to view profile" sends 0; the profile is drawn under the
    // map's black line.
    w.m_mouseAction->setCurrentIndex(1);
    EXPECT_EQ(handlersOf(w.m_map).back(), "LineDragUIH");
    // Attached right before the drag, so the codes it collects come from the drag and not from
    // building the window or changing lists.
    MessageSpy spy(s.project);
    const QPoint a = pixelOf(w.m_map, 100, 0), b = a + QPoint(100, 0);
    capture([&] { drag(w.m_map->m_painter, a, b, Qt::LeftButton); });
    // The whole drag sends one message. Intermediate mouse moves must not add to the list.
    EXPECT_EQ(spy.codes, std::vector<int>{0});
    ASSERT_TRUE(s.project->ProfileLine);
    ASSERT_TRUE(w.m_line);
    EXPECT_TRUE(w.m_collection->LineValid);
    // The profile appears in the lower plot as a section, while the same line is laid over the
    // map.
    ASSERT_EQ(baseOf<SWI_InversionCollectionProfile_PR>(w.m_profile).size(), 1u);
    ASSERT_EQ(overlayOf<PR_LineSegment>(w.m_map).size(), 1u);
    // A drag of 12 pixels or less sets no line.
    const auto line = s.project->ProfileLine;
    // Moves 6 pixels in each direction, 12 in total or about 8.5 along the diagonal, so it is too
    // short by either measure.
    capture([&] { drag(w.m_map->m_painter, a, a + QPoint(6, 6), Qt::LeftButton); });
    // Compares pointers: the earlier line object must still be in place, not an equal copy made by
    // the short drag.
    EXPECT_EQ(s.project->ProfileLine, line);

    const QImage image = showAndGrab(&w, "SolutionWindow");
    // The picture shows the whole window, while pixelOf counts from the map's painter. This offset
    // takes one to the other.
    const QPoint mapOrigin = w.m_map->m_painter->mapTo(&w, QPoint(0, 0));
    // Map cells coloured by the scale, a black dot on an inverted location, the black line.
    const auto shot = w.m_collection->ShotMap.begin()->second;
    expectColor(image, mapOrigin + pixelOf(w.m_map, shot->X, shot->Y), QColor(0, 0, 0));
    // Taken 20 to the east and at northing 30, away from the black dot and from the line along
    // northing 0. The colour scale is recognised by its channels not being equal, as they are in
    // white, black and grey.
    const QColor cell = image.pixelColor(mapOrigin + pixelOf(w.m_map, shot->X + 20, 30));
    EXPECT_FALSE(cell.red() == cell.green() && cell.green() == cell.blue()) << cell.name().toStdString();
    // The line was dragged horizontally, so the middle of its eastings at its first northing is a
    // point on it.
    expectColor(image, mapOrigin + pixelOf(w.m_map, line->m_x1 + 0.5 * (line->m_x2 - line->m_x1), line->m_y1),
                QColor(0, 0, 0));
    const QPoint profileOrigin = w.m_profile->m_painter->mapTo(&w, QPoint(0, 0));
    expectDrawn(image, QRect(profileOrigin, w.m_profile->m_painter->size()), QColor(255, 255, 255));

    // The export: metres as stored, ascending shot id, no header.
    const fs::path csv = fs::path(f.root) / "out.csv";
    // The file dialog blocks until it is answered, so the answer has to be set up before the
    // export starts.
    ModalDriver driver;
    driver.expect("CSV file name", answerWith(QString::fromStdString(csv.string()), "Save"));
    capture([&] { w.export_to_csv(); });
    driver.finish();
    const std::string text = readFile(csv.string());
    // Searching backwards from position 0 can match at the very start alone, so this says that the
    // text begins with a location and has no header before it.
    EXPECT_EQ(text.rfind("Location,", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("10.000000,200.000000,"), std::string::npos);
    // The half-space has no thickness, and -9999 stands in its column.
    EXPECT_NE(text.find("\n-9999,400.000000,"), std::string::npos);
}

TEST(SwiResultWindows, ExportFormatEmptyFolderAndShortNames)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    {
        // This window is closed with its block, before the result files are written. The second
        // one below then starts with both files present.
        Solutions s(f);
        // No result: an empty list, the export refused with a message.
        EXPECT_EQ(s.w->m_solutions->count(), 0);
        // No result has been written, yet the folder for them is there once the window has been
        // opened.
        EXPECT_TRUE(fs::is_directory(f.projectPath("P") + "/inversions"));
        ModalDriver driver;
        // Refusing is a message box that waits for OK. The extra function reads its text before
        // the button is pressed.
        driver.press("Cannot export", "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("No valid solution"));
        });
        capture([&] { s.w->export_to_csv(); });
        driver.finish();
    }
    // Shot 7 is written before shot 3, so the export has to sort by id to give the order expected
    // below.
    f.writeModels("P", "two", 1, {model(7, 700.5, 10, 1), model(3, 300.25, -5, 1)});
    f.writeModels("P", "zero", 0, {model(5, 1, 2, 0)});
    Solutions s(f);
    ASSERT_EQ(s.w->m_solutions->count(), 2);
    // The runs are listed by name, which makes "two" the one loaded at first and "zero" index 1.
    EXPECT_EQ(s.w->m_solutions->itemText(0), "two");
    const fs::path csv = fs::path(f.root) / "two.csv";
    ModalDriver driver;
    driver.expect("CSV file name", answerWith(QString::fromStdString(csv.string()), "Save"));
    capture([&] { s.w->export_to_csv(); });
    driver.finish();
    // A location line holds X, Y, the number of layers and the average error: shot 3 gives 300.25,
    // -5, 1 and 1.5 + 3 = 4.5. A line for each layer follows with thickness, Vs, Vp and density,
    // then the half-space. The maximum error of 9 is not written.
    EXPECT_EQ(readFile(csv.string()), "Location,300.250000,-5.000000,1,4.500000\n"
                                      "5.000000,200.000000,400.000000,2000.000000\n"
                                      "-9999,300.000000,600.000000,2000.000000\n"
                                      "Location,700.500000,10.000000,1,8.500000\n"
                                      "5.000000,200.000000,400.000000,2000.000000\n"
                                      "-9999,300.000000,600.000000,2000.000000\n");
    // A cancelled dialog writes nothing and says nothing.
    fs::remove(csv);
    {
        ModalDriver cancelled;
        cancelled.expect("CSV file name", cancel());
        capture([&] { s.w->export_to_csv(); });
        cancelled.finish();
        // Exactly one dialog was answered, so cancelling brought up no message after the file
        // dialog. The earlier file was removed first, so its absence shows that nothing was
        // written.
        EXPECT_EQ(cancelled.answered(), 1);
    }
    EXPECT_FALSE(fs::exists(csv));

    // N = 0: only "Half space" to show, no thickness layer.
    s.w->m_solutions->setCurrentIndex(1);
    EXPECT_EQ(s.w->m_solutions->currentText(), "zero");
    // Without layers, index 0 is the half-space itself, so the velocity list still has one entry
    // while the thickness list is empty.
    EXPECT_EQ(s.w->m_velocityLayer->count(), 1);
    EXPECT_EQ(s.w->m_velocityLayer->itemText(0), "Half space");
    EXPECT_EQ(s.w->m_thicknessLayer->count(), 0);
    // Checks the lines without going through the dialog. With no layers the half-space takes the
    // first velocity, 200, and the error is 1.5 + 5 = 6.5.
    EXPECT_EQ(SWI_WindowTools::resultLines(*s.w->m_collection),
              (std::vector<std::string>{"Location,1.000000,2.000000,0,6.500000", "-9999,200.000000,400.000000,2000.000000"}));
}

TEST(SwiResultWindows, MouseActionsSelectShots)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("PF", "run1");
    Solutions s(f, "PF");
    SWI_MDI_InversionSolutionWidget& w = *s.w;
    // Returns the gather at position k in the order of the project's map, which is sorted by key.
    // The positions 2 and 5 are far enough apart for a click on one not to select the other.
    auto shotNear = [&](int k) { return std::next(s.project->Gathers.begin(), k)->second; };
    const auto g2 = shotNear(2), g5 = shotNear(5);
    MessageSpy spy(s.project);
    // Mode 0: left and middle presses select the nearest shot and send 2; a right press nothing.
    EXPECT_EQ(handlersOf(w.m_map).back(), "MouseClickUIH");
    capture([&] { clickAt(w.m_map, g2->m_midpointEasting, g2->m_midpointNorthing, Qt::LeftButton); });
    // Compares the shot's easting, which tells the shots of this line apart.
    EXPECT_EQ(s.project->ActiveGather->m_shotEasting, g2->m_shotEasting);
    capture([&] { clickAt(w.m_map, g5->m_midpointEasting, g5->m_midpointNorthing, Qt::MiddleButton); });
    EXPECT_EQ(s.project->ActiveGather->m_shotEasting, g5->m_shotEasting);
    // Clicks on the other shot, so that a right press acting like the left one would change the
    // active gather and add a third code.
    capture([&] { clickAt(w.m_map, g2->m_midpointEasting, g2->m_midpointNorthing, Qt::RightButton); });
    EXPECT_EQ(s.project->ActiveGather->m_shotEasting, g5->m_shotEasting);
    EXPECT_EQ(spy.codes, (std::vector<int>{2, 2}));
    // Shift in a project without picks: the nearest of all shots.
    capture([&] { clickAt(w.m_map, g2->m_midpointEasting, g2->m_midpointNorthing, Qt::LeftButton, Qt::ShiftModifier); });
    ASSERT_TRUE(s.project->ActiveGather);
    EXPECT_EQ(s.project->ActiveGather->m_shotEasting, g2->m_shotEasting);
    // Mode 2: every move sends 2.
    spy.codes.clear();
    w.m_mouseAction->setCurrentIndex(2);
    capture([&] {
        moveTo(w.m_map, g5->m_midpointEasting, g5->m_midpointNorthing);
        moveTo(w.m_map, g2->m_midpointEasting, g2->m_midpointNorthing);
    });
    // At least one message per move is required, but Qt may deliver extra move events, so the
    // number is not fixed. The next line makes sure that no other code is mixed in.
    EXPECT_GE(spy.codes.size(), 2u);
    EXPECT_EQ(std::count(spy.codes.begin(), spy.codes.end(), 2), long(spy.codes.size()));
    EXPECT_EQ(s.project->ActiveGather->m_shotEasting, g2->m_shotEasting);
    // The reload button reads the current file again; a new file appears after reload_solutions.
    f.writeResults("PF", "run2");
    // The list was filled before run2 was written, so it has to be read again from the folder to
    // grow to two.
    capture([&] { w.reload_solutions(); });
    EXPECT_EQ(w.m_solutions->count(), 2);
}

TEST(SwiResultWindows, ChooserListsProjectsAndResults)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "common");
    // Written after "common" but listed before it, so the names are sorted and "common" is index 1
    // below.
    f.writeResults("P", "a");
    f.writeResults("PF", "common");
    std::unique_ptr<SWI_SelectInversionWidget> c;
    capture([&] { c = std::make_unique<SWI_SelectInversionWidget>(f.merge()); });
    // The project and the inversion lists take rows 0 and 1, and the next free row is 2.
    EXPECT_EQ(c->m_nextRow, 2);
    ASSERT_EQ(c->m_models->count(), 2);
    EXPECT_EQ(c->m_models->currentText(), "P");
    ASSERT_TRUE(c->m_model);
    EXPECT_EQ(c->m_results->count(), 2);
    // Selects the name that both projects have, but at an index that the second project does not
    // have.
    c->m_results->setCurrentIndex(1);
    EXPECT_EQ(c->m_results->currentText(), "common");
    ASSERT_TRUE(c->m_irc);
    // Another project: its results listed, the same name kept, changed() once.
    QSignalSpy changed(c.get(), &SWI_SelectInversionWidget::changed);
    // Changing the project also refills the result list and loads a result. These inner steps must
    // not be announced one by one, so a single signal is expected.
    capture([&] { c->m_models->setCurrentIndex(1); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c->m_model->Name, "PF");
    EXPECT_EQ(c->m_results->count(), 1);
    // The choice was carried over by name: "common" was index 1 in the first project and is index
    // 0 here.
    EXPECT_EQ(c->m_results->currentText(), "common");
    ASSERT_TRUE(c->m_irc);
    // The name alone does not tell the projects apart. The path proves that the result was read
    // again from the new project's folder.
    EXPECT_EQ(c->m_irc->Path, f.projectPath("PF") + "/inversions/common");
    // "Reload" beside "Inversion" reads the chosen result again.
    const auto before = c->m_irc;
    QToolButton* reload = nullptr;
    // findChildren also returns buttons nested deeper in the widget. For those indexOf gives -1,
    // so they are passed over before their position is asked for.
    for (auto* b : c->findChildren<QToolButton*>())
        if (c->gridLayout()->indexOf(b) >= 0) {
            int row = 0, col = 0, rs = 0, cs = 0;
            c->gridLayout()->getItemPosition(c->gridLayout()->indexOf(b), &row, &col, &rs, &cs);
            // Row 1 is the inversion row. The button in the project row must not be taken by
            // mistake, as both are tool buttons.
            if (row == 1)
                reload = b;
        }
    ASSERT_TRUE(reload);
    capture([&] { reload->click(); });
    // The count goes on from the project change, so 2 means one more signal for the reload.
    EXPECT_EQ(changed.count(), 2);
    ASSERT_TRUE(c->m_irc);
    // The old result is still held by the test, so its address cannot be reused. A different
    // pointer therefore means a newly read object.
    EXPECT_NE(c->m_irc, before);
}

TEST(SwiResultWindows, ChooserOnAMergeWithoutProjects)
{
    // The same gathers as in the other tests, but set up as a refraction survey without
    // surface-wave projects. Both lists stay empty and nothing is loaded.
    RefractionFixture survey{"N", SwiFixture::gathers()};
    ASSERT_TRUE(survey.ok());
    std::unique_ptr<SWI_SelectInversionWidget> c;
    capture([&] { c = std::make_unique<SWI_SelectInversionWidget>(survey.merge()); });
    EXPECT_EQ(c->m_models->count(), 0);
    EXPECT_EQ(c->m_results->count(), 0);
    EXPECT_FALSE(c->m_model);
    EXPECT_FALSE(c->m_irc);
}

TEST(SwiPickedTimeWindow, FrequencyListStepsMessagesAndSelection)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // The picks have to be on disk before the main window opens the project.
    f.writePicks("P");
    SwiWindow win(f);
    // Before any dispersion image: an empty list and an empty map.
    auto* first = win.open<SWI_MDI_PickedTimeWidget>(&SWI_MainWIndow::open_picked_time_display);
    ASSERT_TRUE(first);
    // The list takes its entries from the dispersion workspace, which has no frequencies until a
    // shot has been processed.
    EXPECT_EQ(first->m_frequencies->count(), 0);
    EXPECT_TRUE(baseOf<SWI_PickedTime_PR>(first->m_plot).empty());
    // Selecting a shot processes it, which makes the workspace ready and sends the message that
    // fills the list.
    win.select(3);
    SWI_Math& ws = *win.w->m_workspace;
    ASSERT_TRUE(ws.m_ready);
    // Message 6 refilled the list; the map is drawn only on a reload.
    EXPECT_EQ(first->m_frequencies->count(), ws.m_frequencyCount);
    EXPECT_TRUE(baseOf<SWI_PickedTime_PR>(first->m_plot).empty());

    // df 0.5: hundredths kept, six decimals.
    ws.m_frequencyStep = 0.5;
    // The step was changed directly in the workspace, which sends no message, so the list has to
    // be reloaded by hand.
    capture([&] { first->reload_combo(); });
    EXPECT_EQ(first->m_frequencies->itemText(0), "0.000000");
    EXPECT_EQ(first->m_frequencies->itemText(1), "0.500000");
    EXPECT_EQ(first->m_frequencies->itemText(2), "1.000000");
    ws.m_frequencyStep = 1.237;
    capture([&] { first->reload_combo(); });
    // 1.237 becomes 1.23 and not 1.24: the value is cut off after hundredths, then printed with
    // six decimals.
    EXPECT_EQ(first->m_frequencies->itemText(1), "1.230000");
    // Back to a step of 1, so that the index in the list is the frequency again and index 10 means
    // 10 Hz.
    ws.m_frequencyStep = 1;
    capture([&] { first->reload_combo(); });

    // Stepping stops at the ends.
    first->m_frequencies->setCurrentIndex(0);
    // Already at the first entry, so the index must stay 0 and not fall to -1, which would mean no
    // selection in a combo box.
    capture([&] { first->prior_freq(); });
    EXPECT_EQ(first->m_frequencies->currentIndex(), 0);
    capture([&] { first->next_freq(); });
    EXPECT_EQ(first->m_frequencies->currentIndex(), 1);
    first->m_frequencies->setCurrentIndex(first->m_frequencies->count() - 1);
    capture([&] { first->next_freq(); });
    EXPECT_EQ(first->m_frequencies->currentIndex(), first->m_frequencies->count() - 1);

    // The map of 10 Hz, titled "Phase velocity".
    first->m_frequencies->setCurrentIndex(10);
    // Choosing an entry draws the map by itself, without a call to reload_plot.
    ASSERT_EQ(baseOf<SWI_PickedTime_PR>(first->m_plot).size(), 1u);
    EXPECT_EQ(first->m_plot->m_colorWidget->m_title, "Phase velocity");
    EXPECT_EQ(handlersOf(first->m_plot).back(), "MouseClickUIH");
    // The picked-velocity window was opened last, and the list is in order of creation by default.
    auto* sub = win.w->m_mdi->subWindowList().back();
    const QImage image = showAndGrab(sub, "PickedVelocityMap");
    const QPoint origin = first->m_plot->m_painter->mapTo(sub, QPoint(0, 0));
    const auto g = win.shotAt(SwiFixture::shotX(1));
    // Taken 30 to the side of the midpoint in both directions, so that a mark at the midpoint
    // itself cannot be mistaken for the colour of the cell.
    const QColor c = image.pixelColor(origin + pixelOf(first->m_plot, g->m_midpointEasting + 30, g->m_midpointNorthing + 30));
    EXPECT_NE(c, QColor(255, 255, 255));

    // Message 3 redraws only with "Automaticlly reload plot".
    auto mapOf = [&] { return baseOf<SWI_PickedTime_PR>(first->m_plot).at(0); };
    // Remembers which renderable is shown. A redraw puts a new one in its place, so comparing the
    // two tells whether the map was drawn again.
    auto drawn = mapOf();
    capture([&] { SWI_WindowTools::send(*win.w->m_project, 3); });
    EXPECT_EQ(mapOf(), drawn);
    first->m_autoReload->setChecked(true);
    capture([&] { SWI_WindowTools::send(*win.w->m_project, 3); });
    EXPECT_NE(mapOf(), drawn);

    // Shift-click: the nearest picked shot becomes active and 2 is sent.
    win.w->m_project->PickLists.clear();
    // One shot alone has a pick now, and it is not the one clicked on. A plain nearest-shot search
    // would choose the shot under the mouse, while the search among picked shots must arrive at
    // this one.
    const auto picked = win.shotAt(SwiFixture::shotX(5));
    auto list = std::make_shared<SWI_PickList>(picked->m_shotId);
    list->add(0, 10, 300);
    win.w->m_project->PickLists[picked->m_shotId] = list;
    MessageSpy spy(win.w->m_project);
    capture([&] { clickAt(first->m_plot, g->m_midpointEasting, g->m_midpointNorthing, Qt::LeftButton, Qt::ShiftModifier); });
    // The main window, reached first, answers 2 by processing the shot (6 and 5 follow).
    EXPECT_EQ(spy.codes, (std::vector<int>{6, 5, 5}));
    EXPECT_EQ(win.w->m_project->ActiveGather->m_shotEasting, picked->m_shotEasting);
    // The message leads on to processing, so the processed gather has to follow the active one.
    EXPECT_EQ(win.w->m_project->ProcessedGather->m_shotEasting, picked->m_shotEasting);

    // Two frequencies or fewer clear the map.
    std::vector<std::string> two{"1.000000", "2.000000"};
    // Replaces the entries with two frequencies while a map is still shown, so the empty plot
    // afterwards comes from clearing it.
    first->m_frequencies->insertList(two);
    capture([&] { first->reload_plot(); });
    EXPECT_TRUE(baseOf<SWI_PickedTime_PR>(first->m_plot).empty());
}
