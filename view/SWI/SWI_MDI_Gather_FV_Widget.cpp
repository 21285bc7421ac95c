/*
 * Shows the processed gather reduced to a single frequency and shifted by the moveout of a phase
 * velocity. Message 7 supplies both values through the project's message store, and
 * showFrequency() applies them to a fresh clone, trace by trace, before handing it to the wiggle
 * display. Message 5 empties the plot until the next cursor position arrives. The stored gather
 * itself is not modified, so each cursor position starts again from unfiltered data.
 */
#include "SWI/SWI_MDI_Gather_FV_Widget.h"

#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"

#include <QBoxLayout>

namespace Velmora {

SWI_MDI_Gather_FV_Widget::SWI_MDI_Gather_FV_Widget(std::shared_ptr<Program_Merge> merge,
                                                   std::shared_ptr<SWI_Model> project,
                                                   std::shared_ptr<SWI_Math> workspace)
    : m_merge(std::move(merge)), m_project(std::move(project)), m_workspace(std::move(workspace))
{
    m_plot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_plot->setColorVisible(false);
    auto* seismic = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    seismic->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter)
        ->setTextRed("Move the cursor over the dispersion curve plot");
    seismic->addWidget(m_plot, 10);
    addTab(seismic, "Seismic");

    m_wiggles = std::make_shared<PR_Wiggles>();
    m_displayOptions = new GatherDisplayWidget(false);
    auto* display = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    display->addWidget(m_displayOptions, 0);
    display->addStretch(10);
    SWI_WindowTools::setupDisplayOptions(m_displayOptions);
    addTab(display, "Display options");

    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_Gather_FV_Widget::handle_message);
    handle_active_gather_modified();
}

SWI_MDI_Gather_FV_Widget::~SWI_MDI_Gather_FV_Widget() = default;

// Only clears: no wiggles are drawn here, since they depend on a frequency and velocity that come
// with message 7.
void SWI_MDI_Gather_FV_Widget::handle_active_gather_modified()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    m_plot->setScaleMethod(2);
    m_plot->unzoom();
}

void SWI_MDI_Gather_FV_Widget::handle_message()
{
    const int32_t code = SWI_WindowTools::code(*m_project);
    if (code == 5)
        handle_active_gather_modified();
    else if (code == 7)
        showFrequency();
}

// Returns without touching the plot when the workspace or the gather is not ready. The test on the
// step also protects the division that finds the spectrum index.
void SWI_MDI_Gather_FV_Widget::showFrequency()
{
    const auto& processed = m_project->ProcessedGather;
    if (!m_workspace || !m_workspace->m_ready || !processed || !processed->m_gather
        || !(m_workspace->m_frequencyStep > 0))
        return;
    const double f = m_project->Messages->value_getDouble(SWI_Model::Frequency, 0);
    const double v = m_project->Messages->value_getDouble(SWI_Model::PhaseVelocity, 0);
    auto copy = processed->m_gather->clone();
    // The taper of the last dispersion computation, not the box as it is now.
    if (m_project->ApplyTaper && m_project->ActiveTaperZone)
        SWI_WindowTools::applyTaper(copy, *m_project->ActiveTaperZone);
    const int32_t offsetSlot = copy->m_dictionary->index(WG::Trace, WG::Offset, DataType::Float64);
    // Adding 0.5 before the cut to an integer rounds to the nearest index: 12.3 with a step of 0.5
    // gives 25.1, so index 25. The index is used directly in the trace's own spectrum, so the
    // workspace's step has to match the spectrum's.
    const int32_t index = int32_t(f / m_workspace->m_frequencyStep + 0.5);
    FFT_1D fft;
    // Each trace is transformed, reduced to the one frequency, transformed back and then shifted
    // by minus offset * 1000 / v. An offset of 50 at velocity 250 gives a shift of -200. A trace
    // whose transform fails stays in the copy as it was.
    for (int i = 0; i < copy->traceCount(); ++i) {
        auto trace = copy->getTrace(i, false);
        if (!fft.forward(trace->m_samples, 1))
            continue;
        // An index past the spectrum is no frequency of this gather: the plot keeps what it shows.
        if (index < 0 || index > fft.powerOfTwo() / 2)
            return;
        fft.single_freq(index);
        fft.inverse(trace->m_samples);
        // A phase velocity that is not positive has no finite moveout: the trace stays put.
        if (v > 0)
            trace->shiftTime0(float(-(trace->getHeader_Double(offsetSlot) * 1000 / v)));
    }
    // Reached only when the index was inside the spectrum; the early return above drops the copy
    // and leaves the display alone. The options and the wiggles both receive the new copy before
    // prepPR() applies the settings.
    m_displayOptions->setGather(copy);
    m_wiggles->setEnsemble(copy);
    m_displayOptions->prepPR(m_wiggles);
    // The same m_wiggles object is added again each time, so the base layer is cleared first to
    // keep it from being listed twice.
    m_plot->m_painter->clearRenderables_Base();
    m_plot->addRenderable_Base(m_wiggles, 0);
    m_plot->setScaleMethod(2);
    m_plot->unzoom();
}

} // namespace Velmora
