/*
 * Offers buttons over a plot; the linear test builds a synthetic profile, times the shot and
 * receiver steps and draws the result. The profile is kept in m_profile and shared with the
 * renderer, and each run replaces it.
 */
#include "VNS/TomoCellProfile_TestWidget.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/PR_AANS_Profile.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Velmora {

namespace {
constexpr const char* kSource = "VNS/celltomowidgets";
} // namespace

TomoCellProfile_TestWidget::TomoCellProfile_TestWidget() : BoxLayoutWidget(new QVBoxLayout, 2, 2)
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 2, 2);
    row->addStretch(10);
    row->addPushButton("Constant vel test", 0, this, SLOT(test_const_vel()));
    row->addPushButton("Linear vel test", 0, this, SLOT(test_linear_vel()));
    m_plot = new Painter_CompositeWidget(this, false, true, 1);
    addWidget(m_plot, 10);
}

void TomoCellProfile_TestWidget::test_const_vel() {}

void TomoCellProfile_TestWidget::test_linear_vel()
{
    constexpr int32_t kNodes = 60;
    m_profile = std::make_shared<AANS_Profile>(kNodes, 4000.0f, 50.0f, false);
    Errors::printLine("TomoCellProfile_TestWidget::test_linear_vel 1");
    m_profile->setEndPoints(0, 0, 10025, 0);
    // Three bands of 20 nodes from the top: 3000, 6000 and 9000.
    for (const auto& column : m_profile->ColumnList) {
        auto slowness = column ? column->data_get("Slowness") : nullptr;
        // The loop below writes kNodes values, so a missing column or a shorter array is reported
        // and skipped while the other columns are still filled.
        if (!slowness || slowness->length() < static_cast<uint64_t>(kNodes)) {
            Errors::handle("Bad index", __LINE__, kSource);
            continue;
        }
        // Integer division forms the bands: i = 19 gives 0 and velocity 3000, i = 20 gives 1 and
        // 6000. The array holds slowness, so 6000 is stored as about 0.1667.
        for (int32_t i = 0; i < kNodes; ++i)
            slowness->put(static_cast<uint64_t>(i), 1000.0f / static_cast<float>((i / 20 + 1) * 3000));
    }
    m_profile->setPathTrackOptions(4);
    ElapsedTimer& timer = ElapsedTimer::singleton();
    timer.time_micro(true);
    // The slowness must be in place before this step. The clock is restarted before the receiver
    // step so that each time printed covers one call.
    m_profile->setShot_fast(3975);
    timer.micro("setShot", false);
    timer.time_micro(true);
    m_profile->setReceiver_Z(3975);
    timer.micro("setReceiver", false);

    // The earlier drawing is removed first, so repeated runs do not pile up.
    m_plot->m_painter->clearRenderables_Base();
    m_plot->m_trackMouse = false;
    m_plot->clearRenderables_Overlay();
    Errors::printLine("TomoCellProfile_TestWidget::test_linear_vel 2");
    auto pr = std::make_shared<PR_AANS_Profile>();
    pr->m_profile = m_profile;
    m_plot->addRenderable_Base(pr, 0);
    m_plot->setScaleMethod(0);
    m_plot->unzoom();
}

} // namespace Velmora
