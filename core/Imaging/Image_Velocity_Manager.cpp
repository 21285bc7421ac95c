/*
 * Passes folder and name to the base manager, which does everything.
 */
#include "Imaging/Image_Velocity_Manager.h"

namespace Velmora {

Image_Velocity_Manager::Image_Velocity_Manager(const std::string& folder, const std::string& name)
    : Image_ObjectManager_Base(folder, name)
{
}

} // namespace Velmora
