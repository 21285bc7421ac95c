#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Array_Double_2D;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Array_I32_2D;
class Bounds;
class ModelGrid_Path;

// A vertical tomography section along a straight surface path of a model grid: one column per
// path point, nodes m_spacing apart from m_tomoMaxZ down to m_tomoMinZ, named arrays of five
// kinds sized to the columns, and the model's node elevations along the path. Every array
// accessor first makes room for the path: when the path has outgrown the capacity, every named
// array is dropped and the capacity becomes the last point + 101, so arrays are filled after the
// path is built. One thread, no lock.
class TomoProfile {
public:
    TomoProfile(double minZ, double maxZ, double spacing);
    virtual ~TomoProfile();

    void checkNodeCountX();
    void freeMemory();
    // The model's node elevations per path point (nodeCountZ values each); renewed when the path
    // has outgrown it or the count differs.
    std::shared_ptr<Array_Float_2D> interpolatedNodeZ(int nodeCountZ);

    std::shared_ptr<Array_Float_1D> array_1d_float(const std::string& name);
    std::shared_ptr<Array_Double_1D> array_1d_double(const std::string& name);
    std::shared_ptr<Array_I32_1D> array_1d_int(const std::string& name);
    std::shared_ptr<Array_Double_2D> array_2d_double(const std::string& name);
    std::shared_ptr<Array_I32_2D> array_2d_int(const std::string& name);

    double m_spacing = 1;
    std::shared_ptr<ModelGrid_Path> m_path;
    int32_t m_nodeCountZ = 2;
    int32_t m_nodeCapacityX = 100;
    double m_tomoMinZ = 0;
    double m_tomoMaxZ = 0;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_float1d;
    std::map<std::string, std::shared_ptr<Array_Double_1D>> m_double1d;
    std::map<std::string, std::shared_ptr<Array_I32_1D>> m_int1d;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_double2d;
    std::map<std::string, std::shared_ptr<Array_I32_2D>> m_int2d;
    std::shared_ptr<Array_Float_2D> m_nodeZ;
    std::shared_ptr<Bounds> m_elevationBounds;
};

} // namespace Velmora
