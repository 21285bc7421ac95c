#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Float_1D;

// Nonlinear gain driven by a running-sum envelope: weak parts rise by up to 1/p against the
// strongest part, near-silent parts fall towards 0. Work buffers grow and are kept.
class Stream_NLAMP : public StreamItem {
public:
    Stream_NLAMP(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // Applies the gain to one sample array in place (level between 0 and 1, window in samples).
    void compute(const std::shared_ptr<Array_Float_1D>& samples, double level, int32_t windowSamples);

    std::shared_ptr<Array_Float_1D> m_padded;
    std::shared_ptr<Array_Float_1D> m_runningSum;
};

} // namespace Velmora
