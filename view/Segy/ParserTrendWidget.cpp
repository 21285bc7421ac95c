/*
 * Turns map clicks into gathers and gathers into flattened plots. A map click picks the trend
 * location and fills two unshifted gathers, one sorted by offset and one by azimuth. applyMoveout
 * clones both, shifts the clones by the current location and redraws, so new points and changed
 * terms start again from unshifted data. The reload methods clear their plots and rebuild the
 * layers and click handlers. The trend is a shared object changed in place, and its m_current
 * links the map to the plots.
 */
#include "Segy/ParserTrendWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_MoveoutTrendLocations.h"
#include "Graphics/PR_MoveoutTrendSelectedLocation.h"
#include "Graphics/PR_Table.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Segy/SegyWidget_GeometryParser.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// Used for both degrees to radians and back, so an angle survives the round trip between slider
// and location.
constexpr double kPi = 3.14159;

Painter_CompositeWidget* plot()
{
    // Created without a parent; the splitter it is added to in the constructor takes ownership.
    auto* p = new Painter_CompositeWidget(nullptr, true, false, 1);
    p->setColorVisible(false);
    p->placeWidgets();
    return p;
}

} // namespace

ParserTrendWidget::ParserTrendWidget(std::shared_ptr<MoveoutTrendData> trend, std::shared_ptr<Segy> segy,
                                     std::shared_ptr<SegyDictionary> map, std::shared_ptr<ShotParser> shots,
                                     std::shared_ptr<Table> shotTable)
    : QSplitter(Qt::Horizontal), m_trend(std::move(trend)), m_segy(std::move(segy)), m_dictionary(std::move(map)),
      m_shotParser(std::move(shots)), m_shotTable(std::move(shotTable))
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* right = new QSplitter(Qt::Vertical);
    right->setMinimumWidth(500);
    addWidget(left);
    addWidget(right);

    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* spacing = panel->addGridLayoutWidget(0, 3, 3);
    // The slots in these helper calls are strings that Qt looks up at run time, so renaming a slot
    // without its string still compiles but breaks the connection.
    m_spacingEdit = spacing->addLabelLineEdit("Minimum location spacing", "2000", 0, this, SLOT(eventEater()));
    m_separationEdit = spacing->addLabelLineEdit("Minimum offset pick separation", "1000", 1, this, SLOT(eventEater()));
    auto* addBox = panel->addGridLayoutGroupBox("Add times using offset/velocity", 0, 3, 3);
    // Offset and velocity have no slot: they are read when Add is pressed.
    m_offsetEdit = addBox->addLabelLineEdit("Offset", "4000", 0, nullptr, nullptr);
    m_velocityEdit = addBox->addLabelLineEdit("Velocity", "200", 1, nullptr, nullptr);
    addBox->addPushButton("Add", 2, 1, this, SLOT(handleAddSet()));
    panel->addSpacing(40);
    auto* azimuthBox = panel->addGroupBox(0, "Azimuthal moveout terms", new QVBoxLayout, 3, 3);
    m_applyBox = azimuthBox->addCheckBox("Apply azimuthal terms", 0, this, SLOT(applyMoveout()));
    // The slider works in degrees, while the location stores radians; applyMoveout converts.
    m_azimuth = new SliderParameter_Double("Azimuth", 0, 0, 360);
    m_magnitude = new SliderParameter_Double("Magnitude (milliseconds)", 0, 0, 300);
    for (auto* slider : {m_azimuth, m_magnitude}) {
        connect(slider, &SliderParameter_Double::valueChanged, this, &ParserTrendWidget::handleSlider);
        azimuthBox->addWidget(slider, 0);
    }
    auto* limits = panel->addGridLayoutGroupBox("Offset limits for azimuth display", 0, 3, 3);
    // A changed limit needs only a redraw, because reloadTrendPlot does the offset filtering on
    // data that is already flattened.
    m_minOffsetEdit = limits->addLabelLineEdit("Minimum offset", "0", 0, this, SLOT(reloadTrendPlot()));
    m_maxOffsetEdit = limits->addLabelLineEdit("Maximum offset", "20000", 1, this, SLOT(reloadTrendPlot()));
    panel->addStretch(10);
    panel->addPushButton("Clear moveout trend", 0, this, SLOT(handleClearTrend()));
    Tools_Qt::fontResize(panel, -1, true);

    m_map = plot();
    m_offsetPlot = plot();
    m_azimuthPlot = plot();
    left->addWidget(panel);
    left->addWidget(m_map);
    right->addWidget(m_offsetPlot);
    right->addWidget(m_azimuthPlot);

    // The handlers are connected once and kept as members. Each reload takes them off its plot
    // with clearUIH and adds them again if the plot is to accept clicks.
    m_mapClick = MouseClickUIH::instance();
    m_trendClick = MouseClickUIH::instance();
    connect(m_mapClick.get(), &UIH::userEvent, this, &ParserTrendWidget::handleMapClick);
    connect(m_trendClick.get(), &UIH::userEvent, this, &ParserTrendWidget::handleTrendClick);
    // Needs m_map and m_mapClick, so it comes after both are set up.
    reloadBasemap();
    setMinimumSize(1200, 900);
}

