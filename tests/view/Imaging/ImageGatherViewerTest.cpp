// The image gather viewer: the synthetic gather, location choice, header bands, smoothing and the
// stream file, the correlation tracker with its limits, guards and forward computation, and the
// two jobs it starts.

#include "ImagingViewFixture.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/ImageGatherViewerWidget.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_SyntheticGatherWidget.h"
#include "Imaging/PR_Image_Value_Slice.h"
#include "Job/Job_Launch.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Volumes/Grid3D.h"
#include "Stream/StreamEditorWidget.h"

#include "FileContents.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTextDocument>

#include <cstring>
#include <regex>
#include <set>

using namespace Velmora;
using namespace ImagingViewTest;

namespace {

// The widget is made by raw pointer because its construction runs inside capture's lambda, which
// takes in what it prints. The unique_ptr returned then owns it, so the viewer must be destroyed
// before the fixture its project came from. Declaring the fixture first in a test ensures that.
std::unique_ptr<ImageGatherViewerWidget> viewer(const std::shared_ptr<Project_Image>& project)
{
    ImageGatherViewerWidget* w = nullptr;
    capture([&] { w = new ImageGatherViewerWidget(project); });
    // A fixed size keeps the plots' rectangles, and with them the pixel counts of the pictures,
    // comparable from run to run.
    w->resize(1300, 900);
    return std::unique_ptr<ImageGatherViewerWidget>(w);
}

// Both texts are set before the single Return in the crossline field, so the pair is taken as one
// location. setText alone emits no returnPressed.
void typeLocation(ImageGatherViewerWidget& w, const QString& il, const QString& xl)
{
    w.m_leInline->setText(il);
    w.m_leCrossline->setText(xl);
    capture([&] { QTest::keyClick(w.m_leCrossline, Qt::Key_Return); });
}

// The column's index comes from the dictionary of `g`, so `t` must be a trace of that same gather.
// Another gather's dictionary need not number its columns alike.
double header(const std::shared_ptr<Trace>& t, const std::shared_ptr<Gather>& g, const char* column)
{
    return t->getHeader_Double(g->m_dictionary->index("Trace", column, DataType::Float64));
}

// The value plot drawn as the first base layer. The result is null both when the plot has no layer
// yet and when that layer is of another type, so callers check it before reading its fields.
std::shared_ptr<PR_Image_Value_Slice> rose(Painter_CompositeWidget* plot)
{
    const auto& base = plot->m_painter->m_ImageWrapper->m_Base;
    return base.empty() ? nullptr : std::dynamic_pointer_cast<PR_Image_Value_Slice>(base[0]->m_Renderable);
}

// The label's text is rich text that carries its colour. Passing it through a document leaves just
// the words and digits, so numbers can be matched without markup; a test of the colour reads
// label->text() instead.
QString plain(ColorLabel* label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace

TEST(ImageSyntheticGather, OneFlatEventOverAnglesAndAzimuths)
{
    Image_SyntheticGatherWidget w;
    auto g = w.synthetic();
    ASSERT_EQ(g->traceCount(), 300);
    auto t0 = g->getTrace(0, false);
    EXPECT_EQ(t0->m_samples->m_length, 500u);
    // The angles run from nearly 0 at the first trace to just under 45 at trace 299; neither end
    // is met exactly, hence the tolerances.
    EXPECT_NEAR(header(t0, g, "Angle"), 0.00026, 0.000005);
    EXPECT_NEAR(header(t0, g, "ExactDepth"), 11000, 1e-3);
    EXPECT_DOUBLE_EQ(header(t0, g, "Pick_MinTime"), 11000);
    EXPECT_NEAR(header(g->getTrace(299, false), g, "Angle"), 44.92, 0.01);

    // Two gathers: the same headers, new noise.
    auto again = w.synthetic();
    // One trace with other samples is enough to show new noise, so the flag gathers over the loop,
    // while the headers must agree exactly in all 300 traces.
    bool differ = false;
    for (int i = 0; i < 300; ++i) {
        auto a = g->getTrace(i, false), b = again->getTrace(i, false);
        for (const char* column : {"Angle", "Azimuth", "ExactDepth", "Pick_MinTime"})
            ASSERT_EQ(header(a, g, column), header(b, again, column)) << i << column;
        differ = differ || std::memcmp(a->m_samples->m_data, b->m_samples->m_data, 500 * sizeof(float)) != 0;
    }
    EXPECT_TRUE(differ);

    // Without a perturbation every wavelet peaks at z / dz and images at z.
    w.m_lePerturbedVelocity->setText("10000");
    auto flat = w.synthetic();
    for (int i = 0; i < 300; ++i) {
        auto t = flat->getTrace(i, false);
        EXPECT_NEAR(header(t, flat, "ExactDepth"), 10000, 1e-6) << i;
        const float* s = t->m_samples->m_data;
        // max_element gives the first largest sample, so the wavelet's peak must rise above the
        // noise in every trace. Depth 10000 at sample 250 means an interval of 40.
        EXPECT_EQ(std::max_element(s, s + t->m_samples->m_length) - s, 250) << i;
    }

    // Entries below their minimum are raised and written back.
    w.m_leInterval->setText("1");
    w.m_leDepth->setText("50");
    auto small = w.synthetic();
    EXPECT_EQ(w.m_leInterval->text(), "5");
    EXPECT_EQ(w.m_leDepth->text(), "100");
    // 40 samples of 5 reach 200, twice the raised depth of 100, just as the 500 samples of 40
    // above reach twice 10000. The event thus stays in the middle of the trace, here at sample 20.
    EXPECT_EQ(small->getTrace(0, false)->m_samples->m_length, 40u);

    // The spy counts over all the steps below: Return while unchecked adds nothing, checking makes
    // 1, Return while checked makes 2 and unchecking makes 3.
    QSignalSpy changed(&w, &Image_SyntheticGatherWidget::changed);
    QTest::keyClick(w.m_leDepth, Qt::Key_Return); // unchecked: nothing
    EXPECT_EQ(changed.count(), 0);
    // mouseClick aims at the centre of the check box, so the form is shown first to let its layout
    // give the box its real size and place.
    w.show();
    QTest::mouseClick(w.m_chkCreate, Qt::LeftButton);
    QTest::keyClick(w.m_leDepth, Qt::Key_Return);
    QTest::mouseClick(w.m_chkCreate, Qt::LeftButton); // unchecking announces too
    EXPECT_EQ(changed.count(), 3);
}

TEST(ImageGatherViewer, LocationsBandsSmoothingAndTheSharedStream)
{
    Fixture f;
    auto w = viewer(f.project);
    ASSERT_TRUE(w->m_gatherSet);
    // A reference into the project's grid, valid as long as the fixture's project lives. Its
    // worldX and worldY turn the inline and crossline indexes below into map positions.
    const Grid3D& g = *f.project->m_grid;

    // Text that is no number becomes 0: location (0, 0) is searched, the nearest bin is (1, 1).
    typeLocation(*w, "abc", "0");
    EXPECT_EQ(w->m_leInline->text(), "0");
    EXPECT_EQ(w->m_gatherSet->m_currentInline, 1);
    EXPECT_EQ(w->m_gatherSet->m_currentCrossline, 1);
    ASSERT_TRUE(w->m_working);
    EXPECT_EQ(w->m_working->traceCount(), 48);
    // The black marker stands on the bin read.
    EXPECT_DOUBLE_EQ(w->m_selectionMarker->m_selectionX, g.worldX(1, 1));
    EXPECT_DOUBLE_EQ(w->m_selectionMarker->m_selectionY, g.worldY(1, 1));

    // Map indexes: + 0.5 and truncation toward zero.
    struct Case {
        double inlineValue;
        const char* shown;
    };
    // Adding 0.5 and cutting toward zero gives 12.5 -> 13.0 -> 13, -0.7 -> -0.2 -> 0 and -1.6 ->
    // -1.1 -> -1. Rounding down instead would show -1 and -2 for the negative ones, which is what
    // these two cases tell apart.
    for (const Case c : {Case{12.5, "13"}, Case{-0.7, "0"}, Case{-1.6, "-1"}}) {
        // A hair above the value, so that the world round trip cannot land below it.
        const double il = c.inlineValue + 1e-7;
        capture([&] { w->mouse_click_world(g.worldX(il, 2), g.worldY(il, 2)); });
        // The fields show the index computed from the click, even one outside the grid such as -1.
        // The bin actually read is kept apart, in m_currentInline and m_currentCrossline.
        EXPECT_EQ(w->m_leInline->text(), c.shown) << c.inlineValue;
        EXPECT_EQ(w->m_leCrossline->text(), "2");
    }

    // Another project's selection changes nothing; this project's acts as a map click.
    typeLocation(*w, "1", "1");
    // The viewer stands at (1, 1) beforehand, so a selection wrongly taken over would show as
    // inline 3.
    capture([&] { w->ipc_selectLocation("other", g.worldX(3, 4), g.worldY(3, 4)); });
    EXPECT_EQ(w->m_gatherSet->m_currentInline, 1);
    capture([&] { w->ipc_selectLocation("p", g.worldX(3, 4), g.worldY(3, 4)); });
    EXPECT_EQ(w->m_gatherSet->m_currentInline, 3);
    EXPECT_EQ(w->m_gatherSet->m_currentCrossline, 4);

    // Three text bands and no plot band.
    w->m_comboTextHeaders->setCurrentIndex(3);
    w->m_comboPlotHeaders->setCurrentIndex(0);
    // The combo's index is the number of bands shown: index 3 leaves bands 0, 1 and 2. isHidden
    // reads each band's own state, whereas isVisible would be false for all of them as long as the
    // viewer itself is not on screen.
    for (size_t i = 0; i < w->m_textBands.size(); ++i)
        EXPECT_EQ(!w->m_textBands[i]->isHidden(), i < 3) << i;
    for (auto* band : w->m_plotBands)
        EXPECT_TRUE(band->isHidden());

    // Two passes of the three-point filter on the processed gather.
    auto expected = w->m_gatherSet->m_current->clone();
    expected->filter_threepoint();
    expected->filter_threepoint();
    capture([&] { w->m_comboFilters->setCurrentIndex(2); });
    ASSERT_EQ(w->m_working->traceCount(), expected->traceCount());
    // Traces are paired by angle and azimuth and not by position, so the working gather may hold
    // them in another order than m_current.
    const auto key = [](const std::shared_ptr<Gather>& gather, int i) {
        auto t = gather->getTrace(i, false);
        return std::make_pair(header(t, gather, "Angle"), header(t, gather, "Azimuth"));
    };
    std::map<std::pair<double, double>, std::shared_ptr<Trace>> byKey;
    for (int i = 0; i < expected->traceCount(); ++i)
        byKey[key(expected, i)] = expected->getTrace(i, false);
    for (int i = 0; i < w->m_working->traceCount(); ++i) {
        auto t = w->m_working->getTrace(i, false);
        // at() throws for an angle and azimuth the expected gather lacks, which fails the test
        // instead of comparing with a null trace.
        auto e = byKey.at(key(w->m_working, i));
        // The comparison is bit for bit: the viewer must apply the same filter twice in single
        // precision, and a mathematically equal shortcut could fail here through rounding.
        ASSERT_EQ(std::memcmp(t->m_samples->m_data, e->m_samples->m_data, GatherSamples * sizeof(float)), 0) << i;
    }
    // On the synthetic gather too: the noise away from the event is smoothed (uniform noise has
    // mean square 1/3; two passes leave about 70/256 of it).
    w->m_synthetic->m_chkCreate->setChecked(true);
    // setChecked emits toggled but not clicked, so the handler is called directly and the test
    // does not depend on how the box is connected.
    capture([&] { w->handle_synthetic_widget(); });
    ASSERT_EQ(w->m_working->traceCount(), 300);
    // The mean is taken over 50 traces of 100 samples, 5000 values, at samples 10 to 109, far
    // above the event near sample 250. Smoothed noise gives about 0.091 (a third of 70/256) and
    // passes below 0.16; unsmoothed noise at 0.333 does not.
    double square = 0;
    for (int i = 0; i < 50; ++i)
        for (int k = 10; k < 110; ++k)
            square += std::pow(w->m_working->getTrace(i, false)->m_samples->m_data[k], 2);
    EXPECT_LT(square / 5000, 0.16);

    // Two viewers of one project edit the same stream file.
    auto second = viewer(f.project);
    EXPECT_EQ(w->m_stream->m_fileName, f.project->path_sub("Streams") + "/GatherViewer.stream");
    EXPECT_EQ(second->m_stream->m_fileName, w->m_stream->m_fileName);
}

TEST(ImageGatherViewer, EmptyProjectsLeaveThePlotsEmpty)
{
    // No gather set: nothing selected, nothing drawn, a typed location does nothing.
    {
        // The viewer is declared after its fixture in this block, so it is destroyed first, and
        // both are gone before the second fixture is made.
        Fixture f(false, false);
        auto w = viewer(f.project);
        EXPECT_FALSE(w->m_gatherSet);
        typeLocation(*w, "2", "2");
        EXPECT_FALSE(w->m_working);
        EXPECT_TRUE(w->m_gatherPlot->m_painter->m_ImageWrapper->m_Base.empty());
        const QImage picture = showAndGrab(w.get(), "no-gathers");
        // The gather's wiggles are drawn in pure black, so no such pixel inside the painter means
        // that no trace was drawn. The second half of the test counts the same colour to prove the
        // opposite.
        EXPECT_EQ(pixelsOf(picture, inside(w.get(), w->m_gatherPlot->m_painter), QColor(0, 0, 0)), 0);
    }
    // Preliminary picks asked for without a stack: the gather still draws.
    Fixture f(false, true);
    f.importGathers("g1");
    auto w = viewer(f.open());
    EXPECT_EQ(w->m_comboStack->count(), 0);
    w->m_chkPrelimPicks->setChecked(true);
    typeLocation(*w, "2", "2");
    ASSERT_TRUE(w->m_working);
    const QImage picture = showAndGrab(w.get(), "picks-without-stack");
    EXPECT_GT(pixelsOf(picture, inside(w.get(), w->m_gatherPlot->m_painter), QColor(0, 0, 0)), 200);
}

TEST(ImageGatherViewer, TrackerFindsTheKnownShiftsAndFillsItsPlots)
{
    Fixture f;
    auto w = viewer(f.project);
    typeLocation(*w, "2", "2");
    ASSERT_EQ(w->m_working->traceCount(), 48);
    StallMeter meter;
    // The cursor is put on the depth of the event's own sample, so the shifts found can be
    // compared directly with those built into the gather.
    const qint64 stall =
        meter.measure([&] { capture([&] { w->handle_seismic_event(true, 0, EventSample * GatherInterval); }); });
    EXPECT_LT(stall, 200);

    // The lists are read straight after the measurement, so the tracker must have stored its
    // results by the time measure returns.
    const auto shifts = w->m_tools->entry_list("BestShift")->m_entries;
    const auto corr = w->m_tools->entry_list("BestCorr")->m_entries;
    {
        // The pairs of angle and azimuth are collected before the count is asserted, so a failure
        // names the missing traces and not merely a wrong number.
        std::set<std::pair<int, int>> present;
        for (const auto& e : shifts)
            present.insert({int(e->m_x), int(e->m_y)});
        std::string missing;
        for (int a : gatherAngles())
            for (int z : gatherAzimuths())
                if (!present.count({a, z}))
                    missing += " " + std::to_string(a) + "/" + std::to_string(z);
        EXPECT_TRUE(missing.empty()) << missing;
    }
    ASSERT_EQ(shifts.size(), 48u);
    for (size_t i = 0; i < shifts.size(); ++i) {
        // Both lists are walked with one index: entry i of BestCorr belongs to the same trace as
        // entry i of BestShift. In each entry m_x is the angle and m_y the azimuth.
        const auto& e = *shifts[i];
        EXPECT_NEAR(e.m_value, knownShift(int(e.m_x), int(e.m_y)), 0.25) << e.m_x << " " << e.m_y;
        EXPECT_GT(corr[i]->m_value, 0.9) << e.m_x << " " << e.m_y;
    }

    // One row per result plot, with the list it draws and the scale flags it must carry. The
    // weight alone is not symmetric and includes zero; correlation and usability are the two with
    // a fixed range.
    struct Plot {
        Painter_CompositeWidget* plot;
        const char* list;
        bool symmetric;
        bool zero;
        bool fixed;
    };
    for (const Plot p : {Plot{w->m_plotShift, "BestShift", true, false, false},
                         Plot{w->m_plotCorrelation, "BestCorr", true, false, true},
                         Plot{w->m_plotWeight, "InversionWeight", false, true, false},
                         Plot{w->m_plotQuality, "Usability", true, false, true},
                         Plot{w->m_plotValue, "ValueAtShift", true, false, false}}) {
        SCOPED_TRACE(p.list);
        auto r = rose(p.plot);
        // An empty or foreign layer comes back as null, so the test stops here before reading the
        // fields.
        ASSERT_TRUE(r);
        // This compares the identity of the list, not its values: the plot must draw the tools'
        // own entries and no copy of them.
        EXPECT_EQ(r->m_entries, w->m_tools->entry_list(p.list));
        EXPECT_EQ(r->m_symmetric, p.symmetric);
        EXPECT_EQ(r->m_includeZero, p.zero);
        EXPECT_EQ(r->m_fixedRange, p.fixed);
    }
    // Pages of a tab widget that are not current are not painted, so the page with the result
    // plots is brought forward before the picture is taken.
    w->m_tabs->setCurrentIndex(2);
    const QImage picture = showAndGrab(w.get(), "tracker");
    for (Painter_CompositeWidget* plot : w->m_resultPlots)
        EXPECT_GT(colouredPixels(picture, inside(w.get(), plot->m_painter)), 100);
    // The tracker's picks show on the wiggles: cyan parabola and magenta picks.
    const QRect gather = inside(w.get(), w->m_gatherPlot->m_painter);
    EXPECT_GT(pixelsOf(picture, gather, QColor(0, 0, 0)), 500);
    EXPECT_GT(pixelsOf(picture, gather, QColor(0, 255, 255)), 20);
    EXPECT_GT(pixelsOf(picture, gather, QColor(255, 0, 255)), 20);
}

TEST(ImageGatherViewer, TrackerLimitsAndSnapModes)
{
    Fixture f(false, true);
    f.importGathers("g1");
    auto w = viewer(f.open());
    typeLocation(*w, "2", "2");
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    };
    // The window is raised to 3 and capped at 201, the largest shift is raised to 3, and an empty
    // angle reads as 0, which is allowed to stand. The corrected text is looked for after a
    // tracker run, since the run is what reads the fields.
    for (const Case c : {Case{w->m_leWindow, "2", "3"}, Case{w->m_leWindow, "500", "201"},
                         Case{w->m_leMaxShift, "0", "3"}, Case{w->m_leMaxAngle, "", "0"}}) {
        c.edit->setText(c.typed);
        capture([&] { w->handle_seismic_event(true, 0, 200); });
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
    }
    // The cases above leave extreme values in the fields. 17, 5 and 15 are put in their place so
    // that the picks below come from an ordinary window.
    w->m_leWindow->setText("17");
    w->m_leMaxShift->setText("5");
    w->m_leMaxAngle->setText("15");
    // Runs the tracker in the given snap mode and returns each trace's pick by angle and azimuth,
    // which keeps the comparison independent of trace order. Every call sets its own mode, so it
    // does not matter which argument of the comparison below is evaluated first.
    const auto picks = [&](int snap) {
        w->m_comboSnap->setCurrentIndex(snap);
        capture([&] { w->handle_seismic_event(true, 0, 196); });
        std::map<std::pair<double, double>, double> byTrace;
        for (int i = 0; i < w->m_working->traceCount(); ++i) {
            auto t = w->m_working->getTrace(i, false);
            byTrace[{header(t, w->m_working, "Angle"), header(t, w->m_working, "Azimuth")}] =
                header(t, w->m_working, "CIG_Pick_Pick");
        }
        return byTrace;
    };
    EXPECT_EQ(picks(2), picks(0));
}

TEST(ImageGatherViewer, TrackerGuardsAndTheForwardComputation)
{
    Fixture f;
    auto w = viewer(f.project);
    ASSERT_EQ(w->m_comboVelocity->currentText(), "v1");
    // The rays must exist before the forward computation is asked for; without them the labels
    // would read "N/A", as the last part of this test shows.
    ASSERT_TRUE(w->m_rays);
    typeLocation(*w, "2", "2");
    w->m_chkComputeTimes->setChecked(true);
    StallMeter meter;
    const qint64 stall = meter.measure([&] { capture([&] { w->handle_seismic_event(true, 0, 200); }); });
    EXPECT_LT(stall, 200);
    // The ray tracer's time in whole milliseconds, in blue; the others in blue too.
    EXPECT_TRUE(std::regex_match(plain(w->m_labelRayTime).toStdString(), std::regex("[0-9]+")))
        << plain(w->m_labelRayTime).toStdString();
    EXPECT_TRUE(w->m_labelRayTime->text().contains("blue"));
    EXPECT_TRUE(std::regex_match(plain(w->m_labelMemory).toStdString(), std::regex("[0-9][0-9,]*")))
        << plain(w->m_labelMemory).toStdString();
    EXPECT_TRUE(plain(w->m_labelLocationRatio).startsWith("Ratio :"));
    EXPECT_TRUE(plain(w->m_labelLocationDepth).startsWith("Depth change :"));
    // Keeping this pointer holds the plot's present layer alive, so a later layer cannot reuse its
    // address. Equality afterwards therefore proves that the tracker did not replace the plot.
    auto shiftRose = rose(w->m_plotShift);

    // A cursor outside the samples clears the two location labels and does nothing else.
    for (double depth : {-100.0, GatherSamples * GatherInterval + 10}) {
        capture([&] { w->handle_seismic_event(true, 0, depth); });
        EXPECT_TRUE(plain(w->m_labelLocationRatio).isEmpty()) << depth;
        EXPECT_EQ(rose(w->m_plotShift), shiftRose) << depth;
        // The ray time keeps the number of the earlier run: this guard clears the location labels
        // without resetting the computed ones.
        EXPECT_TRUE(std::regex_match(plain(w->m_labelRayTime).toStdString(), std::regex("[0-9]+")));
    }
    // A working gather of three traces: the same.
    auto saved = w->m_working;
    // The working gather is swapped directly for its first three traces, too few for the tracker.
    // The full one is put back afterwards.
    w->m_working = saved->clone_count(0, 3, true);
    capture([&] { w->handle_seismic_event(true, 0, 200); });
    EXPECT_TRUE(plain(w->m_labelLocationDepth).isEmpty());
    EXPECT_EQ(rose(w->m_plotShift), shiftRose);
    w->m_working = saved;

    // The synthetic gather does not pair with the rays of the real one: "N/A".
    w->m_synthetic->m_chkCreate->setChecked(true);
    capture([&] { w->handle_synthetic_widget(); });
    // The synthetic gather has its event between 10000 and 11000, so the cursor goes there and not
    // to the 200 used for the real gather.
    capture([&] { w->handle_seismic_event(true, 0, 10000); });
    for (ColorLabel* label : {w->m_labelMemory, w->m_labelRayTime, w->m_labelRatio, w->m_labelAverageVelocity,
                              w->m_labelAverageWeight})
        EXPECT_EQ(plain(label), "N/A");
    // The two kinds of label differ when there is no forward result: the computed values say
    // "N/A", the location labels are blank.
    EXPECT_TRUE(plain(w->m_labelLocationRatio).isEmpty());

    // No velocity field in the project: "N/A" as well.
    Fixture bare(false, true);
    bare.importGathers("g1");
    auto v = viewer(bare.open());
    EXPECT_FALSE(v->m_rays);
    typeLocation(*v, "2", "2");
    v->m_chkComputeTimes->setChecked(true);
    capture([&] { v->handle_seismic_event(true, 0, 200); });
    EXPECT_EQ(plain(v->m_labelRayTime), "N/A");
    EXPECT_EQ(plain(v->m_labelAverageVelocity), "N/A");
}

TEST(ImageGatherViewer, JobsStartWithTheirKeysOrSayWhyNot)
{
    Fixture f;
    auto w = viewer(f.project);
    // The recorder is in place before the first job is asked for, and its count runs on through
    // the whole test: 1 after the new stack, 2 after the batch test, and unchanged after each
    // refusal.
    RecordingStarter starter;
    // The new stack: one start whose store holds the keys and the runnable stream.
    {
        ModalDriver driver;
        // The answer is queued before the call, because the modal dialog blocks inside
        // create_new_stack until something answers it.
        driver.press("Create new stack", "OK", [](QWidget* d) { setRow(d, "New stack name", "fresh"); });
        capture([&] { w->create_new_stack(); });
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "CreateNewImageStack");
    EXPECT_EQ(job->value_get("Stack_Name", ""), "fresh");
    EXPECT_EQ(job->value_get("QuandorPath", ""), f.root);
    EXPECT_EQ(job->value_get("Image_Name", ""), "p");
    EXPECT_EQ(job->value_get("Gather_Name", ""), "g1");
    auto stream = job->buffer_get("Stream");
    ASSERT_TRUE(stream);
    const unsigned char head[] = {0x06, 0x04, 0x33, 0x00, 0xE8, 0x03, 0x00, 0x00};
    // The length is asserted first, since memcmp would read past the end of a shorter buffer.
    ASSERT_GE(stream->m_arrayLength, sizeof head);
    EXPECT_EQ(std::memcmp(stream->m_array, head, sizeof head), 0);

    // A bad name and an existing stack answered No start nothing.
    {
        ModalDriver driver;
        // Four answers serve two calls. The first call meets the dialog and the complaint about
        // "a/b", the second meets the dialog again and the question about the existing s1.
        driver.press("Create new stack", "OK", [](QWidget* d) { setRow(d, "New stack name", "a/b"); });
        driver.press("Name must be a single folder name", "OK");
        driver.press("Create new stack", "OK", [](QWidget* d) { setRow(d, "New stack name", "s1"); });
        driver.press("Replace stack s1?", "No");
        capture([&] {
            w->create_new_stack();
            w->create_new_stack();
        });
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), 1u);

