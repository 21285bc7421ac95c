// The uphole manager as its user meets it: the window of the launch code on surveys made in the
// test's own data roots, clicked, typed into and grabbed.

#include "UpholeFixture.h"

#include "FileDialogAnswers.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Uphole/PR_UpholeSurveyLocations.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace UpholeTest;
namespace fs = std::filesystem;

namespace {

// Depth and time pairs whose steps give interval velocities of 1000 x 10 / 5 = 2000, 1000 x 10 / 4
// = 2500 and 1000 x 10 / 3 = 3333.33. Four samples are enough for a method-1 curve; two are not.
const std::vector<std::pair<double, double>> kSamples{{0, 0}, {10, 5}, {20, 9}, {30, 12}};

// What a plot holds in its base list, in that list's order; an empty result means that nothing has
// been put there to draw.
std::vector<std::shared_ptr<PRInterface>> baseOf(Painter_CompositeWidget* plot)
{
    std::vector<std::shared_ptr<PRInterface>> list;
    for (const auto& wrapper : plot->m_painter->m_ImageWrapper->m_Base)
        list.push_back(wrapper->m_Renderable);
    return list;
}

// The first renderable of type T in the base list, or null when there is none. Tests use the null
// to show that a grid is absent, so assert the result before reading from it.
template <class T> std::shared_ptr<T> baseRenderable(Painter_CompositeWidget* plot)
{
    for (const auto& r : baseOf(plot))
        if (auto t = std::dynamic_pointer_cast<T>(r))
            return t;
    return nullptr;
}

// A missing buffer gives an empty vector, the same as an array without entries. Two missing
// buffers therefore compare equal, and callers that need data must check the size as well.
std::vector<double> arrayOf(const std::shared_ptr<DataStore>& tree, const std::string& key)
{
    std::vector<double> out;
    if (!tree->buffer_exists(key))
        return out;
    auto a = tree->buffer_DARR1_get(key);
    for (uint64_t i = 0; i < a->length(); ++i)
        out.push_back(a->m_data[i]);
    return out;
}

// The root must be one that the combo lists: for an unknown one findText gives -1, which leaves
// the combo with no entry selected.
void fillCreateDialog(QWidget* dialog, const std::string& root, const std::string& name)
{
    auto* combo = dialog->findChild<ComboStringList*>();
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText(QString::fromStdString(root)));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(name));
}

// A cell that was never filled has no item; it reads as an empty string here instead of a null
// being followed.
QString cell(QTableWidget* t, int row, int col)
{
    return t->item(row, col) ? t->item(row, col)->text() : QString();
}

} // namespace