ParserTrendWidget::~ParserTrendWidget() = default;

std::shared_ptr<Gather> ParserTrendWidget::loadGather(size_t shotIndex)
{
    std::cout << "ParserTrendWidget::loadGather " << shotIndex << std::endl;
    return SegyWidget_GeometryParser::shotGather(*m_segy, m_dictionary, m_shotParser.get(), shotIndex);
}

// Does nothing on purpose: the spacing and separation fields are read at the next click, so
// editing them calls for no redraw.
void ParserTrendWidget::eventEater() {}

// Ignores which slider moved, since applyMoveout reads both.
void ParserTrendWidget::handleSlider(QWidget*)
{
    applyMoveout();
}

void ParserTrendWidget::applyFilter()
{
    std::cout << "ParserTrendWidget::applyFilter()" << std::endl;
    applyMoveout();
}

void ParserTrendWidget::applyMoveout()
{
    ElapsedTimer::singleton().milli("ParserTrendWidget::applyMoveout() start", true);
    // Shifts a clone and leaves the source alone; shifting the source itself would add up the
    // shifts with every slider move. With no source it returns a new gather, and with no current
    // location an unshifted clone.
    auto flatten = [this](const std::shared_ptr<Gather>& source) {
        auto flat = source ? source->clone() : Gather::instance();
        if (auto location = m_trend->m_current) {
            location->m_useAzimuth = m_applyBox->isChecked();
            // Degrees to radians: 90 becomes 90 * 3.14159 / 180 = 1.570795.
            location->m_azimuth = m_azimuth->value() * kPi / 180.0;
            location->m_azimuthMagnitude = m_magnitude->value();
            location->applyShifts(flat);
        }
        return flat;
    };
    m_flatAzimuth = flatten(m_azimuthGather);
    m_flatOffset = flatten(m_offsetGather);
    reloadTrendPlot();
    reloadBasemap();
}

void ParserTrendWidget::reloadTrendPlot()
{
    ElapsedTimer timer;
    for (auto* p : {m_offsetPlot, m_azimuthPlot}) {
        p->m_painter->clearRenderables_Base();
        p->m_painter->clearRenderables_Overlay();
        p->clearUIH();
    }
    // With four traces or fewer the plots stay cleared and get no click handler, so an empty
    // display cannot add points. Testing m_flatOffset also covers m_flatAzimuth, because
    // applyMoveout sets the two together.
    if (!m_flatOffset || m_flatOffset->traceCount() <= 4) {
        m_offsetPlot->unzoom();
        m_azimuthPlot->unzoom();
        return;
    }
    // Takes the wiggles pointer by reference, so the object made on the first call is stored in
    // the member and reused by later reloads.
    auto show = [this](Painter_CompositeWidget* p, std::shared_ptr<PR_Wiggles>& wiggles,
                       const std::shared_ptr<Gather>& gather, const char* axis, bool curve) {
        if (!wiggles)
            wiggles = PR_Wiggles::instance();
        wiggles->setEnsemble(gather);
        wiggles->m_axisMode = 1;
        wiggles->m_axisTable = Utf8::toQt(WG::Trace);
        wiggles->m_axisColumn = axis;
        wiggles->m_minTraceSpacing = 4;
        wiggles->m_individualScaling = true;
        wiggles->m_colorWiggleTransition = 10000;
        p->addRenderable_Base(wiggles, 0);
        if (curve)
            p->addRenderable_Overlay(std::make_shared<PR_MoveoutTrendSelectedLocation>(m_trend, false, false, true), 1000);
        p->addRenderable_Overlay(std::make_shared<PR_AxisLines>(true, true), 1000);
        // A blue line at time 0, which is where the trend curve lies once the gather is flattened.
        p->addRenderable_Overlay(std::make_shared<PR_LineSegment>(-1000, 0, 30000, 0, QColor(0, 0, 255), 3.0f), 1000);
        p->m_hAxis->m_title = axis;
        p->m_vAxis->m_title = "Time";
        p->setScaleMethod(2);
        p->unzoom();
    };
    show(m_offsetPlot, m_offsetWiggles, m_flatOffset, "Offset", true);
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffsetEdit, 20000, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffsetEdit, 20000, 0, 200000);
    // Filters a clone so that m_flatAzimuth keeps its traces; widening the limits later can then
    // bring them back without flattening again.
    m_flatAzimuthLimited = m_flatAzimuth->clone();
    m_flatAzimuthLimited->filter(WG::Trace, WG::Offset, minimum, maximum);
    show(m_azimuthPlot, m_azimuthWiggles, m_flatAzimuthLimited, "Azimuth", false);
    // Only the offset plot takes clicks, since only there is the horizontal position an offset
    // that a curve point can use.
    m_offsetPlot->addUIH(m_trendClick);
    timer.milli("ParserTrendWidget::reloadTrendPlot()");
}

