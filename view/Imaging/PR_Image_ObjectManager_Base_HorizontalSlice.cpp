#include "Imaging/PR_Image_ObjectManager_Base_HorizontalSlice.h"

// Everything is in the header: the renderable only carries its section description.