TEST(UpholeManager, GeophysicistsPathFromAMapClickToStoredIntervalVelocities)
{
    Roots r;
    makeSurvey(r.a, "north", {{1000, 1000}, {2000, 1000}, {3000, 2000}}, kSamples);
    Manager m;
    UpholeManagerWidget& w = *m.w;
    Manager::choose(w.m_pathCombo, r.a);
    Manager::choose(w.m_upholeCombo, "north");
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_EQ(w.m_upholeSurvey->m_locations.size(), 3u);
    EXPECT_FALSE(w.m_upholeSurvey->selected()) << "a survey read from its files has nothing selected";
    for (QPushButton* b : {w.m_clearButton, w.m_importV1Button, w.m_importQuorveButton, w.m_importVKQButton})
        EXPECT_TRUE(b->isEnabled());

    StallMeter meter;
    // The click misses Hole 2 at (2000, 1000) by 40 and 60, about 72 in all, while the other two
    // are over 1000 away. It shows that a click picks the nearest location and need not hit its
    // ring.
    const qint64 clickStall = meter.measure([&] { m.clickMap(w.m_basemap, 2040, 1060); });
    EXPECT_LT(clickStall, 200);
    ASSERT_TRUE(w.m_upholeSurvey->selected());
    EXPECT_EQ(w.m_upholeSurvey->selected()->m_name, "Hole 2");
    EXPECT_EQ(w.m_nameLabel->text(), "<font color=red>Hole 2</font>");
    EXPECT_EQ(w.m_infoLabel->text(), "<font color=blue>Interval velocities computed from time/depth</font>");
    ASSERT_EQ(w.m_table->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << w.m_table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Depth", "Time - corr", "Time - uncorr", "V_Int"}));
    ASSERT_EQ(w.m_table->rowCount(), 4);
    EXPECT_EQ(cell(w.m_table, 1, 0), "10");
    EXPECT_EQ(cell(w.m_table, 1, 1), "5");
    // Row 2 is depth 20: 10 of depth in a time of 9 - 5 = 4 gives 2500. The last row has a step of
    // 3 and gives 3333.33.
    EXPECT_EQ(cell(w.m_table, 2, 3), "2500");
    EXPECT_EQ(cell(w.m_table, 3, 3), "3333.33") << "six significant digits";

    // Grabbed after the click, so the picture holds the selection on the map and the curves of
    // Hole 2.
    const QImage picture = showAndGrab(m.window.get(), "north-selected");
    // Manager::pixel counts from the plot's painting surface, the picture from the window's
    // corner; this offset joins the two.
    const QPoint map = m.inWindow(w.m_basemap).topLeft();
    for (auto [x, y] : {std::pair{1000.0, 1000.0}, {3000.0, 2000.0}}) {
        const QPoint at = map + Manager::pixel(w.m_basemap, x, y);
        // Radius 5: black on the ring, nothing inside it.
        EXPECT_GT(countColour(picture, QRect(at.x() - 6, at.y() - 6, 13, 13), QColor(0, 0, 0)), 8);
        EXPECT_EQ(countColour(picture, QRect(at.x() - 2, at.y() - 2, 5, 5), QColor(0, 0, 0)), 0);
        // The wider square reaches 8 pixels from the centre and holds no red, so these two
        // locations are not drawn as selected.
        EXPECT_EQ(countColour(picture, QRect(at.x() - 8, at.y() - 8, 17, 17), QColor(255, 0, 0)), 0);
    }
    const QPoint ring = map + Manager::pixel(w.m_basemap, 2000, 1000);
    // Two small squares, above and to the right of the centre, cover distances of 5 to 7 pixels;
    // red in both means a ring around Hole 2 and not a single mark.
    EXPECT_GT(countColour(picture, QRect(ring.x() - 1, ring.y() - 7, 3, 3), QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(picture, QRect(ring.x() + 5, ring.y() - 1, 3, 3), QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(picture, m.inWindow(w.m_plotVINT), QColor(0, 0, 255)), 30) << "method-1 curve";
    EXPECT_GT(countColour(picture, m.inWindow(w.m_plotTD), QColor(0, 0, 0)), 30) << "time-depth samples";

    // "Compute interval velocity": every location's curve, stored; reopening reads the same.
    const qint64 computeStall = meter.measure([&] { capture([&] { QTest::mouseClick(w.m_computeButton, Qt::LeftButton); }); });
    EXPECT_LT(computeStall, 200);
    // Read afresh from the files, so the comparison is between what was stored and what the open
    // survey holds in memory.
    std::unique_ptr<UpholeSurvey> reopened;
    capture([&] { reopened = std::make_unique<UpholeSurvey>(r.a, "north"); });
    ASSERT_EQ(reopened->m_locations.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto stored = reopened->m_locations[i]->m_store->tree_get(Uphole_Strings::CompMethod1);
        auto shown = w.m_upholeSurvey->m_locations[i]->m_store->tree_get(Uphole_Strings::CompMethod1);
        EXPECT_EQ(stored->value_get(Uphole_Strings::CompMethod1_Num, ""), "20");
        // The two defaults differ on purpose: if the range were missing on both sides, an empty
        // string would meet "x" and the check would fail.
        EXPECT_EQ(stored->value_get(Uphole_Strings::CompMethod1_Range, ""), shown->value_get(Uphole_Strings::CompMethod1_Range, "x"));
        for (const std::string& key : {Uphole_Strings::CompMethod1_Depth, Uphole_Strings::CompMethod1_Time,
                                       Uphole_Strings::CompMethod1_Vel}) {
            // The size is checked first because two missing arrays would pass the comparison
            // below. The 20 matches the number stored under CompMethod1_Num.
            EXPECT_EQ(arrayOf(stored, key).size(), 20u) << key;
            EXPECT_EQ(arrayOf(stored, key), arrayOf(shown, key)) << key;
        }
    }
}

TEST(UpholeManager, ALocationOfTwoSamplesKeepsAnEmptyCurveAndShowsTheStaircase)
{
    Roots r;
    makeSurvey(r.a, "short", {{0, 0}}, {{0, 0}, {10, 5}});
    Manager m;
    // Selects the one location, without which the plots on the right would have no samples to
    // show.
    m.clickMap(m.w->m_basemap, 0, 0);
    capture([&] { QTest::mouseClick(m.w->m_computeButton, Qt::LeftButton); });
    std::unique_ptr<UpholeSurvey> reopened;
    capture([&] { reopened = std::make_unique<UpholeSurvey>(r.a, "short"); });
    ASSERT_EQ(reopened->m_locations.size(), 1u);
    // The result tree is stored even when there is no curve; what is missing is the velocity array
    // inside it. Code reading the tree must therefore ask for the buffer before getting it.
    ASSERT_TRUE(reopened->m_locations[0]->m_store->tree_exists(Uphole_Strings::CompMethod1));
    auto tree = reopened->m_locations[0]->m_store->tree_get(Uphole_Strings::CompMethod1);
    EXPECT_FALSE(tree->buffer_exists(Uphole_Strings::CompMethod1_Vel));
    const QImage picture = showAndGrab(m.window.get(), "short");
    EXPECT_EQ(countColour(picture, m.inWindow(m.w->m_plotVINT), QColor(0, 0, 255)), 0);
    // The staircase of interval velocities is drawn in black and comes from the samples
    // themselves, so it appears without the blue method-1 curve.
    EXPECT_GT(countColour(picture, m.inWindow(m.w->m_plotVINT), QColor(0, 0, 0)), 20);
}

TEST(UpholeManager, SurveysAreListedCreatedAndRefused)
{
    Roots r;
    Manager m;
    UpholeManagerWidget& w = *m.w;
    // A root without surveys: nothing open, nothing to import into, empty maps.
    EXPECT_EQ(w.m_pathCombo->currentText().toStdString(), r.a);
    // The window opens on root A by itself, but that root has no survey yet.
    EXPECT_EQ(w.m_upholeCombo->count(), 0);
    EXPECT_FALSE(w.m_upholeSurvey);
    for (QPushButton* b : {w.m_clearButton, w.m_importV1Button, w.m_importQuorveButton, w.m_importVKQButton})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(baseOf(w.m_basemap).empty());
    const fs::path surveys = fs::path(r.a) / "UpholeSurveys";

    struct Case {
        std::string root;
        std::string name;
        const char* warning; // what the user is told, or nullptr
        bool made;
    };
    // Counts files under the folder that holds both roots, so a survey made in the wrong root
    // would be noticed too.
    auto listed = [&] { return folderFiles(r.dir.str()).size(); };
    // Taken once, before the loop. The case that makes a survey has to stay last: after it the
    // count remains higher, and a refused name would look as if it had made files.
    const size_t files = listed();
    const char* const folder = "Name must be a single folder name";
    for (const Case& c :
         {Case{r.a, "", "No survey created: the name is empty. Type a name of at least two characters.", false},
          Case{r.a, "a", "No survey created: the name is too short. Type a name of at least two characters.", false},
          Case{r.a, "../x", folder, false}, Case{r.a, "a/b", folder, false}, Case{r.a, ".", folder, false},
          Case{r.a, "ab", nullptr, true}}) {
        SCOPED_TRACE(c.name);
        // A new driver for each case, so an answer left over from one name can't serve the next.
        ModalDriver driver;
        driver.press("Create new uphole survey", "OK", [&](QWidget* d) { fillCreateDialog(d, c.root, c.name); });
        QString warning;
        // Without a warning no box is registered, so the name "ab" has to go through with the one
        // dialog.
        if (c.warning) {
            driver.expect(c.warning, [&](QWidget* box) {
                warning = box->windowTitle();
                ModalDriver::clickButton(box, "OK");
            });
        }
        // Returns after its dialog and warning have closed, which is why the answers are
        // registered before the call.
        capture([&] { w.newUpholeSurvey(); });
        driver.finish();
        if (c.warning) {
            EXPECT_EQ(warning, "Create new uphole survey");
        }
        EXPECT_EQ(listed() > files, c.made);
    }
    // "../x" taken as a path from UpholeSurveys would have ended up here, directly under the root.
    EXPECT_FALSE(fs::exists(fs::path(r.a) / "x"));
    // Both "a" and "a/b" would have left this folder behind.
    EXPECT_FALSE(fs::exists(surveys / "a"));
    // "ab" is listed, selected and opened, with its description.
    EXPECT_EQ(w.m_upholeCombo->currentText(), "ab");
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_EQ(w.m_upholeSurvey->m_name, "ab");
    auto description = DataStore::instance();
    // The description is read from disk, not from the open survey, so it shows what creating the
    // survey wrote.
    capture([&] { description = QuandorFileSystem::singleton().dataStore_read((surveys / "ab" / "Description.file").string()); });
    EXPECT_EQ(description->value_get("Count", ""), "0");
    EXPECT_TRUE(description->value_exists("Time"));

    // The dialog's other root gets the survey; the window's list of its own root does not show it.
    {
        ModalDriver driver;
        // The dialog has its own choice of root: B is picked here while the window stays on A.
        driver.press("Create new uphole survey", "OK", [&](QWidget* d) { fillCreateDialog(d, r.b, "cd"); });
        capture([&] { w.newUpholeSurvey(); });
        driver.finish();
    }
    EXPECT_TRUE(fs::exists(fs::path(r.b) / "UpholeSurveys" / "cd" / "Description.file"));
    // The window lists the surveys of A, and -1 is findText's answer for an entry that isn't
    // there.
    EXPECT_EQ(w.m_upholeCombo->findText("cd"), -1);

    // Another data root: the open survey stays until a survey is picked.
    auto open = w.m_upholeSurvey;
    Manager::choose(w.m_pathCombo, r.b);
    // The same object is still open, and it belongs to root A.
    EXPECT_EQ(w.m_upholeSurvey, open);
    // The list already shows a survey of B while "ab" of A is open. The text of the combo is
    // therefore no proof of which survey is open; m_upholeSurvey is.
    EXPECT_EQ(w.m_upholeCombo->currentText(), "cd");
    makeSurvey(r.b, "ef", {{0, 0}}, kSamples);
    // "ef" was written behind the window's back, so the list has to be read again before it can be
    // chosen.
    capture([&] { w.reloadUpholeList(); });
    Manager::choose(w.m_upholeCombo, "ef");
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_EQ(w.m_upholeSurvey->m_name, "ef");
    EXPECT_EQ(w.m_upholeSurvey->m_projectPath, r.b);
}

TEST(UpholeManager, MapDisplayOnDemandAndRemovingAllLocations)
{
    Roots r;
    makeSurvey(r.a, "one", {{5000, 7000}}, kSamples);
    Manager m;
    UpholeManagerWidget& w = *m.w;
    // Nothing was picked: the window opens the survey of the first root by itself.
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_TRUE(baseOf(w.m_mapPlot).empty()) << "drawn only on demand";
    // Tab 1 holds m_mapPlot, which has to be in front to appear in the grab below.
    w.m_rightTabs->setCurrentIndex(1);

    // "50" is read as 100 and written back; one location gives 7 x 7 bins around it.
    w.m_binEdit->setText("50");
    StallMeter meter;
    const qint64 stall = meter.measure([&] { capture([&] { QTest::keyClick(w.m_binEdit, Qt::Key_Return); }); });
    EXPECT_LT(stall, 200);
    EXPECT_EQ(w.m_binEdit->text(), "100");
    auto grid = baseRenderable<PR_SimpleGrid>(w.m_mapPlot);
    ASSERT_TRUE(grid);
    // Three bins of 100 on either side of the location's own bin make 2 x 3 + 1 = 7.
    EXPECT_EQ(grid->m_n1, 7);
    EXPECT_EQ(grid->m_n2, 7);
    // The origin is the centre of the first bin, three bins below the location: 5000 - 3 x 100 =
    // 4700, and 6700 for y. The last centres are 5300 and 7300.
    EXPECT_DOUBLE_EQ(grid->m_x0, 5000 - 300);
    EXPECT_DOUBLE_EQ(grid->m_y0, 7000 - 300);
    EXPECT_TRUE(baseRenderable<PR_UpholeSurveyLocations>(w.m_mapPlot));
    EXPECT_EQ(w.m_mapPlot->m_colorWidget->m_title, "Velocity at depth 0.000000");
    const QImage picture = showAndGrab(m.window.get(), "map-display");
    const QRect plot = m.inWindow(w.m_mapPlot);
    // Every bin coloured: the centres of the corner bins and of the location's bin.
    for (auto [x, y] : {std::pair{4700.0, 6700.0}, {5300.0, 7300.0}, {4700.0, 7300.0}, {5040.0, 7040.0}}) {
        // The fourth point, (5040, 7040), is still in the location's bin, which reaches 50 either
        // way, but lies off the location's centre.
        const QColor c = picture.pixelColor(plot.topLeft() + Manager::pixel(w.m_mapPlot, x, y));
        EXPECT_NE(c, QColor(255, 255, 255)) << x << " " << y;
    }
    // The lowest bins are centred at y = 6700 and end at 6650, so 6500 lies clear of the grid.
    EXPECT_EQ(picture.pixelColor(plot.topLeft() + Manager::pixel(w.m_mapPlot, 5000, 6500)), QColor(255, 255, 255))
        << "nothing outside the grid";

    // "Time at depth" at depth 0: 0 everywhere.
    Manager::choose(w.m_attributeCombo, "Time at depth");
    // Fetched again after the attribute changed; the earlier pointer could keep an old grid alive,
    // and the checks would then read its velocities.
    grid = baseRenderable<PR_SimpleGrid>(w.m_mapPlot);
    ASSERT_TRUE(grid);
    EXPECT_EQ(w.m_mapPlot->m_colorWidget->m_title, "Travel time to depth 0.000000");
    for (int i = 0; i < grid->m_values->m_length1; ++i)
        for (int j = 0; j < grid->m_values->m_length2; ++j)
            EXPECT_EQ(grid->m_values->get(i, j), 0.0f);

    // "Remove all locations": no confirmation, both views empty, the files record no location.
    capture([&] { QTest::mouseClick(w.m_clearButton, Qt::LeftButton); });
    EXPECT_TRUE(baseOf(w.m_basemap).empty());
    EXPECT_EQ(w.m_table->rowCount(), 0);
    // The location was never selected here, so these plots must be empty both before and after the
    // removal.
    EXPECT_TRUE(baseOf(w.m_plotTD).empty());
    EXPECT_TRUE(baseOf(w.m_plotVINT).empty());
    auto description = DataStore::instance();
    capture([&] {
        description = QuandorFileSystem::singleton().dataStore_read(w.m_upholeSurvey->m_descriptionFile);
    });
    // Read back from the file: the button saves the emptied survey at once, with no further step
    // by the user.
    EXPECT_EQ(description->value_get("Count", ""), "0");
    // The map display is drawn on request, so it is asked to draw again; with no location left
    // there is no grid.
    capture([&] { w.handleMapOptions(); });
    EXPECT_FALSE(baseRenderable<PR_SimpleGrid>(w.m_mapPlot));
}

TEST(UpholeManager, ClicksOnEitherMapSelectTheNearestTheFirstOfEquals)
{
    Roots r;
    makeSurvey(r.a, "pair", {{0, 0}, {200, 0}, {100, 300}}, kSamples);
    Manager m;
    UpholeManagerWidget& w = *m.w;
    // The right-hand map must be the visible tab to take the click.
    w.m_rightTabs->setCurrentIndex(1);
    // Draws the map first, since it stays empty until asked for and the click needs its scale to
    // find world positions.
    capture([&] { w.handleMapOptions(); });
    // (100, 0) lies as far from the first as from the second.
    m.clickMap(w.m_mapPlot, 100, 0);
    ASSERT_TRUE(w.m_upholeSurvey->selected());
    // Both distances are 100. The first in the survey's order wins, so the result doesn't depend
    // on which map was clicked or on rounding between the two.
    EXPECT_EQ(w.m_upholeSurvey->selected()->m_name, "Hole 1");
    m.clickMap(w.m_basemap, 110, 280);
    // (110, 280) is about 22 from Hole 3 and some 300 from the others. The click is on the left
    // map, and it replaces the selection made on the right one: both maps share the survey's one
    // selection.
    EXPECT_EQ(w.m_upholeSurvey->selected()->m_name, "Hole 3");
    EXPECT_EQ(w.m_nameLabel->text(), "<font color=red>Hole 3</font>");
}

TEST(UpholeManager, ComputingWithoutASurveyWritesNothing)
{
    Roots r;
    Manager m;
    // Taken after the window has opened, so the comparison covers just the two actions below.
    const auto before = folderFiles(r.dir.str());
    capture([&] { QTest::mouseClick(m.w->m_computeButton, Qt::LeftButton); });
    capture([&] { m.w->handleMapOptions(); });
    // File names and contents under both roots must be unchanged; with no open survey, computing
    // and drawing the map simply do nothing to the data.
    EXPECT_EQ(folderFiles(r.dir.str()), before);
    EXPECT_EQ(m.w->m_table->rowCount(), 0);
}
