// The SEG-Y window's trace viewer: the read fields and their limits, the drawn gather, the raw
// value table, the locked time axis and the NumPy export of the raw traces.

#include "SegyWindowDriving.h"
#include "SegyWindowFixture.h"

#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Segy/SegyWidget.h"
#include "Segy/SegyWidget_GatherView.h"
#include "Seismic/Segy.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/AxisLockWidget.h"
#include "Shared/CepstrumWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Stream/StreamEditorWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {


// Drives the trace viewer as a user would: text is set in a field and a Return key makes the
// viewer take it over, then the outcome is read from its gathers, table, viewport and exported
// file. A fixture file is written to a temporary folder, opened in the window and given its header
// map before any traces are asked for. Return in the first-trace field takes in the trace count as
// well, so the tests set the count first. The table check and the export check share one formula
// for the expected samples.
void press(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The values run from -3 to 3, and the pattern repeats after 12 traces. Trace 13, sample 7 gives
// (7 + 1) % 7 - 3 = -2.
float fixtureSample(int trace, int sample)
{
    return static_cast<float>((sample + trace % 12) % 7) - 3.0f;
}

// Members are destroyed in reverse order, so the window goes before the temporary folder that
// holds its file.
struct TraceViewer : testing::Test {
    TempDir dir;
    SegyWidget window{false, false};
    SegyWidget_GatherView* viewer = nullptr;

    void SetUp() override
    {
        ColorScaleManager::singleton().generate_defaults();
        viewer = window.m_gatherView;
        ASSERT_NE(viewer, nullptr);
    }
    void open(int shots, int tracesPerShot)
    {
        const std::string path = (dir / "view.sgy").string();
        SegyFixtureSpec spec;
        spec.shots = shots;
        spec.tracesPerShot = tracesPerShot;
        ASSERT_TRUE(writeSegyFixture(path, spec));
        openThrough(window, path);
        loadMap(*window.m_dictionary, fixtureMap());
    }
    // "Export sample numpy file" answered with the path.
    void exportNumpy(const std::string& path)
    {
        // The answer has to be in place before export_numpy asks for the file name.
        ModalDriver driver;
        driver.expect("numpy file name", answerWith(QString::fromStdString(path), "Save"));
        viewer->export_numpy();
        driver.finish();
    }
    // A float32 array of 12 traces × 50 samples holding the fixture's samples as read.
    static void expectRawTraces(const std::string& npy)
    {
        const std::string bytes = readFile(npy);
        // The samples take 12 × 50 × 4 = 2400 bytes. Anything above that is the NumPy header, and
        // the check also keeps the offset taken from the end inside the buffer.
        ASSERT_GT(bytes.size(), 12u * 50u * 4u);
        EXPECT_NE(bytes.find("'descr': '<f4'"), std::string::npos);
        EXPECT_NE(bytes.find("'shape': (12, 50)"), std::string::npos);
        // Counting back from the end finds the samples without parsing the header, whose length
        // can vary.
        const char* data = bytes.data() + bytes.size() - 12 * 50 * 4;
        for (int t = 0; t < 12; ++t)
            for (int s = 0; s < 50; ++s) {
                float v;
                // The samples lie trace after trace: trace 1, sample 2 is float 52, at byte 208.
                // Copying the bytes avoids reading a float through a pointer that may not be
                // aligned.
                std::memcpy(&v, data + 4 * (t * 50 + s), 4);
                ASSERT_FLOAT_EQ(v, fixtureSample(t, s)) << t << " " << s;
            }
    }
};

} // namespace

