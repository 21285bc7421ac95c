// The velocity picker window on a merge of one shot with two hyperbolic events: the
// geophysicist's path, construction, locations and binning, options and saving, imports.

#include "VelocityTestSupport.h"

#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_VelocityLocations.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Stream/StreamEditorWidget.h"
#include "Velocity/VelPick_Analysis_Gather.h"
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"
#include "Velocity/VelocityPickerWidget.h"

#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "Mouse.h"
#include "PickWriteHolder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A merge named VelLine built from the single 48-trace shot of velocityShot(). The default colour
// scales are generated here, before a test opens a window on the merge.
struct VelocityMerge : RefractionFixture {
    VelocityMerge() : RefractionFixture("VelLine", {velocityShot()})
    {
        ColorScaleManager::singleton().generate_defaults();
    }
};

// The events are processed before returning so that the show and resize have taken effect. The
// pixel helpers below read the live viewports, so positions computed before the layout settles
// would miss their targets.
std::unique_ptr<VelocityPickerWidget> openWindow(VelocityMerge& f, int count = 2)
{
    auto w = std::make_unique<VelocityPickerWidget>(f.merge(), "va", count);
    w->resize(1400, 900);
    w->show();
    QApplication::processEvents();
    return w;
}

// Applies the viewport's linear mapping, pixel = scale · world + offset, and cuts the result to a
// whole pixel. The viewport is read at each call, so a pixel kept across a resize or zoom goes
// stale.
QPoint mapPixel(VelocityPickerWidget& w, double x, double y)
{
    const auto& v = *w.m_map->m_plot->m_painter->m_Viewport;
    return QPoint(int(v.m_ScaleX * x + v.m_OffsetX), int(v.m_ScaleY * y + v.m_OffsetY));
}

// Same mapping for column i of the plot row, with x in the panel's own unit (velocity in a
// semblance column) and y in ms. The cut to whole pixels means a click here lands up to one pixel,
// or 1/|scale| in world units, from the position asked for.
QPoint columnPixel(VelocityPickerWidget& w, int i, double x, double y)
{
    const auto& v = *w.m_plot->colWidget(i)->m_viewport;
    return QPoint(int(v.m_ScaleX * x + v.m_OffsetX), int(v.m_ScaleY * y + v.m_OffsetY));
}

// Gives null when panel i is of another type, so the tests also use it to check which type a
// column holds. The pointer belongs to the window and is of no use once the column's type is
// changed.
VelPick_Analysis_VelocitySemblance* semblancePanel(VelocityPickerWidget& w, int i = 1)
{
    return dynamic_cast<VelPick_Analysis_VelocitySemblance*>(w.m_panels[size_t(i)].get());
}

VelPick_Analysis_Gather* gatherPanel(VelocityPickerWidget& w, int i = 0)
{
    return dynamic_cast<VelPick_Analysis_Gather*>(w.m_panels[size_t(i)].get());
}

// Fills the options dialog of column 1 and accepts it. The four texts go in the order of the
// dialog's line edits: lowest velocity, highest velocity, number of velocities, window. The vector
// must hold at least four entries, since it is indexed without a check.
void setSemblanceOptions(VelocityPickerWidget& w, std::vector<QString> texts)
{
    ModalDriver driver;
    // The answer is registered before the button's signal is emitted, because the emit runs the
    // connected slot at once and a modal dialog would hold the test there. A failed ASSERT inside
    // the lambda leaves only the lambda, not the test.
    driver.press("Velocity semblance options", "OK", [texts](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 4);
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(texts[size_t(i)]);
    });
    emit w.m_optionButtons[1]->pressed();
    driver.finish();
}

// Reads the picks back from disk into a fresh collection, so a test sees what was saved and not
// what the window holds in memory. The result is (time, velocity) pairs over all locations in
// stored order; the location count includes locations that have no "Velocity" list.
std::vector<std::pair<double, double>> savedPicks(const std::string& folder, size_t& locations)
{
    PickCollection c(0, 4, 1000);
    c.read(folder + "/picks");
    locations = c.m_locations.size();
    std::vector<std::pair<double, double>> out;
    for (const auto& l : c.m_locations)
        if (l->list_exists("Velocity"))
            for (const auto& p : l->list_get("Velocity")->m_picks)
                out.emplace_back(p->m_time, p->m_value);
    return out;
}

} // namespace

