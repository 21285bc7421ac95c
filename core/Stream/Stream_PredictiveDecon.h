#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class PredictiveDeconvolution;

// Predictive deconvolution of every trace with the item's kept deconvolution object.
class Stream_PredictiveDecon : public StreamItem {
public:
    Stream_PredictiveDecon(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    std::shared_ptr<PredictiveDeconvolution> m_decon;
};

} // namespace Velmora
