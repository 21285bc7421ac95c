#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Flattens first arrivals with the travel times of the merge's VNS tomography model
// "ModelName_VNS" ("VNS_Tomo_Prediction").
class Stream_MoveoutVNS : public StreamItem {
public:
    Stream_MoveoutVNS(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<TomoVNS> model_vns() override;

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // The model applied, opened through the merge on the first gather.
    std::shared_ptr<TomoVNS> m_model;
};

} // namespace Velmora