TEST(VelocityPicker, GeophysicistsPath)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    ASSERT_TRUE(w->m_analysis);
    ASSERT_EQ(w->m_panels.size(), 2u);
    StallMeter meter;

    // The map at the shot.
    EXPECT_LT(meter.measure([&] { click(w->m_map->m_plot->m_painter, mapPixel(*w, 0, 0)); }), 200);
    // One click has to both create the location and fetch and bin its gather; the rest of the path
    // builds on these two.
    ASSERT_TRUE(w->m_location);
    ASSERT_TRUE(w->m_binnedGather);
    const int binned = w->m_binnedGather->traceCount();
    EXPECT_EQ(w->m_infoLabel->text(), QString("<font color=green>48 traces, 48 processed traces, %1 offset binned</font>")
                                          .arg(binned));
    EXPECT_EQ(binned, 48);

    // Each trace at its own offset: the stacking bins put every trace at its bin's centre, half a
    // bin (25) beyond this fixture's offsets, which moves the semblance maxima by two steps.
    w->m_binningCombo->setCurrentIndex(1);
    EXPECT_EQ(w->m_binnedGather->traceCount(), 48);
    // 41 velocities from 1500 to 3500 give a step of 2000 / 40 = 50, so the events at 2000 and
    // 2600 fall exactly on indices 10 and 22.
    qint64 stall = meter.measure([&] { setSemblanceOptions(*w, {"1500", "3500", "41", "11"}); });
    EXPECT_EQ(f.merge() ? w->m_analysis->m_options->tree_get("Panel_1")->tree_get("Velocity")->value_get("NumVel", "")
                        : "",
              "41");
    auto* semb = semblancePanel(*w);
    ASSERT_NE(semb, nullptr);
    ASSERT_TRUE(semb->m_image);
    // The first index of the image runs over the velocities, the second over the time samples.
    EXPECT_EQ(semb->m_image->m_length1, 41);
    for (const auto& e : velocityEvents()) {
        // The analysis axis has 4 ms samples, so the events at 400 and 800 ms sit at samples 100
        // and 200. The search covers two samples (8 ms) on either side and all 41 velocities.
        const int centre = int(e.t0 / 4);
        int bestK = 0;
        // Semblance is not negative, so starting at -1 lets the first cell examined take over.
        float best = -1;
        for (int k = 0; k < 41; ++k)
            for (int i = centre - 2; i <= centre + 2; ++i)
                if (semb->m_image->m_data[k][i] > best) {
                    best = semb->m_image->m_data[k][i];
                    bestK = k;
                }
        // One velocity step of tolerance: for the 400 ms event, indices 9 to 11 pass.
        EXPECT_NEAR(1500 + bestK * 50, e.velocity, 50) << e.t0;
    }

    // The pick at (2000, 400) in the semblance column.
    QApplication::processEvents();
    const QPoint at = columnPixel(*w, 1, 2000, 400);
    // Kept to compare identity, not contents: a rerun would put a new image in the panel even if
    // its values were equal.
    const auto imageBefore = semb->m_image;
    // The larger of the two stalls is kept, so the options change and the pick both come under the
    // one limit of 200 below.
    stall = std::max(stall, meter.measure([&] { click(w->m_plot->colWidget(1)->m_painter, at); }));
    EXPECT_EQ(semb->m_image, imageBefore) << "the picking panel is not rerun";
    EXPECT_LT(stall, 200);
    const auto& v = *w->m_plot->colWidget(1)->m_viewport;
    size_t locations = 0;
    // Nothing here asks for a save, so finding the pick on disk shows that the click itself wrote
    // it.
    const auto picks = savedPicks(w->m_analysis->m_folder, locations);
    EXPECT_EQ(locations, 1u);
    ASSERT_EQ(picks.size(), 1u);
    // The click was cut to a whole pixel, so time and velocity may each be off by one pixel's
    // worth of world units. The absolute value is needed because a scale may be negative, and 0.01
    // leaves room for rounding.
    EXPECT_NEAR(picks[0].first, 400, 1.0 / std::fabs(v.m_ScaleY) + 0.01);
    EXPECT_NEAR(picks[0].second, 2000, 1.0 / std::fabs(v.m_ScaleX) + 0.01);

    // The gather column reran: the 400 ms event is flat within one sample.
    auto* gather = gatherPanel(*w);
    ASSERT_NE(gather, nullptr);
    ASSERT_TRUE(gather->m_drawnGather);
    // With a pick present the panel must draw a gather of its own and leave the shared binned
    // gather as it was.
    ASSERT_NE(gather->m_drawnGather, w->m_binnedGather);
    int flat = 0;
    for (int i = 0; i < gather->m_drawnGather->traceCount(); ++i) {
        auto trace = gather->m_drawnGather->getTrace(i, false);
        const double offset = trace->getHeader_Double(gather->m_drawnGather->m_dictionary->index_if_exists("Trace", "Offset"));
        if (offset > 800)
            continue; // muted by the stretch limit
        // At offset 800 the event arrives at 1000 · sqrt(0.16 + 0.16), about 566 ms, and moveout
        // at the picked 2000 must bring it back to 400. The peak is sought within 10 samples (40
        // ms) and may be one sample off.
        EXPECT_NEAR(peakTime(*trace, 0, 4, 400, 10), 400, 4) << offset;
        ++flat;
    }
    // Keeps the loop from passing on nothing: the offsets 50 to 800 at a step of 50 give 16 traces
    // to check.
    EXPECT_GT(flat, 10);

    // The image covers the whole window, so every column pixel below is first mapped from its
    // painter to window coordinates.
    const QImage img = showAndGrab(w.get(), "VelocityPicker");
    auto* column1 = w->m_plot->colWidget(1)->m_painter;
    const QPoint circle = column1->mapTo(w.get(), columnPixel(*w, 1, 2000, 400));
    EXPECT_EQ(img.pixelColor(circle), QColor(0, 0, 0)) << "black circle at the pick";
    // Coloured cells: the strong peak at (2600, 800) in colour, and many colours over the column.
    const QColor peak = img.pixelColor(column1->mapTo(w.get(), columnPixel(*w, 1, 2600, 800)));
    EXPECT_GT(peak.saturation(), 100) << peak.name().toStdString();
    std::set<QRgb> colours;
    for (int y = 0; y < column1->height(); y += 3)
        for (int x = 0; x < column1->width(); x += 3)
            colours.insert(img.pixelColor(column1->mapTo(w.get(), QPoint(x, y))).rgb());
    EXPECT_GT(colours.size(), 10u);
    auto* column0 = w->m_plot->colWidget(0)->m_painter;
    const int lineY = column0->mapTo(w.get(), columnPixel(*w, 0, 0, 400)).y();
    int green = 0;
    // Samples every fifth pixel along the row and counts exact matches with pure green; each
    // comparison adds 0 or 1.
    for (int x = 0; x < column0->width(); x += 5)
        green += img.pixelColor(column0->mapTo(w.get(), QPoint(x, 0)).x(), lineY) == QColor(0, 255, 0);
    EXPECT_GT(green, 10) << "green line at 400 ms in the gather column";
}

