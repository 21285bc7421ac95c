/*
 * Ties one analysis panel to a column of the plot, with its own moveout and semblance objects and
 * its own mouse and key handlers on the column's painter. An event goes from a handler to the slot
 * taking a UIH, which drops it unless locationDataOK holds, and from there to the virtual method
 * taking coordinates that a concrete panel overrides. The setters for location, gather and method
 * only store their value, so the caller runs performAnalysis once they are in place.
 */
#include "Velocity/VelPick_Analysis_Base.h"

#include "Gather/Gather.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Graphics/Painter_VerticalWidgets_Column.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ViewKeyNames.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/Semblance.h"

#include <QToolButton>

#include <algorithm>

namespace Velmora {

VelPick_Analysis_Base::VelPick_Analysis_Base(Painter_VerticalWidgets* plot, int column,
                                             std::shared_ptr<VelocityManager> analysis, QToolButton* optionsButton,
                                             QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore,
                                             float timeZero, float sampleInterval, int sampleCount)
    : m_timeZero(timeZero), m_sampleInterval(sampleInterval), m_sampleCount(sampleCount),
      m_columnStore(columnStore ? std::move(columnStore) : DataStore::instance()), m_analysis(std::move(analysis)),
      m_mouseCheckBox(mouseCheckBox), m_plot(plot), m_column(column)
{
    // Holds only until a concrete panel's constructor calls setHorzAxis, which points m_options at
    // the child named after its axis.
    m_options = m_columnStore->tree_get("Temp");
    m_moveout = std::make_shared<Moveout_Array>(timeZero, sampleInterval, sampleCount);
    m_semblance = std::make_shared<Semblance>(timeZero, sampleInterval, sampleCount);
    if (optionsButton)
        connect(optionsButton, &QToolButton::pressed, this, &VelPick_Analysis_Base::handleOptionButton);

    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    // The slot shares its name with a virtual method taking two doubles, so qOverload has to pick
    // the one that fits the signal.
    connect(m_moveUIH.get(), &UIH::userEvent, this, qOverload<UIH*>(&VelPick_Analysis_Base::handleMouseMove));
    connect(m_clickUIH.get(), &UIH::userEvent, this, &VelPick_Analysis_Base::handleMouseClick);
    connect(m_keyUIH.get(), &UIH::userEvent, this, qOverload<UIH*>(&VelPick_Analysis_Base::handleKeyClick));
    if (m_plot) {
        Painter_Widget* painter = m_plot->colWidget(m_column)->m_painter;
        painter->addUIH(m_moveUIH);
        painter->addUIH(m_clickUIH);
        painter->addUIH(m_keyUIH);
    }
}

VelPick_Analysis_Base::~VelPick_Analysis_Base()
{
    // A panel replaced in its column takes its handlers with it.
    if (!m_plot)
        return;
    auto& handlers = m_plot->colWidget(m_column)->m_painter->m_UIHs;
    // Matching is by pointer, so handlers other panels put on the same painter stay. A plot
    // destroyed first leaves the QPointer null, and the destructor has already returned.
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [this](const std::shared_ptr<UIH>& h) {
                                      return h == m_moveUIH || h == m_clickUIH || h == m_keyUIH;
                                  }),
                   handlers.end());
}

void VelPick_Analysis_Base::setHorzAxis(const std::string& name)
{
    m_horzAxis = name;
    m_options = m_columnStore->tree_get(name);
}

void VelPick_Analysis_Base::setPickLocation(std::shared_ptr<PickLocation> location)
{
    m_location = std::move(location);
}

void VelPick_Analysis_Base::setBinnedGather(std::shared_ptr<Gather> gather)
{
    m_binnedGather = std::move(gather);
}

void VelPick_Analysis_Base::setAnalysisMethod(const std::string& method)
{
    m_analysisMethod = method;
}

void VelPick_Analysis_Base::setStretchPercent(float percent)
{
    // A request for 3 is stored as 5, one for 500 as 200. The rerun happens even if the value did
    // not change.
    m_stretchPercent = std::clamp(percent, 5.0f, 200.0f);
    performAnalysis();
}

bool VelPick_Analysis_Base::locationDataOK()
{
    // Four traces are the fewest that pass. This gates the mouse and keys, not performAnalysis,
    // which makes its own checks.
    return m_location && m_binnedGather && m_binnedGather->traceCount() > 3;
}

void VelPick_Analysis_Base::overlay_add(const std::string& name, QColor colour,
                                        std::shared_ptr<Array_Float_1D> times,
                                        std::shared_ptr<Array_Float_1D> velocities, bool performAnalysis)
{
    std::shared_ptr<PR_LineCollection> curve;
    if (times && velocities) {
        curve = std::make_shared<PR_LineCollection>();
        curve->add(velocities, times);
        curve->m_pen = QPen(QBrush(colour, Qt::SolidPattern), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    }
    // Null arrays overwrite an earlier curve with a null entry, so whoever draws m_overlays must
    // test each pointer.
    m_overlays[name] = curve;
    if (performAnalysis)
        this->performAnalysis();
}

void VelPick_Analysis_Base::clearColumn()
{
    if (!m_plot)
        return;
    Painter_Widget* painter = m_plot->colWidget(m_column)->m_painter;
    painter->clearRenderables_Base();
    painter->clearRenderables_Overlay();
    painter->m_ImageWrapper->m_Dirty = true;
    painter->update();
}

// ---- interaction --------------------------------------------------------------------------------

void VelPick_Analysis_Base::handleMouseMove(UIH*)
{
    if (!locationDataOK())
        return;
    // The panel reacts first, so receivers of the signal find its state already updated for this
    // position.
    handleMouseMove(m_moveUIH->m_WorldX, m_moveUIH->m_WorldY);
    emit analysisSignal(m_column, m_horzAxis, VelocityAnalysisSignals::MouseMoved);
}

void VelPick_Analysis_Base::handleMouseClick(UIH*)
{
    if (!locationDataOK())
        return;
    // The click handler reports no right-button presses, so only its left and middle flags can
    // be set here; handleRightClick is reached through the panel's own callers.
    const double x = m_clickUIH->m_WorldX, y = m_clickUIH->m_WorldY;
    if (m_clickUIH->m_Left)
        handleLeftClick(x, y);
    if (m_clickUIH->m_Middle)
        handleMiddleClick(x, y);
}

void VelPick_Analysis_Base::handleKeyClick(UIH*)
{
    if (!locationDataOK())
        return;
    // The virtual method receives only the position, so the key must be stored before the call for
    // the panel to look it up.
    m_lastKey = m_keyUIH->m_Key;
    handleKeyClick(m_keyUIH->m_WorldX, m_keyUIH->m_WorldY);
}

void VelPick_Analysis_Base::handleOptionButton()
{
    openOptionsDialog();
    // Sent after a cancelled dialog as well, because openOptionsDialog reports no result.
    emit analysisSignal(m_column, m_horzAxis, VelocityAnalysisSignals::OptionsModified);
}

} // namespace Velmora
