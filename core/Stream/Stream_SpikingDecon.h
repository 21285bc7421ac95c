#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class SpikingDeconvolution;

// Spiking (Wiener) deconvolution of every trace with the item's kept deconvolution object.
class Stream_SpikingDecon : public StreamItem {
public:
    Stream_SpikingDecon(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    std::shared_ptr<SpikingDeconvolution> m_decon;
};

} // namespace Velmora
