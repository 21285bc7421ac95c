#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class DominantFrequency_V2;
class Stream_PatternRecognition_Trace;

// Enhances laterally coherent events: every trace is resampled into a fixed analysis window,
// optionally cleared of a dominant sinusoid, then replaced by an average of its neighbours along
// the locally best slope (slope stacks) or the best-correlating lags (correlation stacks); or one
// of the intermediate attributes is handed out as the traces.
class Stream_PatternRecognition_v1 : public StreamItem {
public:
    Stream_PatternRecognition_v1(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // Does nothing.
    void synthetic();
    // Three-point smoothing and balance of every work array.
    void basicProcessing();
    // Slope stacks.
    void phase1_windows();
    // Weighted correlation stacks.
    void phase1_corrstacks();
    // Links extrema of neighbouring traces into chains and spreads their path lengths.
    void phase2();
    // Mean absolute work-array values; changes no sample.
    void apply_amplitude_balance();

    double m_sampleInterval = 0;
    double m_windowStart = 0;
    double m_windowEnd = 0;
    int32_t m_sampleCount = 0;
    bool m_taper = true;
    std::shared_ptr<Gather> m_gather;
    std::vector<std::shared_ptr<Stream_PatternRecognition_Trace>> m_records;
    std::shared_ptr<DominantFrequency_V2> m_estimator;

private:
    // The slope count: "m_leNumTime" made odd.
    int32_t slopeCount();
    int traceCount() const;
};

} // namespace Velmora
