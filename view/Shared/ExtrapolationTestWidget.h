#pragma once

// A test window that extrapolates a gather beyond its first and last traces: the traces are
// resampled onto one 4 ms grid, a number of padding traces is added on each side and filled
// either by a 2-D Fourier filter of the whole panel ("Fourier") or by a local slant stack of the
// nearest traces with a dip chosen per sample ("Local radon"); the padded gather is shown with
// the padding traces on coloured bands. The window holds its gather (setGather) and computes
// nothing until asked.

#include <QSplitter>

#include <memory>
#include <vector>

class QLineEdit;

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class ComboStringList;
class FFT_2D;
class Gather;
class GatherDisplayWidget;
class PR_Wiggles;
class Painter_CompositeWidget;

class ExtrapolationTestWidget : public QSplitter {
    Q_OBJECT
public:
    ExtrapolationTestWidget();
    ~ExtrapolationTestWidget() override;

    // Stores the gather for the next run; computes nothing.
    void setGather(std::shared_ptr<Gather> gather);

    void fourier();
    void local_radon_max();
    void local_radon_max_trace();
    void load_plot();

    // The grid of the resampled traces (ms).
    static constexpr float SampleInterval = 4.0f;

    bool m_building = true;
    std::shared_ptr<Gather> m_gather;

    ComboStringList* m_method = nullptr;
    QLineEdit* m_fraction1 = nullptr;
    QLineEdit* m_fraction2 = nullptr;
    QLineEdit* m_noiseLimit = nullptr;
    QLineEdit* m_noiseWindow = nullptr;
    QLineEdit* m_padding = nullptr;
    QLineEdit* m_minTime = nullptr;
    QLineEdit* m_sampleCount = nullptr;
    QLineEdit* m_corrTraces = nullptr;
    QLineEdit* m_corrWindow = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;

    std::shared_ptr<FFT_2D> m_fft;
    // The last run: padding count, sample count and first time of the grid.
    int m_padCount = 0;
    int m_ns = 0;
    float m_tmin = 0;
    // p padding traces, the data traces in gather order, p padding traces; row i of the panel is
    // entry i.
    std::vector<std::shared_ptr<Array_Float_1D>> m_traces;
    std::shared_ptr<Array_Float_2D> m_panel;
    int m_noisyCount = 0;

    // The slant stack: the traces it predicts from (nearest first), the trace it fills, and the
    // best moveout and its misfit per sample.
    std::vector<std::shared_ptr<Array_Float_1D>> m_window;
    std::shared_ptr<Array_Float_1D> m_target;
    std::shared_ptr<Array_Float_1D> m_A;
    std::shared_ptr<Array_Float_1D> m_B;

    std::shared_ptr<PR_Wiggles> m_wiggles;
    // No display-options panel in this window: the renderable keeps its defaults.
    GatherDisplayWidget* m_display = nullptr;

public slots:
    void extrapolate();
};

} // namespace Velmora