    // The batch test computes nothing in this runner: said so, no dialog, the execution data kept.
    const std::string executionData = QuandorAppData::singleton().m_quandorPath + "/execution.data";
    const std::string bytes = readFile(executionData);
    // The time stamp is kept besides the bytes, because a file written again with the same content
    // would pass the comparison of bytes alone.
    const auto stamp = std::filesystem::last_write_time(executionData);
    {
        ModalDriver driver;
        driver.expect("Test batch tomo update", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains(
                "The batch tomography update test is not available in this version; nothing was started."));
            // The message box and the parameter dialog are both found by "Test batch tomo update";
            // having no line edit shows that this one is only the message.
            EXPECT_FALSE(box->findChild<QLineEdit*>());
            ModalDriver::clickButton(box, "OK");
        });
        capture([&] { w->launch_single_cpu_test(); });
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(readFile(executionData), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(executionData), stamp);

    // Were it available: the seven texts as typed, the two choices, the project keys, the stream.
    Job_Launch::classAvailable_setHook([](const std::string&) { return true; });
    {
        ModalDriver driver;
        driver.press("Test batch tomo update", "OK", [](QWidget* d) {
            // "low" is no number and "9e3" is an unusual way to write one: both must reach the job
            // letter for letter, which shows that the dialog neither parses nor rewrites its
            // texts.
            setRow(d, "Minimum stack angle", "low");
            setRow(d, "Depth below sea level - maximum", "9e3");
            setRow(d, "Output velocity name", "Update");
        });
        capture([&] { w->launch_single_cpu_test(); });
        driver.finish();
    }
    Job_Launch::classAvailable_setHook(nullptr);
    ASSERT_EQ(starter.starts().size(), 2u);
    // The request is fetched anew, as `job` still holds the one for the new stack.
    job = lastJobRequest();
    ASSERT_TRUE(job);
    // Three of the seven texts were typed above; the other four, 0, 15, 17 and 5, are what the
    // dialog offers untouched.
    const std::map<std::string, std::string> expected = {
        {"leOutputVel", "Update"},       {"leMinPickDepth", "0"},      {"leMaxPickDepth", "9e3"},
        {"leBestCorr_MinAngle", "low"},  {"leBestCorr_MaxAngle", "15"}, {"leBestCorr_Window", "17"},
        {"leBestCorr_MaxShift", "5"},    {"ClassName", "ImageTestTomoUpdate"},
        {"Velocity_Name", "v1"},         {"Stack_Name", "s1"},         {"QuandorPath", f.root},
        {"Image_Name", "p"},             {"Gather_Name", "g1"}};
    // The fallback "(none)" makes a missing key fail visibly, where an empty fallback could not be
    // told from an empty value.
    for (const auto& [k, v] : expected)
        EXPECT_EQ(job->value_get(k, "(none)"), v) << k;
    EXPECT_TRUE(job->buffer_get("Stream"));

    // Without a gather set neither job starts.
    Fixture bare(false, false);
    auto empty = viewer(bare.project);
    {
        ModalDriver driver;
        driver.press("Select a gather set first.", "OK");
        capture([&] { empty->create_new_stack(); });
        driver.finish();
    }
    // The count is still that of the two jobs above, so the refusal came before any start.
    EXPECT_EQ(starter.starts().size(), 2u);
}