TEST(VelocityPicker, ConstructionCountsTypesAndComboChanges)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    // The panel count is held between 2 and 10: asking for 1 builds 2, asking for 12 builds 10.
    for (const auto& [asked, built] : {std::pair{1, 2}, std::pair{12, 10}}) {
        VelocityPickerWidget w(f.merge(), "va", asked);
        EXPECT_EQ(w.m_panelCount, built);
        EXPECT_EQ(w.m_panels.size(), size_t(built));
        EXPECT_EQ(w.m_plot->m_columns.size(), size_t(built));
    }
    auto w = openWindow(f, 4);
    const std::vector<QString> types = {"Gather", "Velocity semblance", "Eta semblance", "Variable velocity scans"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->m_combos[size_t(i)]->currentText(), types[size_t(i)]);
        EXPECT_EQ(w->m_combos[size_t(i)]->count(), 4);
    }
    EXPECT_NE(gatherPanel(*w, 0), nullptr);
    EXPECT_NE(semblancePanel(*w, 1), nullptr);
    // The columns labelled "Eta semblance" and "Variable velocity scans" also pass the cast to the
    // gather panel, so a successful cast does not tell these types from "Gather".
    EXPECT_NE(gatherPanel(*w, 2), nullptr);
    EXPECT_NE(gatherPanel(*w, 3), nullptr);
    // Option trees are numbered from 0 like the panels, so Panel_3 belongs to the fourth column.
    EXPECT_EQ(w->m_analysis->m_options->tree_get("Panel_3")->tree_exists("Offset"), true);
    for (const char* icon : {":Images/70.png", ":Images/71.png", ":Images/24x24_blkwht_semblance.png"})
        EXPECT_FALSE(QPixmap(icon).isNull()) << icon;
    EXPECT_FALSE(w->m_optionButtons[0]->icon().isNull());
    EXPECT_TRUE(w->m_timer->isActive());
    EXPECT_EQ(w->m_timer->interval(), 10000);

    // A type change draws nothing new until the panels run next.
    w->handleMapLeftClick(0, 0);
    auto& base1 = w->m_plot->colWidget(1)->m_painter->m_ImageWrapper->m_Base;
    // A copy, while base1 above is a reference to the painter's own member; without the copy there
    // would be nothing old to compare with.
    const auto before = base1;
    // Changing the type replaces the panel object, so the new one starts without a drawn gather
    // while the painter still shows the semblance image of the old one.
    w->m_combos[1]->setCurrentIndex(0);
    ASSERT_NE(gatherPanel(*w, 1), nullptr);
    EXPECT_FALSE(gatherPanel(*w, 1)->m_drawnGather);
    EXPECT_EQ(w->m_plot->colWidget(1)->m_painter->m_ImageWrapper->m_Base, before);
    // Called with the fields unchanged, just to make the panels run.
    w->handleOffsetOptions();
    EXPECT_TRUE(gatherPanel(*w, 1)->m_drawnGather);
    EXPECT_NE(w->m_plot->colWidget(1)->m_painter->m_ImageWrapper->m_Base, before);
}

