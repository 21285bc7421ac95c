#pragma once

#include <memory>

namespace Velmora {

class Buffer;

// The velocity bounds of one refractor branch and whether they are applied. The entry has no
// magic of its own: it lives only inside the list record.
class DelayTime_VelocityLimits_Entry {
public:
    DelayTime_VelocityLimits_Entry() = default;
    explicit DelayTime_VelocityLimits_Entry(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    static constexpr uint64_t RecordBytes = 18;

    bool Apply = false;
    double Minimum = 10;
    double Maximum = 30000;
};

} // namespace Velmora
