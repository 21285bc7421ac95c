// The surface-wave main window on the fixture merge: title and tool bar, selection on the map
// down to the processed gather and the dispersion image, the messages, the saves that write only
// what changed, clean refusal of projects that cannot be opened, the map controls and the
// processing and dispersion fields.

#include "SwiTestSupport.h"

#include "SWI/SWI_MDI_DC_FK_Widget.h"
#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_MDI_RawGatherWidget.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Stream/StreamEditorWidget.h"

#include "FileContents.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Opens a main window on one project of the fixture, "P" unless another is named. Several can be
// open on the same folder, which the save tests use.
struct Window {
    explicit Window(const SwiFixture& f, const std::string& project = "P")
    {
        ColorScaleManager::singleton().generate_defaults();
        capture([&] { w = std::make_unique<SWI_MainWIndow>(f.options(project)); });
        w->resize(1300, 1000);
    }
    std::unique_ptr<SWI_MainWIndow> w;
};

// Finds a gather by its shot easting within 1e-6, or returns null when there is none. Most callers
// dereference the result at once, so they may pass only eastings that the fixture has.
std::shared_ptr<SWI_Shot_Gather> shotAt(SWI_Model& p, double shotEasting)
{
    for (const auto& [id, g] : p.Gathers)
        if (std::abs(g->m_shotEasting - shotEasting) < 1e-6)
            return g;
    return nullptr;
}

// Selects shot s as a user would, by a left click on its mark. The marks stand at the midpoints,
// not at the shot positions. The assertion leaves only this helper, so a caller goes on even when
// the shot was not found.
void selectShot(SWI_MainWIndow& w, int s)
{
    auto g = shotAt(*w.m_project, SwiFixture::shotX(s));
    ASSERT_TRUE(g);
    clickAt(w.m_mapPlot, g->m_midpointEasting, g->m_midpointNorthing);
}

