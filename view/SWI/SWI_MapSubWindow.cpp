/*
 * Makes the four map input handlers and routes their userEvent signals to this window's slots. At
 * this level only the click acts; the other three slots are empty hooks for derived windows.
 */
#include "SWI/SWI_MapSubWindow.h"

#include "SWI/SWI_WindowTools.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"

namespace Velmora {

SWI_MapSubWindow::SWI_MapSubWindow(Qt::Orientation orientation, std::shared_ptr<Program_Merge> merge,
                                   std::shared_ptr<SWI_Model> project, std::shared_ptr<SWI_Math> workspace)
    : QSplitter(orientation)
    , m_merge(std::move(merge))
    , m_project(std::move(project))
    , m_workspace(std::move(workspace))
    , m_clickUIH(std::make_shared<MouseClickUIH>())
    , m_keyUIH(std::make_shared<KeyClickUIH>())
    , m_lineUIH(std::make_shared<LineDragUIH>())
    , m_moveUIH(std::make_shared<MouseMoveUIH>())
{
    // The move, key and drag slots are virtual, so an override in a derived window is reached
    // through these connections. Connecting the same handler to it again there would run it twice
    // for one event.
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MapSubWindow::handleMapMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MapSubWindow::handleMapClick);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MapSubWindow::handleKeyMapClick);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MapSubWindow::handleMapLineDrag);
}

SWI_MapSubWindow::~SWI_MapSubWindow() = default;

void SWI_MapSubWindow::handleMapClick(UIH*)
{
    // The sender is ignored: the press is read from m_clickUIH itself.
    SWI_WindowTools::selectShotAt(*m_project, *m_clickUIH);
}

void SWI_MapSubWindow::handleMapMove(UIH*) {}
void SWI_MapSubWindow::handleMapLineDrag(UIH*) {}
void SWI_MapSubWindow::handleKeyMapClick(UIH*) {}

} // namespace Velmora
