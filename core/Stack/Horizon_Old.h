#pragma once

#include "Gather/Picker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_2D;
class Buffer;

// One horizon picked on a stack volume: its name (the stem of its three model grids and of its
// gather header), the event it follows and a display colour. The grids ("_horizonSample" in
// fractional samples, "_horizonTime" in ms, "_horizonQC") belong to the stack's model and are
// attached by the stack; −9999 marks an unpicked node, and a sample of 0 or less counts as one.
class Horizon_Old {
public:
    Horizon_Old(const std::string& name, PickEvent event);
    // Reads a horizon record at the cursor; m_readOk is false (reported) when it is bad.
    explicit Horizon_Old(std::shared_ptr<Buffer> buffer);
    ~Horizon_Old();

    void serialize(std::shared_ptr<Buffer> buffer);
    bool killPick(int32_t ix, int32_t iy, int32_t halfWidth);
    void updateSampleFromTime(float time0, float digi);
    void updateTimeFromSample(float time0, float digi);

    static constexpr int32_t Magic = 34202439;
    static constexpr int32_t Version = 1000;
    static constexpr float Missing = -9999.0f;

    PickEvent m_event = PickEvent::Peak;
    std::string m_name;
    int32_t m_red = 255;
    int32_t m_green = 0;
    int32_t m_blue = 0;
    std::shared_ptr<Array_Float_2D> m_sample;
    std::shared_ptr<Array_Float_2D> m_time;
    std::shared_ptr<Array_Float_2D> m_qc;
    bool m_readOk = true;

private:
    // to = rule(from) node by node.
    void convert(const std::shared_ptr<Array_Float_2D>& from, const std::shared_ptr<Array_Float_2D>& to,
                 const std::function<float(float)>& rule);
};

} // namespace Velmora