// Lists every path below the folder, directories included. Directory iteration has no fixed order,
// so the list is sorted to make two snapshots comparable. It shows added and removed entries, not
// changed contents.
std::vector<std::string> files(const std::string& folder)
{
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        all.push_back(e.path().string());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

TEST(SwiMainWindow, TitleToolBarAndSelectionOnTheMap)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out.substr(0, 4000);
    Window win(f);
    SWI_MainWIndow& w = *win.w;
    ASSERT_TRUE(w.valid());
    EXPECT_EQ(w.windowTitle().toStdString(), "Quandor  ========  Project: M  =========   SWI model: P");
    std::vector<std::string> texts;
    // Only actions that carry a push button contribute a text. A plain action such as the last one
    // is shown by a tool button, the cast gives null, and it is checked on its own below.
    for (QAction* a : w.m_toolbar->actions())
        if (auto* b = qobject_cast<QPushButton*>(w.m_toolbar->widgetForAction(a)))
            texts.push_back(b->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Seismic", "Seismic - frequency", "Dispersion - FV", "Dispersion - FK",
                                               "Pick QC display - map view", "MASW execution",
                                               "MASW inversion results", "Wave equation inversion"}));
    QAction* last = w.m_toolbar->actions().back();
    EXPECT_EQ(last->text(), "Picker");
    EXPECT_EQ(last->toolTip(), "Arrange windows");
    EXPECT_EQ(w.m_project->Gathers.size(), size_t(SwiFixture::ShotCount));
    // One processing stream per merge.
    EXPECT_EQ(w.m_streamEditor->m_fileName, f.merge()->path_sub("Streams") + "/SWI_DC.stream");

    ready(&w, w.m_mapPlot);
    // The spy is created before the click so that it records everything the selection sends.
    MessageSpy spy(w.m_project);
    StallMeter meter;
    const qint64 stall = meter.measure([&] { capture([&] { selectShot(w, 3); }); });
    EXPECT_LT(stall, 200);
    // A selection by click sends 6 and then 5. The key and mouse tracking tests build on the same
    // pair.
    EXPECT_EQ(spy.codes, (std::vector<int>{6, 5}));
    ASSERT_TRUE(w.m_project->ProcessedGather);
    auto g = w.m_project->ProcessedGather->m_gather;
    ASSERT_EQ(g->traceCount(), SwiFixture::ReceiverCount);
    // Each processed trace is scaled to a mean absolute amplitude of 10, so the sum of the
    // absolute samples divided by their number must give 10 whatever the input level was.
    for (int i = 0; i < g->traceCount(); ++i) {
        auto s = g->getTrace(i, false)->m_samples;
        double sum = 0;
        for (uint64_t k = 0; k < s->m_length; ++k)
            sum += std::abs(s->m_data[k]);
        EXPECT_NEAR(sum / double(s->m_length), 10, 1e-4) << i;
    }
    EXPECT_TRUE(w.m_workspace->m_ready);
    // Shots are 100 apart, so shot 3 stands at easting 300.
    EXPECT_DOUBLE_EQ(w.m_project->ActiveGather->m_shotEasting, 300);

    const QImage image = showAndGrab(&w, "MainWindow");
    const QPoint origin = w.m_mapPlot->m_painter->mapTo(&w, QPoint(0, 0));
    const auto active = w.m_project->ActiveGather;
    const QPoint cross = origin + pixelOf(w.m_mapPlot, active->m_midpointEasting, active->m_midpointNorthing);
    // The vertical arm: the horizontal one lies on the line of the processed gather.
    expectColor(image, cross + QPoint(0, 6), QColor(0, 0, 0));
    // Another shot's mark: a grey of the trace-count scale.
    auto other = shotAt(*w.m_project, 0);
    // The probe is moved 2 pixels down from the centre of the mark. Equal red, green and blue make
    // it a grey, and the limits 150 and 230 keep it apart from a black cross and a white
    // background.
    const QColor mark = image.pixelColor(origin + pixelOf(w.m_mapPlot, other->m_midpointEasting, other->m_midpointNorthing) + QPoint(0, 2));
    EXPECT_TRUE(mark.red() == mark.green() && mark.green() == mark.blue() && mark.red() >= 150 && mark.red() <= 230)
        << mark.name().toStdString();
}

