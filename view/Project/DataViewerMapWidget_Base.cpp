/*
 * Stacks a control row above the plot and routes two mouse handlers through slots to the
 * subclass's pure virtuals. The constructor makes each handler and connects its signal once.
 * loadBaseUIH() only registers the same two objects with the painter, so calling it again after
 * the plot's handlers were cleared does not double the connections.
 */
#include "Project/DataViewerMapWidget_Base.h"

#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ColorLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Velmora {

DataViewerMapWidget_Base::DataViewerMapWidget_Base() : BoxLayoutWidget(new QVBoxLayout, 0, 0)
{
    m_windowTitle = "Window title not set";

    m_controls = new BoxLayoutWidget(new QHBoxLayout, 0, 0);
    addWidget(m_controls, 0);
    m_trackMouse = m_controls->addCheckBox("Track mouse", 0, nullptr, nullptr);
    m_trackMouse->setChecked(true);
    m_sharedZoom = m_controls->addCheckBox("Shared zoom", 0, nullptr, nullptr);
    m_sharedZoom->setChecked(true);
    m_centreLabel = m_controls->addColorLabel(" ", 4, Qt::AlignCenter);
    m_positionLabel = m_controls->addColorLabel(" ", 1, Qt::AlignCenter);
    // Replaces the centring passed at creation, so the position text sits at the right edge.
    m_positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_plot = new Painter_CompositeWidget(nullptr, true, false, -9999);
    m_plot->setColorVisible(true);
    m_plot->setScaleMethod(0);
    m_plot->placeWidgets();
    addWidget(m_plot, 10);

    m_mouseClick = std::make_shared<MouseClickUIH>();
    connect(m_mouseClick.get(), &UIH::userEvent, this, &DataViewerMapWidget_Base::handleUIH_MouseClick);
    m_mouseMove = std::make_shared<MouseMoveUIH>();
    connect(m_mouseMove.get(), &UIH::userEvent, this, &DataViewerMapWidget_Base::handleUIH_MouseMove);

    // Clearing has to come first: after loadBaseUIH() it would take out the two handlers just
    // added.
    m_plot->clearUIH();
    loadBaseUIH();
}

DataViewerMapWidget_Base::~DataViewerMapWidget_Base() = default;

void DataViewerMapWidget_Base::loadBaseUIH()
{
    m_plot->m_painter->addUIH(m_mouseClick);
    m_plot->m_painter->addUIH(m_mouseMove);
}

// The slots hand the handler's world position to the subclass, this viewer as the sender.
void DataViewerMapWidget_Base::handleUIH_MouseMove(UIH*)
{
    handleMouseMoveSharedSS_XY(this, m_mouseMove->m_WorldX, m_mouseMove->m_WorldY);
}

void DataViewerMapWidget_Base::handleUIH_MouseClick(UIH*)
{
    // Clicks without m_Left set end here; the coordinates come from the member, not from the
    // slot's argument.
    if (m_mouseClick->m_Left)
        handleLeftClickSharedSS_XY(this, m_mouseClick->m_WorldX, m_mouseClick->m_WorldY);
}

} // namespace Velmora
