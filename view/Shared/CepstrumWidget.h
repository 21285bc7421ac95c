#pragma once

// The cepstrum analysis of one trace, step by step in eight plots: on the left the trace, its
// amplitude spectrum and the real and imaginary cepstrum; on the right the way back (the first
// inverse step, the exponentiated spectrum in two parts and the rebuilt trace). Every plot draws a
// private copy of its array; the two transforms keep their work arrays from trace to trace.

#include "Shared/BoxLayoutWidget.h"

#include <array>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class ComboStringList;
class FFT_1D;
class Painter_CompositeWidget;

class CepstrumWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit CepstrumWidget(QWidget* parent);
    ~CepstrumWidget() override;

    // Keeps a copy of the samples and the interval (ms) and recomputes; a null array is ignored.
    void insert_array(std::shared_ptr<Array_Float_1D> samples, double sampleInterval);

    void load_left();
    void load_right();

    std::shared_ptr<Array_Float_1D> m_input_array;
    double m_sampleInterval = 0;
    std::shared_ptr<FFT_1D> m_forward;
    std::shared_ptr<FFT_1D> m_backward;
    std::array<Painter_CompositeWidget*, 4> m_left{};
    std::array<Painter_CompositeWidget*, 4> m_right{};
    ComboStringList* m_thirdPlot = nullptr;
    ComboStringList* m_fourthPlot = nullptr;

public slots:
    void compute();

private:
    // The four arrays of one column as curves, with their titles, free scales and grid lines.
    void loadColumn(const std::array<Painter_CompositeWidget*, 4>& plots,
                    const std::array<std::shared_ptr<Array_Float_1D>, 4>& arrays, const std::array<const char*, 4>& titles);
};

} // namespace Velmora
