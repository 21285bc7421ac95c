#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Flattens first arrivals along the merge's moveout trend, after a bulk shift; or, with
// "m_chkCreateWindowedGather", replaces every trace by a window that opens before its trend time.
class Stream_MoveoutTrend : public StreamItem {
public:
    Stream_MoveoutTrend(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_MoveoutTrend> instance(std::shared_ptr<StreamSharedData> shared,
                                                         std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
