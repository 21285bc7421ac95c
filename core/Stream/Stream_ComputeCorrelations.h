#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Per-sample coherence attribute "CrossCorrMax": the mean of the best normalised
// correlations with up to K neighbours on each side, within a time window around each sample.
class Stream_ComputeCorrelations : public StreamItem {
public:
    Stream_ComputeCorrelations(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
