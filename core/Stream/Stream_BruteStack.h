#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Float_1D;

// Replaces every trace inside a time window by the weighted sum of itself and its K
// neighbours on each side (a plain sum, not a mean), all taken from the input traces.
class Stream_BruteStack : public StreamItem {
public:
    Stream_BruteStack(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // One window array per trace position, kept between gathers; released when the count changes.
    std::vector<std::shared_ptr<Array_Float_1D>> m_windows;
    int32_t m_windowSamples = 0;
};

} // namespace Velmora