TEST(VelocityPicker, LocationsAndBinningAsATable)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    auto& picks = *w->m_analysis->m_picks;

    // Random, spacing 2500: a location with picks is reselected 2000 away; 3000 away is new.
    w->handleMapLeftClick(0, 0);
    auto first = w->m_location;
    ASSERT_TRUE(first);
    // The pick is what lets this location survive later clicks; an empty one is dropped at the
    // next click. Here the time comes first and the velocity second.
    first->list_get("Velocity")->pick_add(400, 2000, 5);
    w->handleMapLeftClick(2000, 0);
    EXPECT_EQ(w->m_location, first);
    w->handleMapLeftClick(3000, 0);
    EXPECT_NE(w->m_location, first);
    EXPECT_DOUBLE_EQ(w->m_location->m_x, 3000);
    // The picked location at 0 and the new, still empty one at 3000.
    EXPECT_EQ(picks.m_locations.size(), 2u);
    // The location without picks goes at the next click, even one near it.
    w->handleMapLeftClick(3100, 0);
    // Still two: the empty location at 3000 gave way to one at 3100. The x checked next tells this
    // from a reselection, which would have kept 3000.
    EXPECT_EQ(picks.m_locations.size(), 2u);
    EXPECT_DOUBLE_EQ(w->m_location->m_x, 3100);
    EXPECT_EQ(w->m_locationsPR->m_currentLocation, w->m_location);

    // Pre-defined: no location, no highlight, the panels keep theirs.
    w->handleMapLeftClick(0, 0);
    // Held so that the check below can tell a kept gather from one binned again.
    auto panelGather = semblancePanel(*w)->m_binnedGather;
    w->m_locationCombo->setCurrentIndex(1);
    EXPECT_FALSE(w->m_spacingEdit->isEnabled());
    w->handleMapLeftClick(0, 0);
    EXPECT_FALSE(w->m_location);
    EXPECT_FALSE(w->m_locationsPR->m_currentLocation);
    EXPECT_EQ(semblancePanel(*w)->m_binnedGather, panelGather);
    // The window and its panels hold their locations separately: the window's is now empty, while
    // the panel still has the last one it was given.
    EXPECT_TRUE(semblancePanel(*w)->m_location);
    w->m_locationCombo->setCurrentIndex(0);
    // Back in the first mode the click selects a location again, so the binning changes below have
    // a gather to work on.
    w->handleMapLeftClick(0, 0);

    // No binning keeps every trace and counts each once.
    w->m_binningCombo->setCurrentIndex(0);
    ASSERT_TRUE(w->m_binnedGather);
    EXPECT_EQ(w->m_binnedGather->traceCount(), 48);
    const int32_t count = w->m_binnedGather->m_dictionary->index_if_exists("Trace", "Count");
    // A negative index means that the header is not in the dictionary; reading a trace with it
    // would make the next check meaningless.
    ASSERT_GE(count, 0);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(w->m_binnedGather->getTrace(i, false)->getHeader_Double(count), 1.0);
    // Binned without stacking.
    w->m_binningCombo->setCurrentIndex(1);
    ASSERT_TRUE(w->m_binnedGather);
    EXPECT_EQ(w->m_binnedGather->traceCount(), 48);
    // Stacking: one trace per bin on 4 ms up to the end time 3996.
    w->m_binningCombo->setCurrentIndex(2);
    ASSERT_TRUE(w->m_binnedGather);
    auto trace = w->m_binnedGather->getTrace(0, false);
    // Times 0 to 3996 at 4 ms make 3996 / 4 + 1 = 1000 samples. The shot itself has 700 samples at
    // 2 ms, so its traces have been put on the analysis axis.
    EXPECT_EQ(trace->m_samples->length(), 1000u);
    EXPECT_FLOAT_EQ(trace->m_sampleInterval, 4.0f);

    // Fields read back clamped or defaulted.
    w->m_minOffsetEdit->setText("25000");
    w->m_stretchEdit->setText("x");
    w->handleOffsetOptions();
    w->handleMaxStretch();
    EXPECT_EQ(w->m_minOffsetEdit->text(), "20000");
    EXPECT_EQ(w->m_stretchEdit->text(), "30");
    EXPECT_EQ(w->m_panels[0]->m_stretchPercent, 30.0f);
    // The shot's largest offset is 2400, so a minimum of 20000 would leave no trace. The field
    // goes back to 0 because the last check is about a missing gather, not an offset limit.
    w->m_minOffsetEdit->setText("0");

    // A location whose gather is missing: red "No valid traces" and empty panels.
    w->m_map->m_mouseCombo->setCurrentIndex(1);
    w->handleMapLeftClick(0, 0);
    EXPECT_EQ(w->m_infoLabel->text(), "<font color=red>No valid traces</font>");
    EXPECT_FALSE(semblancePanel(*w)->m_image);
    EXPECT_FALSE(gatherPanel(*w)->m_drawnGather);
}

