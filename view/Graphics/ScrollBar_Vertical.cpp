/*
 * Creates a vertical QScrollBar under the given parent, with no further setup.
 */
#include "Graphics/ScrollBar_Vertical.h"

namespace Velmora {

ScrollBar_Vertical::ScrollBar_Vertical(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

} // namespace Velmora
