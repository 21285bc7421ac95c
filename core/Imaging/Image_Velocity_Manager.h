#pragma once

#include "Imaging/Image_ObjectManager_Base.h"

#include <string>

namespace Velmora {

// The manager of one velocity volume of an image project: the volume manager with nothing added.
// Its arrays "Velocity", "VTI_Epsilon" and "VTI_Delta" feed the VTI tomography.
class Image_Velocity_Manager : public Image_ObjectManager_Base {
public:
    Image_Velocity_Manager(const std::string& folder, const std::string& name);
};

} // namespace Velmora