TEST(VelocityPicker, OptionsSavesShiftAndCapture)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    const std::string folder = w->m_analysis->m_folder;
    w->handleMapLeftClick(0, 0);
    setSemblanceOptions(*w, {"1500", "3500", "41", "11"});
    {
        // A second manager on the same folder starts from the saved files, so these values have
        // made the trip to disk and back.
        auto reread = std::make_shared<VelocityManager>("va", folder);
        auto velocity = reread->m_options->tree_get("Panel_1")->tree_get("Velocity");
        EXPECT_EQ(velocity->value_get("MinVel", ""), "1500");
        EXPECT_EQ(velocity->value_get("MaxVel", ""), "3500");
        EXPECT_EQ(velocity->value_get("NumVel", ""), "41");
        EXPECT_EQ(velocity->value_get("Window", ""), "11");
    }
    // The panel takes velocity first and time second, the reverse of pick_add on a list.
    semblancePanel(*w)->addPick(2000, 400);
    w->saveAllOptions();
    const std::string options = readFile(folder + "/options.ds"), picks = readFile(folder + "/picks");
    // Saving twice with no change between must leave both files byte for byte the same.
    w->saveAllOptions();
    EXPECT_EQ(readFile(folder + "/options.ds"), options);
    EXPECT_EQ(readFile(folder + "/picks"), picks);

    // Shift time: OK moves every pick and saves, Cancel changes nothing.
    auto shift = [&](const QString& button, double value) {
        ModalDriver driver;
        driver.press("Shift time", button, [value](QWidget* dialog) {
            auto* box = dialog->findChild<QDoubleSpinBox*>();
            ASSERT_NE(box, nullptr);
            box->setValue(value);
        });
        w->handleShiftAllTimes();
        driver.finish();
    };
    shift("OK", 10);
    size_t locations = 0;
    auto saved = savedPicks(folder, locations);
    ASSERT_EQ(saved.size(), 1u);
    // 400 + 10. The pick was added by value and not by mouse, so no pixel rounding enters and the
    // comparison can be exact.
    EXPECT_DOUBLE_EQ(saved[0].first, 410);
    const std::string shifted = readFile(folder + "/picks");
    shift("Cancel", 50);
    EXPECT_EQ(readFile(folder + "/picks"), shifted);

    // The camera button: a dated PNG in the merge's "ScreenCaps" and the clipboard.
    ScreenCapper::setToday(QDate(2026, 12, 18));
    // Emptied first, so that a pixmap found there afterwards can only have come from the button.
    QApplication::clipboard()->clear();
    w->m_cameraButton->click();
    ScreenCapper::setToday(QDate());
    const std::string png = f.merge()->path_sub("ScreenCaps") + "/RMSVEL_va__26_12_18_V1.png";
    QImage capture;
    EXPECT_TRUE(capture.load(QString::fromStdString(png), "PNG")) << png;
    EXPECT_GT(capture.width(), 100);
    EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());

    // The timer's slot and the destructor save what was changed since.
    w->m_analysis->m_picks->shiftAllTimes(5);
    // Fires the timer at once instead of waiting out its 10 s. The signal is private to QTimer and
    // cannot be emitted from outside, hence the call by name. The shift just above went straight
    // to the picks, so only this save can bring 415 to disk.
    ASSERT_TRUE(QMetaObject::invokeMethod(w->m_timer, "timeout"));
    saved = savedPicks(folder, locations);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].first, 415);
    w->m_analysis->m_picks->shiftAllTimes(5);
    // Destroys the window. The folder was copied into a string at the start, so the file can still
    // be found and must now hold 415 + 5 = 420.
    w.reset();
    saved = savedPicks(folder, locations);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].first, 420);
}