TEST(SwiMainWindow, SubWindowsOpenOnceAndMessagesDoWhatTheyShould)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Window win(f);
    SWI_MainWIndow& w = *win.w;
    ready(&w, w.m_mapPlot);
    auto seismic = w.m_toolbar->findChildren<QPushButton*>();
    QPushButton* button = nullptr;
    for (auto* b : seismic)
        if (b->text() == "Seismic")
            button = b;
    ASSERT_TRUE(button);
    // The second click must bring the open window forward instead of adding another.
    button->click();
    button->click();
    ASSERT_EQ(w.m_mdi->subWindowList().size(), 1);
    EXPECT_EQ(w.m_mdi->subWindowList()[0]->windowTitle(), "Input seismic");
    EXPECT_EQ(w.m_mdi->activeSubWindow(), w.m_mdi->subWindowList()[0]);
    // A QPointer turns null when its widget is destroyed, which shows that closing deletes the
    // content and does not merely hide it.
    QPointer<QWidget> first = w.m_mdi->subWindowList()[0]->widget();
    w.m_mdi->subWindowList()[0]->close();
    QApplication::processEvents();
    // Processing events by hand does not reliably run deferred deletions, so they are delivered
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    button->click();
    ASSERT_EQ(w.m_mdi->subWindowList().size(), 1);
    EXPECT_NE(w.m_mdi->subWindowList()[0]->widget(), first.data());
    w.open_dc_fv_display();
    w.open_dc_fk_display();
    // The reopened seismic window and the two dispersion windows make three.
    EXPECT_EQ(w.m_mdi->subWindowList().size(), 3);
    w.m_toolbar->actions().back()->trigger();
    for (auto* sub : w.m_mdi->subWindowList())
        EXPECT_GT(sub->width(), 50);

    // Messages: what each code does in the main window.
    capture([&] { selectShot(w, 2); });
    const std::string picks = f.projectPath("P") + "/pick_shot";
    const std::string taper = f.projectPath("P") + "/taper_zone";
    struct Case {
        int code;
        bool changePicks;
        bool changeTaper;
        std::vector<int> delivered; // what a later spy sees
        bool picksWritten;
        bool taperWritten;
    };
    // Each case starts from a saved state; the spy, connected after the main window, reads the
    // newer codes that the reactions stored during the outer delivery.
    const Case cases[] = {
        {0, true, true, {0}, false, false},       {1, true, false, {1}, false, false},
        {5, false, true, {5}, false, false},      {6, true, false, {6}, false, false},
        {7, false, false, {7}, false, false},     {3, true, true, {3}, true, true},
        {3, false, true, {3}, false, true},       {3, false, false, {3}, false, false},
        {4, false, true, {6, 6}, false, true},    {2, false, false, {6, 5, 5}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // With both files removed, a file that exists after the message can only have been written
        // by it.
        fs::remove(picks);
        fs::remove(taper);
        // The pick depends on the code, so no two rows add the same one: code 1 gives 3.5 and 401,
        // code 6 gives 6 and 406.
        if (c.changePicks)
            w.m_project->ActivePickList->add(0, 3 + c.code * 0.5, 400 + c.code);
        if (c.changeTaper)
            w.m_project->ActiveTaperZone->SlowTime += 10;
        MessageSpy spy(w.m_project);
        capture([&] {
            // The signal has no argument. The code is put in the Messages store first, and each
            // receiver reads it from there when it is called.
            w.m_project->Messages->value_putInt32(SWI_Model::Message, c.code);
            emit w.m_project->message();
        });
        EXPECT_EQ(spy.codes, c.delivered);
        EXPECT_EQ(fs::exists(picks), c.picksWritten);
        EXPECT_EQ(fs::exists(taper), c.taperWritten);
    }
}

TEST(SwiMainWindow, SavesWriteOnlyWhatChanged)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // Both windows read the project now, before any pick exists, so b keeps a state without the
    // pick that a adds later.
    Window a(f), b(f);
    const std::string picks = f.projectPath("P") + "/pick_shot";
    const std::string taper = f.projectPath("P") + "/taper_zone";
    // Timer ticks without a change must not even create empty files.
    for (int i = 0; i < 10; ++i)
        a.w->handle_timer();
    EXPECT_FALSE(fs::exists(picks));
    EXPECT_FALSE(fs::exists(taper));

    ready(a.w.get(), a.w->m_mapPlot);
    capture([&] { selectShot(*a.w, 1); });
    const int64_t id = a.w->m_project->ActiveID;
    // Selecting made the shot's taper zone: that is a change of the zones.
    a.w->handle_timer();
    ASSERT_TRUE(fs::exists(taper));
    const auto taperTime = fs::last_write_time(taper);
    // The taper file's time was taken before this edit, so the check below also proves that saving
    // the picks leaves the taper file alone.
    a.w->m_project->ActivePickList->add(0, 9.765625, 310);
    a.w->handle_timer();
    ASSERT_TRUE(fs::exists(picks));
    const std::string written = readFile(picks);
    // One list with one pick takes 48 bytes. The shot id fills bytes 8 to 15 and is read back
    // below.
    ASSERT_EQ(written.size(), 48u);
    const auto pickTime = fs::last_write_time(picks);
    for (int i = 0; i < 10; ++i)
        a.w->handle_timer();
    // The modification time is compared because rewriting the same bytes would not show in the
    // contents.
    EXPECT_EQ(fs::last_write_time(picks), pickTime);
    EXPECT_EQ(fs::last_write_time(taper), taperTime);
    int64_t stored = 0;
    std::memcpy(&stored, written.data() + 8, 8);
    EXPECT_EQ(stored, id);

    // B read the project before A's pick; its ticks leave A's file as it is.
    for (int i = 0; i < 10; ++i)
        b.w->handle_timer();
    EXPECT_EQ(readFile(picks), written);
}

