// The colour histogram and its panel.

#include "ViewTest.h"

#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A colour array of n colours over [0, n] whose histogram holds the given counts.
std::shared_ptr<Painter_ColorArray> counted(int n, const std::vector<int>& counts)
{
    auto a = std::make_shared<Painter_ColorArray>(20);
    a->prep(n);
    // Each index gets its own colour, so a bar can be matched to its bin by colour alone. The
    // formula gives valid QColor components up to index 12, which yields (240, 15, 100).
    for (int i = 0; i < n; ++i)
        a->setColor(i, QColor(20 * i, 255 - 20 * i, 100));
    a->setRange(0, n);
    a->histogram_clear("", false);
    // The histogram takes one entry per call, so {40, 10, 0, 25} makes 75 calls. Bins past the end
    // of counts stay empty.
    for (size_t i = 0; i < counts.size(); ++i)
        for (int k = 0; k < counts[i]; ++k)
            a->histogram_add(int(i));
    return a;
}

// Shows the box with a colour array set and waits for exposure before tests read pixel sizes. The
// reference from h() points into box, so it is valid only while the Panel lives.
struct Panel {
    Painter_ColorHistogram_BoxWidget box{nullptr};
    Panel(std::shared_ptr<Painter_ColorArray> a, int w = 400, int h = 300)
    {
        box.resize(w, h);
        box.setColorArray(a);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.m_histogram->repaint();
    }
    Painter_ColorHistogram_Widget& h() { return *box.m_histogram; }
};

// Row of a linear grid count in the histogram widget.
int linearRow(Painter_ColorHistogram_Widget& w, int M, int v)
{
    // Count 0 maps to the base row B and count M to row 12. With a widget 200 high and text 10
    // high, B is 187, and count 8 of 16 gives 99.5, truncated to 99.
    const int h = QFontMetrics(w.m_font).boundingRect("222").height();
    const int B = (w.height() - 1) - h - 2;
    return int(v * ((12.0 - B) / M) + B);
}

int logRow(Painter_ColorHistogram_Widget& w, int M, int v)
{
    const int h = QFontMetrics(w.m_font).boundingRect("222").height();
    // The base lies 12 rows higher than on the linear scale and belongs to count 1, whose
    // logarithm is 0. M must exceed 1, or the division is by zero. With B at 175, count 10 of 1000
    // lands on row 120.
    const int B = (w.height() - 1) - h - 2 - 12;
    return int(std::log10(double(v)) * ((12.0 - B) / std::log10(double(M))) + B);
}

} // namespace

TEST(Painter_ColorHistogram_Widget, GridCounts)
{
    std::vector<int> oneTo15;
    for (int v = 1; v <= 15; ++v)
        oneTo15.push_back(v);
    EXPECT_EQ(Painter_ColorHistogram_Widget::linearGrid(16), oneTo15);
    // One count more changes the step from 1 to 5. The maximum itself gets no line: 16 stops at 15
    // and 800 stops at 750.
    EXPECT_EQ(Painter_ColorHistogram_Widget::linearGrid(17), (std::vector<int>{5, 10, 15}));
    std::vector<int> fifties;
    for (int v = 50; v <= 750; v += 50)
        fifties.push_back(v);
    EXPECT_EQ(Painter_ColorHistogram_Widget::linearGrid(800), fifties);
    EXPECT_EQ(Painter_ColorHistogram_Widget::logGrid(1000), (std::vector<int>{1, 2, 5, 10, 20, 50, 100, 200, 500}));
}

TEST(Painter_ColorHistogram_Widget, GridLinesAreDrawnAtTheirRows)
{
    for (int M : {16, 17, 800}) {
        Panel p(counted(10, {M, 1}));
        p.box.m_linear->click();
        p.h().repaint();
        const QImage image = showAndGrab(&p.h(), "linear-" + std::to_string(M));
        // Only bins 0 and 1 of the ten hold counts, so no bar covers the grid lines in the middle
        // column.
        const int x = p.h().width() / 2;
        for (int v : Painter_ColorHistogram_Widget::linearGrid(M))
            expectColor(image, QPoint(x, linearRow(p.h(), M, v)), Qt::black);
    }
    Panel p(counted(10, {1000, 3}));
    EXPECT_TRUE(p.h().m_log);
    const QImage image = showAndGrab(&p.h(), "log-1000");
    for (int v : Painter_ColorHistogram_Widget::logGrid(1000))
        expectColor(image, QPoint(p.h().width() / 2, logRow(p.h(), 1000, v)), Qt::black);
}

TEST(Painter_ColorHistogram_Widget, StatisticsLabel)
{
    Panel p(counted(10, {1, 1}));
    // One entry each in bins 0 and 1 gives mean 0.5 and a deviation of 0.5, dividing by the count
    // of 2 and not by 1.
    EXPECT_EQ(p.box.m_label->text(), "0.5+/-0.5");
    // Nothing drawn for M < 3, yet the label is set.
    const QImage image = showAndGrab(&p.h(), "small-counts");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), image.pixelColor(0, 0)) << x << "," << y;
}

TEST(Painter_ColorHistogram_Widget, NarrowWidgetDrawsNothing)
{
    auto a = counted(10, {100, 50});
    Painter_ColorHistogram_Widget w(nullptr);
    QLabel label;
    w.m_label = &label;
    w.m_colorArray = a;
    // The side margin is the width of the largest count's label plus 2. Two margins and 19 pixels
    // leave too little room for the columns.
    const int L = QFontMetrics(w.m_font).horizontalAdvance("100") + 2;
    w.resize(2 * L + 19, 200);
    const QImage image = showAndGrab(&w, "narrow");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), image.pixelColor(0, 0));
    EXPECT_FALSE(label.text().isEmpty());
}

TEST(Painter_ColorHistogram_Widget, LinearAndLogDrawTheSameColumns)
{
    Panel p(counted(10, {40, 10, 0, 25}));
    const QImage log = showAndGrab(&p.h(), "log");
    p.box.m_linear->click();
    EXPECT_FALSE(p.h().m_log);
    p.h().repaint();
    const QImage linear = showAndGrab(&p.h(), "linear");
    const int h = QFontMetrics(p.h().m_font).boundingRect("222").height();
    // Count 10 of 40 fills a quarter of the linear height, which must exceed these 13 pixels for
    // the row to cut its bar.
    const int row = (p.h().height() - 1) - h - 2 - 13; // inside every bar on both scales
    const int L = QFontMetrics(p.h().m_font).horizontalAdvance("40") + 2;
    for (int x = L; x < log.width() - L; ++x) // the count labels lie outside
        EXPECT_EQ(log.pixelColor(x, row), linear.pixelColor(x, row)) << x;
    const auto& c = p.h().m_colorArray->m_Colors;
    // Bin i starts at L + i × m_binWidth, so 0.5 and 3.5 address the middles of bins 0 and 3,
    // clear of their edges.
    expectColor(linear, QPoint(L + int(0.5 * p.h().m_binWidth), row), c[0]);
    expectColor(linear, QPoint(L + int(3.5 * p.h().m_binWidth), row), c[3]);
}
