#include "Graphics/Painter_HorizontalWidgetInterface.h"
