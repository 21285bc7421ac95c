// The image renderables drawn into a picture of known viewport: pick squares of the stack
// sections, pick lines of the gather viewer, the rose plot of the tracker, and the two section
// descriptions that draw nothing.

#include "ImagingViewFixture.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/PR_Image_ObjectManager_Base_HorizontalSlice.h"
#include "Imaging/PR_Image_ObjectManager_Base_VerticalSlice.h"
#include "Imaging/PR_Image_Value_Slice.h"
#include "Imaging/PR_PrelimPicks.h"
#include "Imaging/PR_PrelimPicks_HorzLines.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"

#include <QImage>
#include <QPainter>

using namespace Velmora;
using namespace ImagingViewTest;

namespace {

constexpr int Size = 200;

// World x 0..10 across, y 0..200 down (scale 1 px per unit on y).
std::shared_ptr<Viewport2D> sectionViewport()
{
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(Viewport2D_Down);
    v->setSize(Size, Size);
    v->setWorldX(0, 10);
    v->setWorldY(0, 200);
    v->computeTransform();
    return v;
}

QImage white()
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The bounding box of the pixels of that colour.
QRect boxOf(const QImage& image, const QColor& colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// A section gather of four traces along inline 2 (crosslines 1..4), shown at columns 20, 60, 100,
// 140; trace 2 is not shown.
std::shared_ptr<Gather> section()
{
    auto g = Gather::instance();
    const int32_t il = g->m_dictionary->index("Trace", "Inline", DataType::Int32);
    const int32_t xl = g->m_dictionary->index("Trace", "Crossline", DataType::Int32);
    for (int i = 0; i < 4; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Int32(il, 2);
        t->putHeader_Int32(xl, 1 + i);
        t->m_samples = Array_Float_1D::instance(50);
        t->m_initialTime0 = 10;
        t->m_timeShift = 2;
        t->m_sampleInterval = 4;
        t->m_screenX = 20 + 40 * i;
        t->m_drawn = i != 2;
    }
    return g;
}

} // namespace

TEST(ImageRenderables, PrelimPickSquaresSitAtTheirDepthOnShownTracesOnly)
{
    Fixture f(true, false);
    auto stack = f.project->stack("s1");
    ASSERT_TRUE(stack);
    // Inline index 1 (inline 2), crossline indexes 0 and 2 (crosslines 1 and 3): one pick each.
    stack->picks_prelim_peak_get(1, 0)->m_picks.push_back(std::make_shared<Image_Pick>());
    stack->picks_prelim_peak_get(1, 0)->m_picks.back()->m_peakPosition = 10.3f;
    stack->picks_prelim_peak_get(1, 2)->m_picks.push_back(std::make_shared<Image_Pick>());
    stack->picks_prelim_peak_get(1, 2)->m_picks.back()->m_peakPosition = 20;

    auto v = sectionViewport();
    PR_PrelimPicks picks;
    picks.m_stack = stack;
    picks.m_gather = section();
    const QColor red(255, 0, 0);
    struct Case {
        int size;
        int drawn;
    };
    for (const Case c : {Case{8, 9}, Case{7, 7}}) {
        SCOPED_TRACE(c.size);
        picks.m_size = c.size;
        picks.m_inlineSection = true;
        picks.m_inline = 2;
        QImage image = white();
        {
            QPainter p(&image);
            picks.pri_RenderOverlay(p, v, nullptr, 0);
        }
        EXPECT_EQ(picks.m_size, c.drawn);
        // Trace 0 only: trace 2 (crossline 3) has a pick but is not shown.
        const QRect box = boxOf(image, red);
        const int half = c.drawn / 2;
        const int top = int((10.3f * 4.0f + (10.0f + 2.0f)) * v->m_ScaleY + 0.5 + v->m_OffsetY) - half;
        EXPECT_EQ(box, QRect(20 - half, top, c.drawn, c.drawn));
    }

    // Neither flag set: nothing; the crossline flag alone with another crossline: nothing.
    picks.m_inlineSection = false;
    for (int crossline : {-1, 7}) {
        picks.m_crosslineSection = crossline > 0;
        picks.m_crossline = crossline;
        QImage image = white();
        {
            QPainter p(&image);
            picks.pri_RenderOverlay(p, v, nullptr, 0);
        }
        EXPECT_TRUE(boxOf(image, red).isEmpty()) << crossline;
    }
}

TEST(ImageRenderables, PickLinesRunAcrossThePlotAtEachDepth)
{
    auto v = sectionViewport();
    PR_PrelimPicks_HorzLines lines;
    QImage image = white();
    {
        QPainter p(&image);
        lines.pri_RenderOverlay(p, v, nullptr, 0); // no picks: nothing
    }
    EXPECT_TRUE(boxOf(image, QColor(255, 127, 127)).isEmpty());
    lines.m_picks = std::make_shared<Image_Trace_Picks>(0, 0);
    for (float depth : {50.0f, 120.6f}) {
        lines.m_picks->m_picks.push_back(std::make_shared<Image_Pick>());
        lines.m_picks->m_picks.back()->m_time = depth;
    }
    {
        QPainter p(&image);
        lines.pri_RenderOverlay(p, v, nullptr, 0);
    }
    for (float depth : {50.0f, 120.6f}) {
        const int y = int(depth * v->m_ScaleY + v->m_OffsetY);
        for (int x : {0, 100, Size - 1}) {
            const QColor c = image.pixelColor(x, y);
            // Half-transparent red over white.
            EXPECT_EQ(c.red(), 255) << depth << " " << x;
            EXPECT_NEAR(c.green(), 127, 2) << depth << " " << x;
        }
    }
    EXPECT_EQ(image.pixelColor(100, 85), QColor(Qt::white));
}

TEST(ImageRenderables, ValueSliceIsARoseWithItsColourRanges)
{
    auto rose = PR_Image_Value_Slice::instance();
    auto list = std::make_shared<IGT_Entry_List>("Test");
    rose->m_entries = list;
    list->add(10, 0, 0.1);

    // One entry: the unit square, no colour range, nothing drawn.
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    rose->pri_WorldBounds(x, y, 0);
    rose->pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -1);
    EXPECT_DOUBLE_EQ(x->m_max, 1);
    EXPECT_DOUBLE_EQ(y->m_min, -1);
    EXPECT_DOUBLE_EQ(y->m_max, 1);
    EXPECT_FALSE(c->m_valid);

