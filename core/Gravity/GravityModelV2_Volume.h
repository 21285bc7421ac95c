#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_2D;
class Buffer;

// A named layered field of a layered gravity model: one 2-D array of block cells per layer,
// layer 0 at the top, indexed [bi][bj]. The model sizes the layers; this class only holds and
// stores them. Record: magic 8484661, version 1000, name, layer count, one array record a layer.
class GravityModelV2_Volume {
public:
    explicit GravityModelV2_Volume(const std::string& name);
    // A damaged record is reported and leaves the layers read before it.
    explicit GravityModelV2_Volume(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    // Whether the record was read whole.
    bool readOk() const { return m_readOk; }

    static constexpr int32_t Magic = 8484661;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    std::vector<std::shared_ptr<Array_Double_2D>> m_layers;

private:
    bool m_readOk = true;
};

} // namespace Velmora