void ParserTrendWidget::reloadBasemap()
{
    m_map->m_painter->clearRenderables_Base();
    m_map->clearUIH();
    // Built once and reused; the shot and spider layers below are made anew on each reload.
    if (!m_locations)
        m_locations = std::make_shared<PR_MoveoutTrendLocations>(m_trend);
    m_map->addRenderable_Base(m_locations, 0);
    if (m_shotTable) {
        auto shots = std::make_shared<PR_Table>(m_shotTable);
        shots->m_xColumn = "Easting";
        shots->m_yColumn = "Northing";
        shots->m_colorColumn = "Elevation";
        shots->m_colorByColumn = false;
        shots->m_color = QColor(155, 155, 155);
        m_map->addRenderable_Base(shots, 0);
    }
    // Present only after a map click has loaded a shot. It uses the unshifted gather, as positions
    // do not depend on moveout.
    if (m_offsetGather) {
        auto spider = std::make_shared<PR_GatherSpider>();
        spider->m_ensemble = m_offsetGather;
        spider->m_showCdps = spider->m_showShots = spider->m_showStations = false;
        spider->m_showVectors = true;
        m_map->addRenderable_Base(spider, 0);
    }
    m_map->setScaleMethod(0);
    m_map->unzoom();
    m_map->addUIH(m_mapClick);
}

void ParserTrendWidget::handleMapClick(UIH*)
{
    const double radius = Tools_Qt::getDoubleLimits(m_spacingEdit, 2000, 100, 100000);
    auto location = m_trend->add(m_mapClick->m_WorldX, m_mapClick->m_WorldY, radius);
    if (!location || !m_shotTable)
        return;
    // Searches from the location, not from the click, so clicks that choose the same location lead
    // to the same shot. The call sets m_selectedRow, which is read below.
    m_shotTable->selectNearest(location->m_x, location->m_y);
    m_applyBox->setChecked(location->m_useAzimuth);
    m_azimuth->setValue(180.0 * location->m_azimuth / kPi);
    m_magnitude->setValue(location->m_azimuthMagnitude);
    const int64_t row = m_shotTable->m_selectedRow;
    m_offsetGather = loadGather(row < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(row));
    // A second copy is needed because the two displays sort the same traces differently.
    m_azimuthGather = m_offsetGather->clone();
    bool reported = false;
    for (const auto& gather : {m_offsetGather, m_azimuthGather}) {
        // Must run before the sorts below, which order the traces by the offset and azimuth
        // computed here.
        Tools_Gather::computeOffsetAndAzimuth(gather, false);
        // A gather without coordinates has no offsets: one line, not a counted report per click.
        if (!gather->m_dictionary->exists(WG::Trace, WG::Offset) && !reported) {
            std::cout << "ParserTrendWidget::handleMapClick no offsets in the gather" << std::endl;
            reported = true;
        }
    }
    m_offsetGather->sort_double(WG::Trace, WG::Offset, true);
    m_azimuthGather->sort_double(WG::Trace, WG::Azimuth, true);
    applyFilter();
    reloadBasemap();
}

// Both callers check that there is a current location before calling; it is not tested here.
void ParserTrendWidget::addPoint(double offset, double time)
{
    auto location = m_trend->m_current;
    const double separation = Tools_Qt::getDoubleLimits(m_separationEdit, 500, 10, 20000);
    // Removing first lets a new pick replace its neighbours; in the reverse order the new point
    // would be removed too. With a separation of 1000 and points at 3000 and 5000, a pick at 3400
    // replaces the first and keeps the second.
    location->remove(offset, separation);
    location->add(offset, time);
    applyMoveout();
}

void ParserTrendWidget::handleTrendClick(UIH*)
{
    auto location = m_trend->m_current;
    if (!m_flatOffset || !location)
        return;
    const double x = m_trendClick->m_WorldX;
    double t = m_trendClick->m_WorldY;
    // The display is flattened: a click measures time from the curve.
    if (!location->m_offsets.empty())
        t += location->getTime(x, 0.0);
    addPoint(x, t);
}

void ParserTrendWidget::handleAddSet()
{
    if (!m_flatOffset || !m_trend->m_current)
        return;
    const double x = Tools_Qt::getDoubleLimits(m_offsetEdit, 4000, 100, 30000);
    const double v = Tools_Qt::getDoubleLimits(m_velocityEdit, 6500, 100, 20000);
    // Distance over velocity gives seconds, and the factor 1000 makes milliseconds: 4000 / 8000
    // becomes 500 ms. This is a full time, not one measured from the curve, so nothing is added
    // back.
    addPoint(x, 1000.0 * x / v);
}

void ParserTrendWidget::handleClearTrend()
{
    // Empties the shared object instead of replacing it, so other holders of the pointer see the
    // cleared trend as well.
    m_trend->clear();
    reloadBasemap();
    reloadTrendPlot();
}

} // namespace Velmora
