#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Bool_1D;
class Array_Float_1D;
class Buffer;

// One control point of the refractor branches: per branch number, whether the branch is defined
// here and its offset range, velocity and delay time. Only entries of defined branches are read.
class BranchLocation {
public:
    BranchLocation(double x, double y);
    explicit BranchLocation(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<BranchLocation> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    double distance(double x, double y) const;
    // The branch is defined here (index within the flag array and set).
    bool defines(int32_t branch) const;

    static constexpr int32_t Magic = 89589798;
    static constexpr int32_t Version = 1000;

    double X = 0;
    double Y = 0;
    std::shared_ptr<Array_Bool_1D> m_enabled;
    std::shared_ptr<Array_Float_1D> m_minOffsets;
    std::shared_ptr<Array_Float_1D> m_maxOffsets;
    std::shared_ptr<Array_Float_1D> m_velocities;
    std::shared_ptr<Array_Float_1D> m_delayTimes;
    bool m_used = true;

private:
    void makeEmpty();
};

} // namespace Velmora
