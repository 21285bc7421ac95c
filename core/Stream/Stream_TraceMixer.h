#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Float_1D;
class CrossCorrelation;
class DominantFrequency_V2;

// One trace's window state in the windowed trace stacking.
class tm_elem {
public:
    float m_noise = 0;
    float m_weight = 0.5f;
    // The trace resampled into the correlation window, and the mixing's work array.
    std::shared_ptr<Array_Float_1D> m_window;
    std::shared_ptr<Array_Float_1D> m_mix;
};

// Correlation-aligned weighted mixing of neighbouring traces inside a time window, one station
// or shot line at a time. Traces keep their sampling; outside the window they become 0.
class Stream_TraceMixer : public StreamItem {
public:
    Stream_TraceMixer(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // Mixes the windows of the traces of the current group.
    void compute();

    // ---- options of the last call ----
    double m_windowLength = 400;
    int32_t m_windowSamples = 0;
    double m_corrShift = 40;
    double m_noiseWindow = 100;
    double m_spikeLevel = 0.3;
    bool m_freqDespike = false;
    int32_t m_neighbourCount = 3;
    int32_t m_halfWidth = 1;

    // ---- work state ----
    std::shared_ptr<CrossCorrelation> m_correlation;
    std::shared_ptr<DominantFrequency_V2> m_estimator;
    std::vector<std::shared_ptr<tm_elem>> m_elems;
    std::vector<int32_t> m_group;
};

} // namespace Velmora
