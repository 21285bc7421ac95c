#pragma once

#include <cstdint>

namespace Velmora {

// The four map directions of SWI_Model::active_navigate (the arrow keys Up, Down, Left, Right).
enum SWI_Model_Navigate : int32_t {
    SWI_Navigate_Up = 0,    // towards larger northing
    SWI_Navigate_Down = 1,  // towards smaller northing
    SWI_Navigate_Left = 2,  // towards smaller easting
    SWI_Navigate_Right = 3, // towards larger easting
};

} // namespace Velmora
