/*
 * Stores the name and both limits as given, without checking their order; m_grid starts out null
 * and must be set before grid values are read through it.
 */
#include "Refraction/Model_Base_GridInterp.h"

#include "Shared/Arrays/Array_Float_2D.h"

namespace Velmora {

Model_Base_GridInterp::Model_Base_GridInterp(const std::string& name, float minimum, float maximum)
    : m_name(name), m_minimum(minimum), m_maximum(maximum)
{
}

std::shared_ptr<Model_Base_GridInterp> Model_Base_GridInterp::instance(const std::string& name, float minimum,
                                                                       float maximum)
{
    return std::make_shared<Model_Base_GridInterp>(name, minimum, maximum);
}

} // namespace Velmora
