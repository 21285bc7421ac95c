// The profile manager and its free-form profile dialog, opened from the project window: lines
// drawn by the user become a "GenerateProfileUsingLines" request, which the built runner turns
// into the collection the window then shows; stacks come from its "GenerateProfileStacks"
// request run the same way.

#include "ProjectWindowFixture.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/PR_LineSegments.h"
#include "Graphics/PR_Points.h"
#include "Project/IPC_Controller.h"
#include "Refraction/AddProfilesWidget.h"
#include "Refraction/ProfileManagerWidget.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"
#include "Stack/Profile.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Drives the profile manager through its real widgets: the request its dialog writes, the
// collection and stacks the runner makes from such requests, and the way folders on disk become
// map lines. ManagerWindow opens the tab inside a project window. Each modal dialog is answered by
// a ModalDriver entry queued before the click that opens it, and finish() follows that click. A
// RecordingStarter counts the job starts, and the runner is then called by the test itself, so a
// job is complete before the next step looks at its files.
QPushButton* button(QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Texts come in row order with repeats kept, so a comparison checks both order and duplicates.
std::vector<std::string> items(QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

// Draws each line as a user does: a press per vertex, a double click on the last.
void drawLines(AddProfilesWidget* dialog, const std::vector<std::vector<std::pair<double, double>>>& lines)
{
    Painter_CompositeWidget* plot = dialog->m_plot;
    for (const auto& line : lines) {
        // Stops one short of the last vertex, which the double click below supplies. Each line
        // needs at least one vertex, because back() is taken without a check.
        for (size_t k = 0; k + 1 < line.size(); ++k)
            QTest::mouseClick(plot->m_painter, Qt::LeftButton, {}, pixelAt(plot, line[k].first, line[k].second));
        doubleClick(plot->m_painter, pixelAt(plot, line.back().first, line.back().second));
    }
}

// The "Profiles" record as the job reads it: count, then per line its count and (x, y) pairs.
std::vector<unsigned char> profilesRecord(const std::vector<std::vector<std::pair<double, double>>>& lines)
{
    std::vector<unsigned char> bytes;
    // Appends raw bytes in the machine's own byte order, without padding: 4 bytes for a count, 8
    // for a coordinate. Two lines of two points each give 4 + 2 * (4 + 2 * 16) = 76 bytes.
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    const int32_t count = int32_t(lines.size());
    put(&count, 4);
    for (const auto& line : lines) {
        const int32_t n = int32_t(line.size());
        put(&n, 4);
        for (const auto& [x, y] : line) {
            put(&x, 8);
            put(&y, 8);
        }
    }
    return bytes;
}

// The window is declared after the fixture and so is destroyed before it. The pointer m stays null
// when the fixture fails or the current tab holds another widget, hence each test asserts it
// first.
struct ManagerWindow {
    ProjectWindowFixture p;
    std::unique_ptr<TabbedWindow> w;
    ProfileManagerWidget* m = nullptr;
    explicit ManagerWindow(const std::string& collection = "PC")
    {
        if (!p.ok())
            return;
        capture([&] {
            w = std::make_unique<TabbedWindow>(p.f.options(), false);
            auto o = DataStore::instance();
            o->value_put("ProfileCollectionName", collection);
            w->add_profile(o);
        });
        m = qobject_cast<ProfileManagerWidget*>(w->m_tabsMain->currentWidget());
        // Sized and shown before any click, because the clicks are given as pixel positions that
        // depend on the layout.
        w->resize(1300, 1150);
        showAndGrab(w.get(), "Opened");
    }
    // Fixed to "PC", so it names the open collection only when the constructor's default is kept.
    std::string collection() const { return p.merge()->path() + "/ProfileCollections/PC"; }
};

} // namespace

// Goes through the dialog twice, once with lines kept and once with them cleared, and compares the
// recorded request byte by byte with one built here.
TEST(ProfileManager, FreeFormLinesBecomeTheJobsProfilesRecord)
{
    ManagerWindow mw;
    ASSERT_TRUE(mw.m) << mw.p.f.built.out;
    EXPECT_EQ(mw.w->m_tabsMain->tabText(mw.w->m_tabsMain->currentIndex()), "Stacks - PC");
    // The collection did not exist: it is made with its "ScreenCaps".
    EXPECT_TRUE(fs::is_directory(mw.collection() + "/ScreenCaps"));
    EXPECT_TRUE(mw.m->m_profileLines.empty());
    // Must come before the dialog opens: its station table is expected to have one row fewer than
    // the line has stations.
    capture([&] { mw.p.merge()->geometry_kill_station(1005, true); });

    // Lives across both dialog rounds, so the single start expected at the end covers the cleared
    // round too.
    RecordingStarter starter;
    const std::vector<std::vector<std::pair<double, double>>> wanted{
        {{-250, 0}, {500, 0}}, {{-250, 20}, {100, 20}, {500, 20}}, {{0, -50}, {0, 60}}};
    // Filled inside the dialog callback, as the dialog's lines are needed after OK. The expected
    // record is built from these points and not from the wanted ones, since a click lands on a
    // whole pixel.
    std::vector<std::vector<std::pair<double, double>>> drawn;
    {
        ModalDriver driver;
        driver.press("Add new free-form profiles", "OK", [&](QWidget* dialog) {
            auto* add = dialog->findChild<AddProfilesWidget*>();
            // A failed ASSERT in this lambda leaves only the lambda; the test body carries on.
            // That is why the number of drawn lines is asserted again after the dialog closes.
            ASSERT_TRUE(add);
            bool radius = false;
            for (QLabel* l : dialog->findChildren<QLabel*>())
                radius = radius || l->text() == "Bin radius (ft/m))";
            EXPECT_TRUE(radius);
            // Killed rows are neither drawn nor counted.
            EXPECT_EQ(add->m_stationTable->row_count(), uint64_t(RefractionFixture::StationCount - 1));
            capture([&] { drawLines(add, wanted); });
            ASSERT_EQ(add->m_drawnLines.size(), 3u);
            for (const auto& line : add->m_drawnLines)
                drawn.push_back(line->m_points);
            // Only the radius is typed. The spacing of 200 and the maximum time of 3000 expected
            // in the request are what the dialog holds by itself.
            add->m_le_bin_radius->setText("100");
            showAndGrab(add, "ThreeLines");
        });
        button(mw.m, "Add new free-form profiles to collection ")->click();
        driver.finish();
    }
    ASSERT_EQ(drawn.size(), 3u);
    // The double click adds its own vertex after the press at the same place.
    EXPECT_EQ(drawn[1].size(), 4u);
    // Index 1 is the middle press at x = 100; the tolerance absorbs the rounding of a position to
    // a pixel.
    EXPECT_NEAR(drawn[1][1].first, 100, 5);
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "GenerateProfileUsingLines");
    EXPECT_EQ(job->value_get("ProfileCollectionName", ""), "PC");
    EXPECT_EQ(job->value_get("m_le_bin_radius", ""), "100");
    EXPECT_EQ(job->value_get("m_le_bin_spacing", ""), "200");
    EXPECT_EQ(job->value_get("m_leMaxTime", ""), "3000");
    auto record = job->buffer_get("Profiles");
    ASSERT_TRUE(record);
    const std::vector<unsigned char> expected = profilesRecord(drawn);
    // The lengths must agree before memcmp, which would otherwise read past the shorter record.
    ASSERT_EQ(record->length(), expected.size());
    EXPECT_EQ(std::memcmp(record->m_array, expected.data(), expected.size()), 0);

    // After "Clear all lines" OK starts nothing.
    {
        ModalDriver driver;
        driver.press("Add new free-form profiles", "OK", [&](QWidget* dialog) {
            auto* add = dialog->findChild<AddProfilesWidget*>();
            capture([&] { drawLines(add, {wanted[0]}); });
            button(add, "Clear all lines")->click();
            EXPECT_TRUE(add->m_drawnLines.empty());
        });
        button(mw.m, "Add new free-form profiles to collection ")->click();
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), 1u);
}

