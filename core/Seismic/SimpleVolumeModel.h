#pragma once

#include <memory>
#include <string>

namespace Velmora {

class ModelGrid;
class Partial3D_Float;

// What a simple-volume import needs of a VNS model: its model grid and its named 3-D arrays
// (one column of nodes per model-grid node, "NodeZ" holding the node elevations). The VNS model
// provides this seam when it is built; tests drive the import through a small implementation.
class SimpleVolumeModel {
public:
    virtual ~SimpleVolumeModel() = default;

    virtual std::shared_ptr<ModelGrid> modelGrid() = 0;
    // The named array; an unknown name gives a new zeroed array over the model's coverage.
    virtual std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name) = 0;
};

} // namespace Velmora
