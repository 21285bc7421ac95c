/*
 * Adds no painting of its own; the frame supplies a band's viewport and left offset.
 */
#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"

#include "Graphics/Viewport2D.h"

namespace Velmora {

Painter_CompositeWidget_HeaderWidget::Painter_CompositeWidget_HeaderWidget(QWidget* parent) : QWidget(parent) {}

Painter_CompositeWidget_HeaderWidget::~Painter_CompositeWidget_HeaderWidget() = default;

} // namespace Velmora
