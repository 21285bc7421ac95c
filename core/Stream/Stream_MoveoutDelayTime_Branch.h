#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Flattens first arrivals with the delay times already in ("Trace", "PredictedDelayTime"),
// after copying the tables of the delay-time model "ModelName_DelayTime" into the headers.
class Stream_MoveoutDelayTime_Branch : public StreamItem {
public:
    Stream_MoveoutDelayTime_Branch(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<Model_DT> model_dt() override;

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // The model applied, opened through the merge on the first gather.
    std::shared_ptr<Model_DT> m_model;
};

} // namespace Velmora