TEST_F(TraceViewer, TheTabReadsTheOpenFileAndDrawsEveryTrace)
{
    EXPECT_EQ(window.tabText(2), "Trace viewer");
    EXPECT_EQ(viewer->m_streamEditor->m_fileName, QuandorAppData::singleton().fileName_Stream("SegyViewer"));
    EXPECT_NE(viewer->m_streamEditor->m_fileName.find("/Streams/SegyViewer.stream"), std::string::npos);
    EXPECT_EQ(viewer->m_rawGather, nullptr);

    // 3 shots of 12 traces give the 36 traces counted below.
    open(3, 12);
    // On a small file the first trace is held at 1 and all 36 traces are read.
    press(viewer->m_firstTraceEdit, "25");
    EXPECT_EQ(viewer->m_firstTraceEdit->text(), "1");
    ASSERT_NE(viewer->m_rawGather, nullptr);
    EXPECT_EQ(viewer->m_rawGather->traceCount(), 36);
    ASSERT_NE(viewer->m_displayGather, nullptr);

    // The raw values: one column per trace, one row per sample, the decoded samples.
    QTableWidget* table = viewer->m_rawTable;
    ASSERT_EQ(table->columnCount(), 36);
    ASSERT_EQ(table->rowCount(), 50);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Trace 1");
    // Trace 13 lies past the repeat after 12, and sample 7 past the repeat after 7. The last cell,
    // trace 35 and sample 49, expects (49 + 11) % 7 - 3 = 1.
    for (int t : {0, 13, 35})
        for (int s : {0, 7, 49})
            EXPECT_FLOAT_EQ(table->item(s, t)->text().toFloat(), fixtureSample(t, s)) << t << " " << s;
    ASSERT_TRUE(viewer->m_cepstrum->m_input_array);
    EXPECT_EQ(viewer->m_cepstrum->m_input_array->length(), 50u);
    EXPECT_DOUBLE_EQ(viewer->m_cepstrum->m_sampleInterval, 2.0);

    // A tab widget draws its current page, so the viewer has to be selected before the picture is
    // taken.
    window.setCurrentIndex(2);
    window.resize(1200, 800);
    const QImage picture = showAndGrab(&window, "trace_viewer");
    // Wiggles: dark pixels inside the plot area.
    const QWidget* painter = viewer->m_plot->m_painter;
    // The picture covers the whole window, so the plot's own coordinates are shifted by its
    // position there.
    const QPoint origin = painter->mapTo(&window, QPoint(0, 0));
    int dark = 0;
    for (int y = 0; y < painter->height(); ++y)
        for (int x = 0; x < painter->width(); ++x) {
            const QColor c = picture.pixelColor(origin.x() + x, origin.y() + y);
            // All three channels must be low, so a strong single colour such as pure red does not
            // count as dark.
            dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    // 36 × 20 = 720 dark pixels is an average of 20 for a trace; how they are spread over the
    // traces is not checked.
    EXPECT_GT(dark, 36 * 20);
}

TEST_F(TraceViewer, FieldsAreHeldToTheirLimits)
{
    // 25 × 12 = 300 traces, enough for the upper limit of the first trace to show.
    open(25, 12);
    struct Case {
        QString first, count, firstShown, countShown;
        int traces;
    };
    // The count is held between 5 and 5000, and text that is no number falls back to trace 1. From
    // trace 150, 300 - 150 + 1 = 151 traces are left, fewer than the 5000 shown. A first trace of
    // 290 becomes 200 although ten traces from there would still fit.
    for (const Case& c : {Case{"0", "2", "1", "5", 5}, Case{"150", "99999", "150", "5000", 151},
                          Case{"abc", "20", "1", "20", 20}, Case{"290", "10", "200", "10", 10}}) {
        viewer->m_traceCountEdit->setText(c.count);
        press(viewer->m_firstTraceEdit, c.first);
        EXPECT_EQ(viewer->m_firstTraceEdit->text(), c.firstShown) << c.first.toStdString();
        EXPECT_EQ(viewer->m_traceCountEdit->text(), c.countShown) << c.count.toStdString();
        ASSERT_NE(viewer->m_rawGather, nullptr);
        EXPECT_EQ(viewer->m_rawGather->traceCount(), c.traces) << c.first.toStdString();
    }
}

TEST_F(TraceViewer, LockedAxisShowsTheTimeWindowInEitherOrder)
{
    open(3, 12);
    press(viewer->m_firstTraceEdit, "1");
    // The limits are entered the wrong way round on purpose; the viewport must get 100 as its
    // minimum and 500 as its maximum.
    viewer->m_lockWidget->m_min->setText("500");
    viewer->m_lockWidget->m_max->setText("100");
    viewer->m_lockWidget->m_lock->setChecked(true);
    viewer->handleLockChanged();
    const auto& view = *viewer->m_plot->m_viewport;
    EXPECT_TRUE(view.m_ZoomY);
    EXPECT_DOUBLE_EQ(view.m_ZoomYMin, 100.0);
    EXPECT_DOUBLE_EQ(view.m_ZoomYMax, 500.0);
}

TEST_F(TraceViewer, NumpyExportHoldsTheRawTraces)
{
    open(3, 12);
    const std::string early = (dir / "early").string();
    // No trace field has been entered yet, so there is nothing to export and no file may appear,
    // with or without the suffix.
    exportNumpy(early);
    EXPECT_FALSE(fs::exists(early + ".npy"));
    EXPECT_FALSE(fs::exists(early));

    // 12 of the 36 traces are asked for, to match the array shape that expectRawTraces looks for.
    viewer->m_traceCountEdit->setText("12");
    press(viewer->m_firstTraceEdit, "1");
    const std::string path = (dir / "raw").string();
    exportNumpy(path);
    expectRawTraces(path + ".npy");
}

TEST_F(TraceViewer, NumpyExportKeepsTheRawTracesWhileTheStreamChangesTheDrawnOnes)
{
    open(3, 12);
    viewer->m_traceCountEdit->setText("12");
    press(viewer->m_firstTraceEdit, "1");
    // The stream file is the user's: put back as it was at the end, whatever happens.
    struct Restore {
        // The order of these members matters: existed is worked out from file, and bytes from
        // both.
        std::string file;
        bool existed = fs::exists(file);
        std::string bytes = existed ? readFile(file) : std::string();
        // The destructor also runs when a failed ASSERT leaves the test early. A stream file that
        // did not exist before is removed, not left behind empty.
        ~Restore() { existed ? writeText(file, bytes) : void(fs::remove(file)); }
    } restore{viewer->m_streamEditor->m_fileName};
    // Adding the item can change the stream file, so it must come after the copy held by restore.
    viewer->m_streamEditor->add("StreamItem_UI_AmpSquared", true);
    ASSERT_NE(viewer->m_displayGather, nullptr);
    ASSERT_EQ(viewer->m_displayGather->traceCount(), 12);
    // Sample 0 of trace 0 is -3 as read; the enabled item draws it squared with its sign.
    EXPECT_FLOAT_EQ(viewer->m_displayGather->getTrace(0, false)->m_samples->m_data[0], -9.0f);

    const std::string path = (dir / "raw").string();
    // The drawn gather now holds -9 where the file has -3, so an export taken from the drawn
    // traces would fail the comparison.
    exportNumpy(path);
    expectRawTraces(path + ".npy");
}
