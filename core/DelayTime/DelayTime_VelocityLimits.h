#pragma once

#include "DelayTime/DelayTime_VelocityLimits_Entry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;

// The user's velocity bounds per refractor branch, handed to the delay-time jobs as the options
// buffer "DTVL". Position 0 exists but is never handed out; get() grows the list so that any
// branch number yields a usable (default) entry.
class DelayTime_VelocityLimits {
public:
    DelayTime_VelocityLimits();
    explicit DelayTime_VelocityLimits(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<DelayTime_VelocityLimits> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    // The entry of a branch (below 1 taken as 1), shared so that callers may change it in place.
    std::shared_ptr<DelayTime_VelocityLimits_Entry> get(int32_t branch);

    static constexpr int32_t Magic = 97747;
    static constexpr int32_t Version = 1000;

    std::vector<std::shared_ptr<DelayTime_VelocityLimits_Entry>> m_list;
};

} // namespace Velmora
