/*
 * Stacks three plots at construction and leaves them empty; reload() then replaces the image of
 * each with what the project holds at that moment. A plot's position in m_plots is also the key of
 * the interpolation it shows.
 */
#include "SWI/SWI_PickedTimeProfileWidget.h"

#include "SWI/SWI_Model.h"
#include "SWI/SWI_Model_Line_Interpolation.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"

#include <QBoxLayout>
#include <QSplitter>

namespace Velmora {

SWI_PickedTimeProfileWidget::SWI_PickedTimeProfileWidget(std::shared_ptr<Program_Merge> merge,
                                                         std::shared_ptr<SWI_Model> project)
    : BoxLayoutWidget(new QVBoxLayout(), 0, 0), m_merge(std::move(merge)), m_project(std::move(project))
{
    m_constructing = true;
    auto* splitter = new QSplitter(Qt::Vertical);
    // The order here fixes which interpolation a plot gets: the one made with 100 is at index 0
    // and shows key 0.
    for (int id : {100, 101, 102}) {
        auto* plot = new Painter_CompositeWidget(nullptr, false, true, id);
        splitter->addWidget(plot);
        m_plots.push_back(plot);
    }
    addWidget(splitter, 10);
    m_constructing = false;
}

SWI_PickedTimeProfileWidget::~SWI_PickedTimeProfileWidget() = default;

void SWI_PickedTimeProfileWidget::reload()
{
    for (int i = 0; i < int(m_plots.size()); ++i) {
        Painter_CompositeWidget* plot = m_plots[size_t(i)];
        // Clearing comes first, so a plot whose interpolation has gone does not keep its old
        // image.
        plot->m_painter->clearRenderables_Base();
        std::shared_ptr<SWI_Model_Line_Interpolation> li;
        if (m_project) {
            // Looked up with find, since operator[] would insert an empty entry into the project's
            // map for a missing key.
            const auto found = m_project->LineInterpolations.find(i);
            if (found != m_project->LineInterpolations.end())
                li = found->second;
        }
        if (li && li->Velocity) {
            auto image =
                std::make_shared<PR_Array2D>(li->Velocity, 0, li->FrequencyMin, li->StepDistance, li->FrequencyStep);
            image->m_mask = li->Mask;
            plot->addRenderable_Base(image, 1000);
        }
        // Also reached by a plot that got no image.
        plot->setScaleMethod(1);
        plot->unzoom();
    }
}

} // namespace Velmora