TEST(SwiMainWindow, ADamagedPickFileIsKeptAsideByTheTimedSave)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // The picks are written before the window opens, since the file is read when the project is
    // loaded.
    f.writePicks("P");
    const std::string folder = f.projectPath("P");
    const std::string picks = folder + "/pick_shot";
    // Cut short inside its last list: the window opens with the lists before it.
    std::string damaged = readFile(picks);
    // The file must be clearly longer than the 10 bytes cut off, so that only its end is damaged.
    ASSERT_GT(damaged.size(), 100u);
    damaged.resize(damaged.size() - 10);
    {
        // The inner block closes the stream, so the shortened file is complete on disk before the
        // window reads it.
        std::ofstream out(picks, std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    Window a(f);
    ASSERT_TRUE(a.w->m_project);
    ready(a.w.get(), a.w->m_mapPlot);
    capture([&] { selectShot(*a.w, 1); });
    // The edit is needed to make the timer save at all. That save would otherwise replace the
    // damaged file and lose what it still holds.
    a.w->m_project->ActivePickList->add(0, 9.765625, 310);
    const auto saved = capture([&] { a.w->handle_timer(); });

    std::vector<fs::path> aside;
    // The name after the prefix is not fixed, so the copy is found by its prefix. Exactly one must
    // exist.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("pick_shot.damaged-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u) << saved.out;
    // The copy must match the damaged file byte for byte, including the incomplete last list.
    EXPECT_EQ(readFile(aside[0].string()), damaged);
    EXPECT_NE(saved.out.find("damaged /pick_shot kept as " + aside[0].string()), std::string::npos) << saved.out;
    // The new file reads whole and holds the edit.
    const int64_t id = a.w->m_project->ActiveID;
    std::shared_ptr<SWI_Model> reread;
    // A new model reads the folder from disk, independent of what the open window holds in memory.
    // No reports means that the file was read without complaint.
    const auto read = capture([&] { reread = std::make_shared<SWI_Model>("P", folder); });
    EXPECT_EQ(read.reports, 0) << read.out;
    ASSERT_TRUE(reread->PickLists.count(id));
    const auto& list = reread->PickLists[id]->m_picks;
    // Exact comparison works here because 9.765625 is 625 / 64, which binary floating point holds
    // without rounding.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& p) { return p->m_frequency == 9.765625; }));
}

TEST(SwiMainWindow, ProjectsThatCannotBeOpenedAreRefusedCleanly)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // A project folder without its description.
    fs::create_directories(f.merge()->swi_path("Empty"));
    // The snapshot is taken after the empty project folder is made, so any difference later comes
    // from the refused window.
    const auto before = files(f.root);
    struct Case {
        std::string label;
        std::shared_ptr<DataStore> options;
        std::string shown;
    };
    // Built by hand with the merge and the root folder but no project key. The message then shows
    // ERROR where the project name would stand.
    auto noProject = DataStore::instance();
    noProject->value_put("Merge_Name", f.mergeName);
    noProject->value_put("QuandorPath", f.root);
    auto badMerge = f.options();
    // The name looks like markup. A message box may take such text for rich text and show a bold
    // N, so the name must reach the user with its brackets.
    badMerge->value_put("Merge_Name", "<b>N</b>");
    const Case cases[] = {{"no project key", noProject, "Cannot open surface-wave project ERROR of merge M"},
                          {"no merge", badMerge, "of merge <b>N</b>"},
                          {"no description", f.options("Empty"), "Cannot open surface-wave project Empty"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ModalDriver driver;
        QString text;
        QString plain;
        // This runs while the constructor below is blocked in the message box. It keeps the texts
        // in outer variables, which are checked after the box is gone.
        driver.expect("Surface-wave project", [&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            ASSERT_TRUE(m);
            text = m->text();
            // What the user reads: the label's visible text, the name as typed.
            for (QLabel* l : m->findChildren<QLabel*>())
                if (l->text() == m->text()) {
                    // Converting the label's text as HTML to plain text gives what is visible on
                    // screen: escaped brackets come back as typed, while unescaped ones would
                    // vanish as tags.
                    QTextDocument doc;
                    doc.setHtml(l->text());
                    plain = doc.toPlainText();
                }
            // The box has to be closed here, or the constructor would not return.
            ModalDriver::clickButton(box, "OK");
        });
        std::unique_ptr<SWI_MainWIndow> w;
        capture([&] { w = std::make_unique<SWI_MainWIndow>(c.options); });
        driver.finish();
        // The object still exists after a refusal, so valid() has to tell it apart from an open
        // window, and its save timer must not run.
        EXPECT_FALSE(w->valid());
        EXPECT_FALSE(w->m_timer.isActive());
        EXPECT_NE(plain.toStdString().find(c.shown), std::string::npos) << plain.toStdString();
        EXPECT_EQ(files(f.root), before);
    }
}

TEST(SwiMainWindow, MapModesRadiusClicksAndKeys)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Window win(f);
    SWI_MainWIndow& w = *win.w;
    ready(&w, w.m_mapPlot);
    SWI_Model& p = *w.m_project;
    EXPECT_EQ(w.m_mapMode->currentText(), "Select single gather");
    EXPECT_FALSE(w.m_gatherRadius->isEnabled());
    // Mode 1 is the mode that uses the radius, so the field is enabled only there. Modes 0 and 2
    // switch it off.
    w.m_mapMode->setCurrentIndex(1);
    EXPECT_TRUE(w.m_gatherRadius->isEnabled());
    auto g1 = shotAt(p, 100);
    // The click, not the typing, corrects the field: text that is no number becomes 400, and
    // numbers are held between 1 and 5000.
    for (const auto& [typed, shown] : {std::pair{"abc", "400"}, std::pair{"0", "1"}, std::pair{"9000", "5000"}}) {
        w.m_gatherRadius->setText(typed);
        capture([&] { clickAt(w.m_mapPlot, g1->m_midpointEasting, 0); });
        EXPECT_EQ(w.m_gatherRadius->text().toStdString(), shown);
    }
    w.m_mapMode->setCurrentIndex(2);
    EXPECT_FALSE(w.m_gatherRadius->isEnabled());
    // The active shot is first moved far from shot 500. If one of the two clicks below selected
    // anything, ActiveID would change.
    p.select_active_using_midpoint_location(-1e6, 0, false);
    const int64_t before = p.ActiveID;
    capture([&] { clickAt(w.m_mapPlot, shotAt(p, 500)->m_midpointEasting, 0); });
    EXPECT_EQ(p.ActiveID, before);
    w.m_mapMode->setCurrentIndex(0);
    // Back in the selecting mode, a right click must still leave the active shot alone.
    capture([&] { clickAt(w.m_mapPlot, shotAt(p, 500)->m_midpointEasting, 0, Qt::RightButton); });
    EXPECT_EQ(p.ActiveID, before);

    // Shift: the nearest shot with picks, all shots while none has any.
    capture([&] { clickAt(w.m_mapPlot, shotAt(p, 500)->m_midpointEasting, 0, Qt::LeftButton, Qt::ShiftModifier); });
    EXPECT_EQ(p.ActiveGather->m_shotEasting, 500);
    const int64_t picked = shotAt(p, 100)->m_shotId;
    // The list is confirmed before it is used, because the next statement dereferences the map
    // entry at once.
    p.confirm_pick_list(picked);
    p.PickLists[picked]->add(0, 10, 300);
    // The same click now passes over shot 500 and goes to 100, the one shot with a pick.
    capture([&] { clickAt(w.m_mapPlot, shotAt(p, 500)->m_midpointEasting, 0, Qt::LeftButton, Qt::ShiftModifier); });
    EXPECT_EQ(p.ActiveID, picked);

    // Keys: the direction and the two restrictions; no qualifying shot sends nothing.
    capture([&] { clickAt(w.m_mapPlot, shotAt(p, 300)->m_midpointEasting, 0); });
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        double expectedShot; // -1: nothing sent
    };
    // Each row starts where the row before it ended: 300, 200, 300, 200, 100, then three keys that
    // do nothing, then 0, and a last key that does nothing. Inserting or moving a row changes what
    // the later rows must expect.
    const Key keys[] = {{Qt::Key_Left, Qt::NoModifier, 200},       {Qt::Key_Right, Qt::NoModifier, 300},
                        {Qt::Key_Left, Qt::ControlModifier, 200},  {Qt::Key_Left, Qt::ShiftModifier, 100},
                        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, -1},
                        {Qt::Key_Up, Qt::NoModifier, -1},          {Qt::Key_Down, Qt::NoModifier, -1},
                        {Qt::Key_Left, Qt::ControlModifier, 0},    {Qt::Key_A, Qt::NoModifier, -1}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        const double was = p.ActiveGather->m_shotEasting;
        // A new spy for each key keeps the messages of earlier rows out of the comparison.
        MessageSpy spy(w.m_project);
        capture([&] { keyAt(w.m_mapPlot, p.ActiveGather->m_midpointEasting, 0, k.key, k.mods); });
        if (k.expectedShot < 0) {
            EXPECT_TRUE(spy.codes.empty());
            EXPECT_EQ(p.ActiveGather->m_shotEasting, was);
        } else {
            // A key that moves the selection gives one message more than a click. It is the
            // sequence that code 2 produces in the message test.
            EXPECT_EQ(spy.codes, (std::vector<int>{6, 5, 5}));
            EXPECT_EQ(p.ActiveGather->m_shotEasting, k.expectedShot);
        }
    }

    // The hot-key panel.
    auto groups = w.m_optionsTabs->widget(0)->findChildren<GridLayoutGroupBox*>();
    // The size is asserted before the two boxes are indexed. The row counts change with every hot
    // key added to or removed from the panel.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->gridLayout()->rowCount(), 13);
    EXPECT_EQ(groups[1]->gridLayout()->rowCount(), 8);
}