#ifdef QUANDOR_RUNNER
// The steps build on one another: lines to profiles, velocity to stacks, update to reload, then
// picking, mixing and deletion. Moving one changes what the later ones find.
TEST(ProfileManager, TheCollectionMadeByItsJobsIsShownPickedAndStacked)
{
    ManagerWindow mw;
    ASSERT_TRUE(mw.m) << mw.p.f.built.out;
    auto merge = mw.p.merge();
    HomeAt home(mw.p.f.root);
    // Two profiles along the line, 20 apart.
    {
        RecordingStarter starter;
        ModalDriver driver;
        driver.press("Add new free-form profiles", "OK", [&](QWidget* dialog) {
            capture([&] { drawLines(dialog->findChild<AddProfilesWidget*>(), {{{-250, 0}, {500, 0}}, {{-250, 20}, {500, 20}}}); });
        });
        button(mw.m, "Add new free-form profiles to collection ")->click();
        driver.finish();
        EventReader reader;
        // Runs the recorded request to its end. The window is not told of it here, so its list of
        // lines stays empty until a "Finished" update is emitted further down.
        const RunnerResult run = runRunner(nullptr, reader);
        ASSERT_EQ(run.status, 0) << run.out;
    }
    // Without a velocity analysis no stack can be asked for.
    {
        // The refusal must come before anything is written, which the missing
        // StackCreation.options confirms.
        ModalDriver driver;
        driver.press("Need to define a stacking velocity", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot create stacks"); });
        button(mw.m, "Generate stacks on all profiles using all statics")->click();
        driver.finish();
    }
    EXPECT_FALSE(fs::exists(merge->path() + "/ProfileCollections/StackCreation.options"));
    // Supplies the velocity that was missing; its name must come back as "Velocity" in the saved
    // options.
    capture([&] { merge->velocity_create("V1", 0, 4, 501); });
    {
        RecordingStarter starter;
        ModalDriver driver;
        // Two dialogs follow from one click: the stack settings, then the notice that the job has
        // started.
        driver.press("Stack generation", "OK");
        driver.press("The basemap will automatically reload when job done", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Stack creation started"); });
        capture([&] { button(mw.m, "Generate stacks on all profiles using all statics")->click(); });
        driver.finish();
        ASSERT_EQ(starter.starts().size(), 1u);
        EventReader reader;
        const RunnerResult run = runRunner(nullptr, reader);
        ASSERT_EQ(run.status, 0) << run.out;
    }
    auto saved = QuandorFileSystem::singleton().dataStore_read(merge->path() + "/ProfileCollections/StackCreation.options");
    ASSERT_TRUE(saved);
    // These keys are checked for presence only; those with a known outcome are compared by value
    // below.
    for (const char* key : {"leName", "leMinOff", "leMaxOff", "Velocity", "Merge_Name", "QuandorPath"})
        EXPECT_TRUE(saved->value_exists(key)) << key;
    EXPECT_TRUE(saved->buffer_exists("Stream"));
    EXPECT_EQ(saved->value_get("ClassName", ""), "GenerateProfileStacks");
    EXPECT_EQ(saved->value_get("ProfileCollectionName", ""), "PC");
    EXPECT_EQ(saved->value_get("Velocity", ""), "V1");

    // A running update, or one of another merge, changes nothing; the finished one reloads.
    auto update = [&](const std::string& m, const std::string& status) {
        // Emits the controller's signal directly, in place of a message from a running job.
        // "LineA" is the fixture's default merge name, so it addresses this window.
        auto e = DataStore::instance();
        e->value_put("Merge_Name", m);
        e->value_put("ProfileCollectionName", "PC");
        e->value_put("Status", status);
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(e); });
    };
    // Each of these differs from the accepted update in one field: the first in status, the second
    // in merge. The list must still be empty after both.
    update("LineA", "Running");
    update("Other", "Finished");
    EXPECT_TRUE(mw.m->m_profileLines.empty());
    update("LineA", "Finished");
    ASSERT_EQ(mw.m->m_profileLines.size(), 2u);
    // The labels are read from the widget, because the test did not choose the profile names. They
    // also serve as folder names in the deletion check.
    const std::string first = mw.m->m_profileLines[0]->m_label, second = mw.m->m_profileLines[1]->m_label;

    // A click near the second line picks it (blue) and lists its stack.
    Painter_CompositeWidget* map = mw.m->m_map->m_plot;
    mw.w->resize(1300, 1150);
    showAndGrab(mw.w.get(), "Reloaded");
    // At y = 19 the click is 1 from the line at 20 and 19 from the line at 0, so the second is
    // clearly nearer.
    capture([&] { QTest::mouseClick(map->m_painter, Qt::LeftButton, {}, pixelAt(map, 100, 19)); });
    ASSERT_TRUE(mw.m->m_profile);
    EXPECT_EQ(mw.m->m_profile->m_name, second);
    EXPECT_TRUE(mw.m->m_profileLines[1]->m_selected);
    EXPECT_FALSE(mw.m->m_profileLines[0]->m_selected);
    const std::string status = mw.m->m_statusLabel->text().toStdString();
    EXPECT_NE(status.find(second + "    Bin count "), std::string::npos) << status;
    EXPECT_NE(status.find("     Total traces "), std::string::npos) << status;
    ASSERT_EQ(mw.m->m_availableList->count(), 1);
    const std::string stack = mw.m->m_availableList->item(0)->text().toStdString();

    // Choosing the stack twice lists it twice; "Reload stacks" leaves it once.
    capture([&] {
        // Going through row -1 is needed for the second choice: setting a list to the row it
        // already has emits no change signal.
        mw.m->m_availableList->setCurrentRow(0);
        mw.m->m_availableList->setCurrentRow(-1);
        mw.m->m_availableList->setCurrentRow(0);
    });
    EXPECT_EQ(items(mw.m->m_selectedList), (std::vector<std::string>{stack, stack}));
    capture([&] { mw.m->m_selectedList->setCurrentRow(1); });
    EXPECT_EQ(mw.m->m_currentStack, stack);
    ASSERT_TRUE(mw.m->m_stackGather);
    EXPECT_GT(mw.m->m_stackGather->traceCount(), 0);
    const QImage image = showAndGrab(mw.w.get(), "ProfileAndStack");
    // The image shows the whole window, so the painter's rectangle is moved into window
    // coordinates before pixels are looked up.
    const QRect plot(mw.m->m_mainPlot->m_painter->mapTo(mw.w.get(), QPoint(0, 0)), mw.m->m_mainPlot->m_painter->size());
    expectDrawn(image, plot.adjusted(30, 30, -30, -30), QColor(255, 255, 255));
    // Counts pixels of exactly pure blue over the map; more than 100 are asked for, so a few stray
    // ones do not pass as a picked line.
    int blue = 0;
    const QRect mapArea(map->m_painter->mapTo(mw.w.get(), QPoint(0, 0)), map->m_painter->size());
    for (int x = mapArea.left(); x <= mapArea.right(); ++x)
        for (int y = mapArea.top(); y <= mapArea.bottom(); ++y)
            blue += image.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 100) << "the picked line is not blue";

    capture([&] { mw.m->reloadListOfStacks(); });
    EXPECT_EQ(items(mw.m->m_selectedList), (std::vector<std::string>{stack}));

    // Arrow keys clamp at both ends of the selected list.
    auto key = [&](int k) {
        // Puts the key into the handler's object and calls the handler directly, so keyboard focus
        // plays no part.
        mw.m->m_keyClickUIH->m_Key = k;
        capture([&] { mw.m->handleUIH_KeyClick(mw.m->m_keyClickUIH.get()); });
    };
    // With one entry left, row 0 is both first and last, so a step either way must stay there.
    key(Qt::Key_Left);
    EXPECT_EQ(mw.m->m_selectedList->currentRow(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(mw.m->m_selectedList->currentRow(), 0);

    // "9 bin mixing" is the stack's gather mixed over four bins on each side.
    capture([&] { mw.m->m_traceMixing->setCurrentIndex(4); });
    // Nine bins are the bin itself plus four on either side (4 + 1 + 4), hence the argument 4 for
    // the fifth choice. The gather is computed again apart from the widget and must match bit for
    // bit.
    auto mixed = mw.m->m_stack->gather(4);
    ASSERT_EQ(mw.m->m_stackGather->traceCount(), mixed->traceCount());
    for (int t = 0; t < mixed->traceCount(); ++t) {
        const auto& a = *mw.m->m_stackGather->getTrace(t, false)->m_samples;
        const auto& b = *mixed->getTrace(t, false)->m_samples;
        ASSERT_EQ(a.length(), b.length());
        EXPECT_EQ(std::memcmp(a.m_data, b.m_data, sizeof(float) * a.length()), 0) << "trace " << t;
    }

    // At y = -5 the click is 5 from the first line and 25 from the second, so the pick moves back.
    capture([&] { QTest::mouseClick(map->m_painter, Qt::LeftButton, {}, pixelAt(map, 100, -5)); });
    EXPECT_EQ(mw.m->m_profile->m_name, first);

    // "Delete all stacks on all profiles" removes each profile's "Stacks" only.
    const std::string profile = mw.collection() + "/" + first;
    capture([&] { button(mw.m, "Delete all stacks on all profiles")->click(); });
    // Looks at the profile that is not currently picked, which shows that the deletion reaches
    // beyond the current one.
    EXPECT_FALSE(fs::exists(mw.collection() + "/" + second + "/Stacks"));
    EXPECT_TRUE(fs::exists(profile + "/options.store"));
    EXPECT_TRUE(fs::exists(profile + "/path.csv"));
    EXPECT_TRUE(fs::exists(profile + "/bins.data"));
    EXPECT_EQ(mw.m->m_availableList->count(), 0);
}
#endif

// Writes the collection folders by hand and builds the widget without a window or a job, so
// positions can be passed to handleMapClick as exact map coordinates.
TEST(ProfileManager, OnlyFoldersWithOptionsAreProfiles)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    const std::string c = p.merge()->path_sub("ProfileCollections") + "/PC";
    fs::create_directories(c + "/NoOptions");
    fs::create_directories(c + "/FromOptions");
    fs::create_directories(c + "/Single");
    fs::create_directories(c + "/Zeta");
    // The options hold only the two end points: FromOptions and Single lie on y = 0, Zeta on y =
    // 20. NoOptions is left out on purpose.
    for (const auto& [folder, y] : {std::pair{"FromOptions", 0.0}, std::pair{"Single", 0.0}, std::pair{"Zeta", 20.0}}) {
        auto o = DataStore::instance();
        o->value_putDouble("StartX", -100);
        o->value_putDouble("StartY", y);
        o->value_putDouble("EndX", 400);
        o->value_putDouble("EndY", y);
        QuandorFileSystem::singleton().dataStore_save(c + "/" + folder + "/options.store", o);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the widget reads it. This path has one point although the options describe a whole line.
    std::ofstream(c + "/Single/path.csv") << "50.000000,0.000000\n";
    std::unique_ptr<ProfileManagerWidget> m;
    capture([&] { m = std::make_unique<ProfileManagerWidget>(p.merge(), "PC"); });
    // Four folders less NoOptions. Indexes 0 and 2 rely on the lines being sorted by name.
    ASSERT_EQ(m->m_profileLines.size(), 3u);
    EXPECT_EQ(m->m_profileLines[0]->m_label, "FromOptions");
    EXPECT_EQ(m->m_profileLines[2]->m_label, "Zeta");
    EXPECT_EQ(m->m_profileLines[0]->m_points, (std::vector<std::pair<double, double>>{{-100, 0}, {400, 0}}));
    // A missing path file is written from the end points in the options; a folder without options
    // gets none.
    EXPECT_TRUE(fs::exists(c + "/FromOptions/path.csv"));
    EXPECT_FALSE(fs::exists(c + "/NoOptions/path.csv"));
    // A one-point path is never picked, even by a click on its point.
    capture([&] { m->handleMapClick(50, 0); });
    // The click at (50, 0) hits Single's point exactly but also lies on the line of FromOptions,
    // which wins.
    ASSERT_TRUE(m->m_profile);
    EXPECT_EQ(m->m_profile->m_name, "FromOptions");
    // Two lines at equal distance: the first in sorted order.
    capture([&] { m->handleMapClick(100, 10); });
    // At y = 10 both lines are 10 away, so the order decides.
    EXPECT_EQ(m->m_profile->m_name, "FromOptions");
    // One unit further the distances are 11 to FromOptions and 9 to Zeta, and the distance
    // decides.
    capture([&] { m->handleMapClick(100, 11); });
    EXPECT_EQ(m->m_profile->m_name, "Zeta");

    // A collection name that is no folder name makes nothing.
    ModalDriver driver;
    // Queued before the widget is built, because the message is raised while the constructor runs.
    driver.press("Collection name not valid", "OK");
    std::unique_ptr<ProfileManagerWidget> bad;
    capture([&] { bad = std::make_unique<ProfileManagerWidget>(p.merge(), "../x"); });
    driver.finish();
    EXPECT_TRUE(bad->m_collectionPath.empty());
    // From inside ProfileCollections, "../x" would lead to this folder in the merge, so this is
    // where a stray one would appear.
    EXPECT_FALSE(fs::exists(p.merge()->path() + "/x"));
    EXPECT_TRUE(bad->m_profileLines.empty());
}
