#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Flattens first arrivals with the times the merge's delay-time model "ModelName_DelayTime"
// predicts ("PredictedDelayTime"), after dropping traces outside every refractor branch.
class Stream_MoveoutDelayTime : public StreamItem {
public:
    Stream_MoveoutDelayTime(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_MoveoutDelayTime> instance(std::shared_ptr<StreamSharedData> shared,
                                                             std::shared_ptr<DataStore> options);

    std::shared_ptr<Model_DT> model_dt() override;

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // The model applied, opened through the merge on the first gather.
    std::shared_ptr<Model_DT> m_model;
};

} // namespace Velmora