TEST(SwiMainWindow, UnitsAndFields)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Window feet(f, "PF");
    EXPECT_EQ(feet.w->m_maxOffset->text(), "2600");
    EXPECT_EQ(feet.w->m_minPhaseVelocity->text(), "900");
    EXPECT_EQ(feet.w->m_maxPhaseVelocity->text(), "6000");
    EXPECT_EQ(feet.w->m_minWavelength->text(), "70");
    EXPECT_EQ(feet.w->m_maxWavelength->text(), "2000");
    // Joins all label texts of a panel with a bar after each, so one search finds a label without
    // depending on its position.
    auto labels = [](QWidget* panel) {
        std::string all;
        for (QLabel* l : panel->findChildren<QLabel*>())
            all += l->text().toStdString() + "|";
        return all;
    };
    EXPECT_NE(labels(feet.w->m_optionsTabs->widget(1)).find("Minimum offset (ft)"), std::string::npos);
    EXPECT_NE(labels(feet.w->m_optionsTabs->widget(2)).find("Minimum phase velocity (ft/sec)"), std::string::npos);

    // Any other units text gives the metre panels, the empty one too.
    for (const std::string units : {"Meters", ""}) {
        // The units are changed in the description on disk, and a new window is opened after the
        // save. The window opened above keeps the feet values it started with.
        const std::string d = f.projectPath("PF") + "/Description.file";
        auto store = QuandorFileSystem::singleton().dataStore_read(d);
        store->value_put("Units", units);
        QuandorFileSystem::singleton().dataStore_save(d, store);
        Window m(f, "PF");
        EXPECT_EQ(m.w->m_maxOffset->text(), "800");
        EXPECT_EQ(m.w->m_minPhaseVelocity->text(), "200");
        EXPECT_EQ(m.w->m_maxPhaseVelocity->text(), "2000");
        EXPECT_EQ(m.w->m_minWavelength->text(), "25");
        EXPECT_EQ(m.w->m_maxWavelength->text(), "800");
        EXPECT_NE(labels(m.w->m_optionsTabs->widget(1)).find("Minimum offset (m)"), std::string::npos);
    }

    Window win(f);
    SWI_MainWIndow& w = *win.w;
    ready(&w, w.m_mapPlot);
    capture([&] { selectShot(w, 1); });
    struct Field {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    };
    // The rows share one window, so a corrected value stays for the rows after it. The maximum
    // frequency is held between 1 and 200. An unreadable maximum wavelength becomes 222, not the
    // 800 that the metre panel opens with.
    const Field fields[] = {{w.m_minOffset, "abc", "0"},          {w.m_maxFrequency, "500", "200"},
                            {w.m_maxFrequency, "0", "1"},         {w.m_minPhaseVelocity, "abc", "200"},
                            {w.m_minWavelength, "5", "20"},       {w.m_maxWavelength, "x", "222"}};
    for (const Field& c : fields) {
        SCOPED_TRACE(c.typed);
        c.edit->setText(c.typed);
        // Processing reads and corrects the fields. Setting the text alone leaves them as typed.
        capture([&] { w.process_active_gather(); });
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
    }
    // A maximum below the minimum is raised to the minimum plus 10: 500 + 10 = 510.
    w.m_minOffset->setText("500");
    w.m_maxOffset->setText("300");
    capture([&] { w.process_active_gather(); });
    EXPECT_EQ(w.m_maxOffset->text(), "510");
    // For the velocities the maximum is raised to the minimum plus 1: 700 + 1 = 701. Computing the
    // curve is enough to correct these fields, without processing the gather again.
    w.m_minPhaseVelocity->setText("700");
    w.m_maxPhaseVelocity->setText("650");
    capture([&] { w.compute_dispersion_curve(); });
    EXPECT_EQ(w.m_maxPhaseVelocity->text(), "701");

    // Offsets kept with both limits included; the active gather untouched.
    w.m_minOffset->setText("10");
    w.m_maxOffset->setText("20");
    // The earlier checks left the maximum frequency at 1 and the velocities at 700 and 701, so a
    // usable range is restored before the dispersion image is needed.
    w.m_maxFrequency->setText("20");
    w.m_minPhaseVelocity->setText("200");
    w.m_maxPhaseVelocity->setText("2000");
    capture([&] { w.process_active_gather(); });
    EXPECT_EQ(w.m_project->ProcessedGather->m_gather->traceCount(), 3);
    // Dropping traces by offset must work on a separate gather. Otherwise a wider window set later
    // could not bring the traces back.
    EXPECT_EQ(w.m_project->ActiveGather->m_gather->traceCount(), SwiFixture::ReceiverCount);

    // Two traces (the project-creation job keeps no line of fewer than 3 traces, so the offset
    // window makes them): the workspace stays not computed, 6 is still sent, and neither
    // dispersion window goes on showing the previous shot's image.
    capture([&] {
        w.open_dc_fv_display();
        w.open_dc_fk_display();
    });
    // Counts the base items of a plot. The 99 for a missing widget equals neither of the expected
    // counts, 1 and 0, so a null pointer fails the check instead of crashing.
    const auto baseOf = [&](auto* widget) { return widget ? widget->m_plot->m_painter->m_ImageWrapper->m_Base.size() : 99u; };
    SWI_MDI_DC_FV_Widget* fv = nullptr;
    SWI_MDI_DC_FK_Widget* fk = nullptr;
    // The cast gives null for windows of another type, and a pointer once found is kept, so the
    // order of the windows does not matter.
    for (QMdiSubWindow* sub : w.m_mdi->subWindowList()) {
        fv = fv ? fv : qobject_cast<SWI_MDI_DC_FV_Widget*>(sub->widget());
        fk = fk ? fk : qobject_cast<SWI_MDI_DC_FK_Widget*>(sub->widget());
    }
    ASSERT_TRUE(fv && fk);
    // Both windows must show an image first, or the empty plots at the end would prove nothing.
    EXPECT_EQ(baseOf(fv), 1u);
    EXPECT_EQ(baseOf(fk), 1u);
    // Both limits move up by 2, which leaves two of the three traces, too few for a dispersion
    // image.
    w.m_minOffset->setText("12");
    w.m_maxOffset->setText("22");
    MessageSpy spy(w.m_project);
    capture([&] { w.process_active_gather(); });
    EXPECT_EQ(w.m_project->ProcessedGather->m_gather->traceCount(), 2);
    // The messages are the same as for a complete gather. The windows learn from 6 and 5 that the
    // old image has to go, and m_ready tells that there is no new one.
    EXPECT_EQ(spy.codes, (std::vector<int>{6, 5}));
    EXPECT_FALSE(w.m_workspace->m_ready);
    EXPECT_EQ(baseOf(fv), 0u);
    EXPECT_EQ(baseOf(fk), 0u);
}