TEST(VelocityPicker, ImportsReplaceThePicksOnlyWhenTheFileHoldsSome)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    const std::string folder = w->m_analysis->m_folder;
    w->handleMapLeftClick(0, 0);
    semblancePanel(*w)->addPick(2000, 400);
    const std::string before = readFile(folder + "/picks");

    const std::string echos = f.root + "/functions.txt";
    // Two functions in the ECHOS layout: a header line with the position, then time and velocity
    // pairs that may run over several lines. The first has three pairs on two lines, the second
    // has two on one.
    writeText(echos, "XYVFUNC 1000 2000\n0 1500 500 1800\n1000 2200\nXYVFUNC 5000 2000\n0 1600 700 2300\n");
    // The characters & and < in the file name make the message box test the escaping; unescaped,
    // the b in brackets would be taken as a tag.
    const std::string empty = f.root + "/none & <b>.txt";
    writeText(empty, "first line\nsecond line\n");

    // Wrong shape: the picks stay as they were, and an information box says so.
    for (const auto& [caption, file, slot] :
         {std::tuple{QString("TGS velocity file name"), echos, &VelocityPickerWidget::import_TgsASCII},
          std::tuple{QString("ECHOS velocity file name"), empty, &VelocityPickerWidget::import_EchosASCII}}) {
        ModalDriver driver;
        // One import opens two dialogs in turn, the file dialog and then the message box, so both
        // answers are registered before the slot runs.
        driver.expect(caption, answerWith(QString::fromStdString(file), "Open"));
        // The file name shows as named: escaped in a rich-text box.
        driver.press("No velocity functions found in " + QString::fromStdString(file).toHtmlEscaped() +
                         "; the picks are unchanged.",
                     "OK", [](QWidget* box) {
                         EXPECT_EQ(static_cast<QMessageBox*>(box)->textFormat(), Qt::RichText);
                     });
        ((*w).*slot)();
        driver.finish();
        EXPECT_EQ(readFile(folder + "/picks"), before) << file;
        EXPECT_TRUE(w->m_location);
    }
    // Cancelled: nothing.
    {
        ModalDriver driver;
        driver.expect("velocity file name", cancel());
        w->import_OpenCPSASCII();
        driver.finish();
        EXPECT_EQ(readFile(folder + "/picks"), before);
    }
    // The ECHOS file: exactly its two functions, and nothing selected any more.
    {
        ModalDriver driver;
        driver.expect("ECHOS velocity file name", answerWith(QString::fromStdString(echos), "Open"));
        w->import_EchosASCII();
        driver.finish();
    }
    size_t locations = 0;
    const auto saved = savedPicks(folder, locations);
    EXPECT_EQ(locations, 2u);
    // Three pairs from the first function and two from the second. The pick at (400, 2000) made
    // before the import is gone, so the import replaces and does not add.
    const std::vector<std::pair<double, double>> expected = {{0, 1500},   {500, 1800}, {1000, 2200},
                                                             {0, 1600},   {700, 2300}};
    EXPECT_EQ(saved, expected);
    // The selected location belonged to the picks that were replaced, so the window, the map
    // highlight and every panel must let go of it.
    EXPECT_FALSE(w->m_location);
    EXPECT_FALSE(w->m_locationsPR->m_currentLocation);
    for (const auto& panel : w->m_panels)
        EXPECT_FALSE(panel->m_location);
    EXPECT_FALSE(semblancePanel(*w)->m_image);
    EXPECT_EQ(w->m_analysis->m_picks->m_locations.size(), 2u);
}

