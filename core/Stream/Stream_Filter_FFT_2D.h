#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class DominantFrequency_V2;
class FFT_2D;

// One trace's analysis window, resampled at 4 ms.
class fft2d_info {
public:
    std::shared_ptr<Array_Float_1D> m_array;
};

// Trace-by-time spectral filter of a time window, one receiver or shot line at a time. The
// result is a filtered copy; the given gather is left untouched.
class Stream_Filter_FFT_2D : public StreamItem {
public:
    Stream_Filter_FFT_2D(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // Filters one group of traces of the gather in place.
    void prep_data_list(const std::shared_ptr<Gather>& gather, const std::vector<int>& indexes);
    // Scales every column of the last group's data panel by its envelope ratio; needs a
    // preceding prep_data_list.
    void panel_filter();

    // ---- options of the last call ----
    double m_windowStart = -300;
    double m_windowLength = 800;
    double m_slider1 = 0.2;
    double m_slider2 = 0.2;
    bool m_ignoreNoisyTraces = true;
    double m_noiseLevel = 0.3;
    double m_noiseWindow = 200;
    bool m_freqDespike = false;
    double m_spikeLevel = 0.3;

    // ---- work state ----
    int32_t m_windowSamples = 0;
    int32_t m_envelopeHalfWidth = 40;
    std::shared_ptr<DominantFrequency_V2> m_estimator;
    std::vector<std::shared_ptr<fft2d_info>> m_info;
    std::shared_ptr<Array_Float_2D> m_panel;
    std::shared_ptr<Array_Float_2D> m_envelopePanel;
    std::shared_ptr<FFT_2D> m_fft;

private:
    void readOptions();
};

} // namespace Velmora
