#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Keeps, in their order, the traces whose header ("Table", "Column") lies in
// ["Minimum", "Maximum"]; a gather without the header passes unchanged.
class Stream_TraceSelector_Header : public StreamItem {
public:
    Stream_TraceSelector_Header(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
