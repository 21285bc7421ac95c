/*
 * Takes a trace through a forward cepstral transform and back again and plots the stages in two
 * columns. insert_array() keeps a copy of the trace and calls compute(), which empties the plots,
 * runs m_forward, feeds its real and imaginary cepstrum to m_backward and then loads the columns.
 * The two combos call compute() as well, so the stored trace can be processed again without a new
 * insert_array(). Each column reads the results of its own transform object, and the curves get
 * copies of them.
 */
#include "Shared/CepstrumWidget.h"

#include "Graphics/PR_Array_Float_1D.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/Numerics/FFT_1D.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <iostream>
#include <string>
#include <vector>

namespace Velmora {

namespace {

// A copy of exactly the array's samples: clone() would pad a short trace to the minimum length
// of float arrays, and a trace too short to transform must stay too short.
std::shared_ptr<Array_Float_1D> exactCopy(const std::shared_ptr<Array_Float_1D>& a)
{
    // A missing array stays null.
    if (!a)
        return nullptr;
    auto copy = Array_Float_1D::instance(a->m_length);
    copy->insertArray(a->m_length, a->m_data, true);
    return copy;
}

} // namespace

// Two transform objects are needed because the left column is drawn from m_forward after the
// backward pass has run; with a single one, that pass would work in the object whose results are
// still to be shown.
CepstrumWidget::CepstrumWidget(QWidget* parent)
    : BoxLayoutWidget(parent), m_forward(FFT_1D::instance()), m_backward(FFT_1D::instance())
{
    setBoxLayout(new QVBoxLayout, 3, 3);

    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addStretch(10);
    row->addLabel("Third plot", 0, Qt::AlignCenter);
    m_thirdPlot = row->addComboStringList(1, this, SLOT(compute()));
    row->addLabel("Fourth plot", 0, Qt::AlignCenter);
    m_fourthPlot = row->addComboStringList(1, this, SLOT(compute()));
    std::vector<std::string> names = {FFT_Strings::Real,     FFT_Strings::Imag,     FFT_Strings::Phase,
                                      FFT_Strings::Magnitude, FFT_Strings::Power,    FFT_Strings::Log_Real,
                                      FFT_Strings::Log_Imag, FFT_Strings::Log_Power};
    m_thirdPlot->insertList(names);
    m_fourthPlot->insertList(names);

    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 10);
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* right = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Equal factors let both columns grow alike when the window is resized.
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 10);
    // Index i counts from the top in both columns, and equal stretches keep plot i on the left
    // level with plot i on the right.
    for (size_t i = 0; i < 4; ++i) {
        m_left[i] = new Painter_CompositeWidget(this, false, false, 1);
        m_left[i]->setColorVisible(false);
        left->addWidget(m_left[i], 10);
        m_right[i] = new Painter_CompositeWidget(this, false, false, 1);
        m_right[i]->setColorVisible(false);
        right->addWidget(m_right[i], 10);
    }
}

CepstrumWidget::~CepstrumWidget() = default;

void CepstrumWidget::insert_array(std::shared_ptr<Array_Float_1D> samples, double sampleInterval)
{
    if (!samples)
        return;
    // The copy keeps later changes by the caller out of the stored trace, which compute() reads
    // again whenever a combo triggers it.
    m_input_array = exactCopy(samples);
    m_sampleInterval = sampleInterval;
    compute();
}

// Safe to call repeatedly with the same trace, since it starts from emptied plots and reads only
// the stored copy.
void CepstrumWidget::compute()
{
    // Clearing comes before the tests below, so a missing trace or a failed transform leaves empty
    // plots instead of the curves of the previous trace.
    for (auto* column : {&m_left, &m_right})
        for (Painter_CompositeWidget* plot : *column) {
            plot->m_painter->clearRenderables_Base();
            plot->clearRenderables_Overlay();
            plot->clearUIH();
        }
    if (!m_input_array) {
        for (Painter_CompositeWidget* plot : m_left)
            plot->unzoom();
        std::cout << "CepstrumWidget::compute() m_input_array null " << std::endl;
        return;
    }
    // On failure neither the backward pass nor the loading runs, so nothing is drawn from
    // incomplete results.
    if (!m_forward->cepstral_forward(m_input_array)) {
        std::cout << "CepstrumWidget::compute() cepstral_compute false " << std::endl;
        return;
    }
    std::cout << "CepstrumWidget::compute() cepstral_compute ok " << std::endl;
    const auto& cepstrum = m_forward->m_cepstrumComplex;
    // The backward pass takes its input from the forward result, so it has to follow a successful
    // forward pass and precede load_right().
    m_backward->cepstral_backward(cepstrum->array(FFT_Strings::Real), cepstrum->array(FFT_Strings::Imag));
    load_left();
    load_right();
}

void CepstrumWidget::load_left()
{
    const auto& cepstrum = m_forward->m_cepstrumComplex;
    // The method is public and may be called without a successful compute() before it, so the
    // result is tested here.
    if (!cepstrum)
        return;
    loadColumn(m_left,
               {m_input_array, m_forward->magnitude(), cepstrum->array(FFT_Strings::Real),
                cepstrum->array(FFT_Strings::Imag)},
               {"Input data", "Input data spectrum", "Cepstrum - real", "Cepstrum - imaginary"});
}

// The first three plots show stages inside the inverse; the last one, "Final", is the rebuilt
// trace, to be held against "Input data" at the top of the left column.
void CepstrumWidget::load_right()
{
    const auto& rebuilt = m_backward->m_cepstrumComplex;
    if (!rebuilt)
        return;
    loadColumn(m_right,
               {m_backward->array(FFT_Strings::Real), m_backward->array(FFT_Strings::Exp_Real),
                m_backward->array(FFT_Strings::Exp_Imag), rebuilt->array(FFT_Strings::Real)},
               {"Inverse, step 1, real", "Inverse, exp, real", "Inverse, exp, imag", "Final"});
}

// Position i in the arrays, titles and plots belongs together. Curves and grid lines are added to
// what a plot already holds, so without the clearing in compute() each trace would be drawn on top
// of the last.
void CepstrumWidget::loadColumn(const std::array<Painter_CompositeWidget*, 4>& plots,
                                const std::array<std::shared_ptr<Array_Float_1D>, 4>& arrays,
                                const std::array<const char*, 4>& titles)
{
    for (size_t i = 0; i < 4; ++i) {
        auto curve = PR_Array_Float_1D::instance();
        // A copy: the transforms overwrite their arrays at the next trace.
        curve->m_values = exactCopy(arrays[i]);
        plots[i]->addRenderable_Base(curve, 1);
        // Only the first title changes; the vertical axis gets its present title back.
        plots[i]->setAxisTitles(titles[i], plots[i]->m_vAxis->m_title);
    }
    for (Painter_CompositeWidget* plot : plots) {
        plot->setLinkMode(1);
        plot->setScaleMethod(1);
        // Grid lines are drawn over the curves, in the overlay.
        plot->addRenderable_Overlay(PR_AxisLines::instance(true, false), 1);
        plot->unzoom();
        std::cout << "CepstrumWidget::compute() unzoom ok " << std::endl;
    }
}

} // namespace Velmora