TEST(SwiMainWindow, FeetFallbackAndTrackingTheMouse)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // An unreadable minimum phase velocity falls back to the feet starting value.
    Window feet(f, "PF");
    ready(feet.w.get(), feet.w->m_mapPlot);
    capture([&] { selectShot(*feet.w, 2); });
    feet.w->m_minPhaseVelocity->setText("abc");
    capture([&] { feet.w->compute_dispersion_curve(); });
    EXPECT_EQ(feet.w->m_minPhaseVelocity->text(), "900");
    // The replacement must reach the computation too, not only the text field.
    EXPECT_EQ(feet.w->m_workspace->m_minVelocity, 900);

    // "Track mouse": every move selects the shot under it and processes it; in mode 2 the moves
    // process the unchanged active gather.
    Window win(f);
    SWI_MainWIndow& w = *win.w;
    ready(&w, w.m_mapPlot);
    SWI_Model& p = *w.m_project;
    auto at = [&](double shot) { return shotAt(p, shot)->m_midpointEasting; };
    {
        // With tracking off, a move over a shot sends nothing, and no gather has been active yet.
        // The block ends the life of this spy before the next one starts.
        MessageSpy spy(w.m_project);
        capture([&] { moveTo(w.m_mapPlot, at(500), 0); });
        EXPECT_TRUE(spy.codes.empty());
        EXPECT_FALSE(p.ActiveGather);
    }
    w.m_trackMouse->setChecked(true);
    // Two different shots are visited, so the second move has to replace a selection that already
    // exists.
    for (const double shot : {500.0, 200.0}) {
        MessageSpy spy(w.m_project);
        capture([&] { moveTo(w.m_mapPlot, at(shot), 0); });
        EXPECT_EQ(spy.codes, (std::vector<int>{6, 5}));
        ASSERT_TRUE(p.ActiveGather);
        EXPECT_EQ(p.ActiveGather->m_shotEasting, shot);
    }
    // In this mode the map selects nothing. The move over shot 600 still starts the processing,
    // hence the same two messages, but the active shot stays at 200, where the loop left it.
    w.m_mapMode->setCurrentIndex(2);
    MessageSpy spy(w.m_project);
    capture([&] { moveTo(w.m_mapPlot, at(600), 0); });
    EXPECT_EQ(spy.codes, (std::vector<int>{6, 5}));
    EXPECT_EQ(p.ActiveGather->m_shotEasting, 200);
}
