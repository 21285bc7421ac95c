#pragma once

#include <memory>
#include <string>

namespace Velmora {

class Array_Float_2D;

// One criterion of a model's interpolation-level grid: a named grid and the window its node
// values must lie in. The grid is matched by Model_Base::grid_PrepInterpolation.
class Model_Base_GridInterp {
public:
    Model_Base_GridInterp(const std::string& name, float minimum, float maximum);

    static std::shared_ptr<Model_Base_GridInterp> instance(const std::string& name, float minimum, float maximum);

    std::string m_name;
    std::shared_ptr<Array_Float_2D> m_grid;
    float m_minimum = 0;
    float m_maximum = 0;
};

} // namespace Velmora
