#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Writes each trace's ("Trace", "NoiseRatio"): smallest over largest sliding-window sum of
// absolute values; with "m_chk_kill" returns a new gather of the traces at most the threshold.
class Stream_KillNoisyTraces : public StreamItem {
public:
    Stream_KillNoisyTraces(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