TEST(VelocityPicker, WithoutAMergeOrWithABadNameTheWindowIsEmptyAndWritesNothing)
{
    {
        VelocityMerge f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        auto merge = f.merge();
        // Lists the names of the files below the root, so that comparing two lists shows any file
        // created or removed in between.
        auto names = [&] {
            std::vector<std::string> n;
            for (const auto& [name, bytes] : folderFiles(f.root))
                n.push_back(name);
            return n;
        };
        const auto before = names();
        // This name would lead out of the analysis folder. The window refuses it by building
        // neither an analysis nor panels, and saving must then do nothing.
        VelocityPickerWidget bad(merge, "../x", 2);
        EXPECT_FALSE(bad.m_analysis);
        EXPECT_TRUE(bad.m_panels.empty());
        bad.saveAllOptions();
        EXPECT_EQ(names(), before);
        auto* label = bad.findChild<ColorLabel*>();
        ASSERT_NE(label, nullptr);
        // The label must show the refused name, and either the escaped or the plain form of the
        // quotes is accepted.
        EXPECT_TRUE(label->text().contains("&quot;../x&quot;") || label->text().contains("\"../x\""));
    }
    TempDir dir;
    VelocityPickerWidget w(nullptr, "va", 2);
    EXPECT_FALSE(w.m_analysis);
    EXPECT_TRUE(w.m_panels.empty());
    w.saveAllOptions();
    w.handleMapLeftClick(0, 0);
    // No dialog answer is registered here, so the import has to return before it opens a file
    // dialog, which would otherwise wait for input.
    w.import_EchosASCII();
    const QImage img = showAndGrab(&w, "NoMerge");
    EXPECT_FALSE(img.isNull());
}