    // Bearing 0 straight up (+y), 90 to the right (+x); the square reaches the largest radius.
    list->add(10, 90, 0.9);
    x = Bounds::instance();
    y = Bounds::instance();
    rose->pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -10);
    EXPECT_DOUBLE_EQ(y->m_max, 10);
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(Viewport2D_Equal);
    v->setSize(Size, Size);
    v->setWorldX(-10, 10);
    v->setWorldY(-10, 10);
    v->computeTransform();
    auto colours = std::make_shared<Painter_ColorArray>(101);
    colours->generate_RWB(101);

    struct Case {
        const char* name;
        bool fixed;
        bool symmetric;
        bool zero;
        double min;
        double max;
    };
    for (const Case k : {Case{"symmetric", false, true, false, -0.9, 0.9}, Case{"plain", false, false, false, 0.1, 0.9},
                         Case{"with zero", false, false, true, 0, 0.9}, Case{"fixed", true, true, false, 0, 1}}) {
        SCOPED_TRACE(k.name);
        rose->m_fixedRange = k.fixed;
        rose->m_fixedMin = 0;
        rose->m_fixedMax = 1;
        rose->m_symmetric = k.symmetric;
        rose->m_includeZero = k.zero;
        c = Bounds::instance();
        rose->pri_ColorBounds(c, 0);
        EXPECT_DOUBLE_EQ(c->m_min, k.min);
        EXPECT_DOUBLE_EQ(c->m_max, k.max);
    }

    // Fixed 0..1 with a value outside: that dot is not drawn.
    list->add(5, 180, 2.0);
    colours->setRange(0, 1);
    QImage image = white();
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        rose->pri_RenderBase(p, v, colours, 0);
    }
    const auto pixel = [&](double wx, double wy) {
        return image.pixelColor(int(wx * v->m_ScaleX + v->m_OffsetX), int(wy * v->m_ScaleY + v->m_OffsetY));
    };
    EXPECT_NE(pixel(0, 10 - 0.3), QColor(Qt::white));  // bearing 0: above the origin
    EXPECT_NE(pixel(10 - 0.3, 0), QColor(Qt::white));  // bearing 90: to its right
    EXPECT_EQ(pixel(0, -5), QColor(Qt::white));        // value 2 outside 0..1: no dot
    EXPECT_EQ(pixel(0, 0), QColor(Qt::white));
}

TEST(ImageRenderables, SectionDescriptionsDrawNothingAndReportNoExtent)
{
    PR_Image_ObjectManager_Base_VerticalSlice vertical;
    PR_Image_ObjectManager_Base_HorizontalSlice horizontal;
    auto v = sectionViewport();
    for (PRInterface* r : std::vector<PRInterface*>{&vertical, &horizontal}) {
        auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
        r->pri_WorldBounds(x, y, 0);
        r->pri_ColorBounds(c, 0);
        EXPECT_FALSE(x->m_valid);
        EXPECT_FALSE(y->m_valid);
        EXPECT_FALSE(c->m_valid);
        QImage image = white();
        {
            QPainter p(&image);
            r->pri_RenderBase(p, v, nullptr, 0);
            r->pri_RenderOverlay(p, v, nullptr, 0);
        }
        EXPECT_EQ(image, white());
    }
}
