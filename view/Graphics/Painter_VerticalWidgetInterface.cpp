#include "Graphics/Painter_VerticalWidgetInterface.h"