TEST(VelocityPicker, StreamMethodAndDisplayChangesRerunThePanels)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    w->handleMapLeftClick(0, 0);
    ASSERT_TRUE(w->m_processedGather);

    // A stream change reprocesses the input gather and saves the analysis's stream file.
    const auto processed = w->m_processedGather;
    // Removed first, so that finding the file afterwards proves the change wrote it and that it
    // was not left from the opening of the window.
    std::filesystem::remove(w->m_analysis->m_streamPath);
    emit w->m_streamEditor->changed();
    EXPECT_NE(w->m_processedGather, processed);
    EXPECT_EQ(w->m_processedGather->traceCount(), 48);
    EXPECT_TRUE(std::filesystem::exists(w->m_analysis->m_streamPath));

    // The method reaches every panel, which reruns (with a pick, every run of the gather panel
    // draws a gather moved out anew).
    semblancePanel(*w)->addPick(2000, 400);
    // The old gather is held here, so the check after the method change compares it with a
    // distinct new one and not just with equal contents.
    auto drawn = gatherPanel(*w)->m_drawnGather;
    w->m_methodCombo->setCurrentIndex(1);
    for (const auto& panel : w->m_panels)
        EXPECT_EQ(panel->m_analysisMethod, "NMO");
    EXPECT_NE(gatherPanel(*w)->m_drawnGather, drawn);

    // A display option change reruns the gather panel only.
    drawn = gatherPanel(*w)->m_drawnGather;
    const auto image = semblancePanel(*w)->m_image;
    emit w->m_gatherDisplay->changed();
    EXPECT_NE(gatherPanel(*w)->m_drawnGather, drawn);
    // The same image object means that the semblance was not computed again for a change that
    // affects the drawing of the gather alone.
    EXPECT_EQ(semblancePanel(*w)->m_image, image);
}

// While a pick import writes the merge's trace table (a child holding the table folder's lock, as
// the import's write phase does), a click on the map does not wait on the interface thread: the
// window takes no gather, the map says that the picks are being written, and the gather is taken
// and shown once the write has ended.
TEST(VelocityPicker, AClickDuringAPickWriteSaysSoAndTakesTheGatherOnceItHasEnded)
{
    VelocityMerge f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto w = openWindow(f);
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    // Waits for the child's report before clicking. Without it the click could come before the
    // lock is held, and the test would pass or fail by timing.
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w->handleMapLeftClick(0, 0); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The click returns without a gather; it is fetched later, once the lock is free.
    EXPECT_FALSE(w->m_inputGather);
    EXPECT_TRUE(w->m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w->m_map->pickNotice());
    // Lets the child go on and end. Its exit is awaited before the event loop runs again, so the
    // gather can only arrive after the write is over.
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    // Runs the event loop while waiting, which the window needs to notice the end of the write and
    // take the gather. It returns as soon as the gather is there; 60 s is only the upper limit.
    capture([&] { read = QTest::qWaitFor([&] { return w->m_inputGather != nullptr; }, 60000); });
    EXPECT_TRUE(read);
    ASSERT_TRUE(w->m_inputGather);
    EXPECT_GT(w->m_inputGather->traceCount(), 0);
    ASSERT_NE(gatherPanel(*w, 0), nullptr);
    EXPECT_TRUE(gatherPanel(*w, 0)->m_drawnGather);
    // The notice must go away by itself once the gather is shown, with no second click.
    EXPECT_TRUE(w->m_map->pickNotice().isEmpty()) << Utf8::toStd(w->m_map->pickNotice());
}
