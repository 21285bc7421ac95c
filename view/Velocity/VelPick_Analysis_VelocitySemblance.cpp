/*
 * Scans a range of constant velocities, turning each into one row of a semblance image, and lets
 * the user pick velocities on that image. Scan settings live as text in m_options, where both
 * performAnalysis and the options dialog read and write them. A pick made by mouse or key goes
 * through addPick or deletePick into the location's velocity list and then to picksChanged, which
 * repaints, saves and signals without scanning again.
 */
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"

#include "Gather/Gather.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_PickLocation.h"
#include "Graphics/PR_Semblance.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Graphics/SemblanceHotKeyWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Shared/WidgetDialog.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/PickCollection.h"
#include "Velocity/Semblance.h"
#include "Velocity/VelocityManager.h"

#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Velmora {

namespace {

// The scan's defaults and limits; the dialog reads typed text with the same ones.
constexpr double MinVelDefault = 4000, MaxVelDefault = 11000, VelLow = 100, VelHigh = 20000;
// The lower limit of 10 also keeps the divisor n - 1 of the velocity step at 9 or more.
constexpr int NumVelDefault = 100, NumVelLow = 10, NumVelHigh = 1000;
constexpr int WindowDefault = 11, WindowLow = 5, WindowHigh = 101;

// A missing key first receives the scan's default as a "%f" text.
double readDouble(DataStore& store, const std::string& key, double def, double low, double high)
{
    // Writing the default back means the options dialog later shows the value the scan really
    // used. For 4000 the stored text is "4000.000000".
    if (!store.value_exists(key))
        store.value_put(key, std::to_string(def));
    return store.value_getDouble_Range(key, def, low, high);
}

int readInt(DataStore& store, const std::string& key, int def, int low, int high)
{
    if (!store.value_exists(key))
        store.value_put(key, std::to_string(def));
    return store.value_getInt32_Range(key, def, low, high);
}

} // namespace

VelPick_Analysis_VelocitySemblance::VelPick_Analysis_VelocitySemblance(
    Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis, QToolButton* optionsButton,
    QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore, float timeZero, float sampleInterval,
    int sampleCount)
    : VelPick_Analysis_Base(plot, column, std::move(analysis), optionsButton, mouseCheckBox, std::move(columnStore),
                            timeZero, sampleInterval, sampleCount)
{
    setHorzAxis(WG::Velocity);
}

std::shared_ptr<VelPick_Analysis_VelocitySemblance> VelPick_Analysis_VelocitySemblance::instance(
    Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis, QToolButton* optionsButton,
    QCheckBox* mouseCheckBox, std::shared_ptr<DataStore> columnStore, float timeZero, float sampleInterval,
    int sampleCount)
{
    return std::make_shared<VelPick_Analysis_VelocitySemblance>(plot, column, std::move(analysis), optionsButton,
                                                                mouseCheckBox, std::move(columnStore), timeZero,
                                                                sampleInterval, sampleCount);
}

// ---- the scan -----------------------------------------------------------------------------------

void VelPick_Analysis_VelocitySemblance::performAnalysis()
{
    clearColumn();
    // Dropped before the checks, so after a run without data m_image is null. m_vmin, m_dv and
    // m_window keep the values of an earlier scan, so test m_image before using them.
    m_image.reset();
    if (!m_binnedGather || !m_location || !m_plot)
        return;
    DataStore& o = *m_options;
    const double vmin = readDouble(o, "MinVel", MinVelDefault, VelLow, VelHigh);
    const double vmax = readDouble(o, "MaxVel", MaxVelDefault, VelLow, VelHigh);
    const int n = readInt(o, "NumVel", NumVelDefault, NumVelLow, NumVelHigh);
    m_window = readInt(o, "Window", WindowDefault, WindowLow, WindowHigh);
    // Dividing by n - 1 puts both limits into the scan. With the defaults the step is 7000 / 99,
    // about 70.7, so row 0 is 4000 and row 99 is 11000.
    double dv = (vmax - vmin) / (n - 1);
    if (dv == 0) {
        // Equal limits would give an empty velocity axis; a step of 1 keeps the panel drawable.
        dv = 1;
        if (!m_zeroStepReported)
            std::cout << "VelPick_Analysis_VelocitySemblance: minimum and maximum velocity are equal; "
                         "scanning with a step of 1"
                      << std::endl;
        // Not reset afterwards, so the message appears once per panel, however often it is rerun.
        // With both limits at 5000 and 100 velocities the scan then covers 5000 to 5099.
        m_zeroStepReported = true;
    }
    m_vmin = vmin;
    m_dv = dv;
    std::cout << "VelPick_Analysis_VelocitySemblance::performAnalysis " << n << " velocities from " << vmin
              << " step " << dv << std::endl;

    m_image = Array_Float_2D::instance(n, m_sampleCount);
    for (int k = 0; k < n; ++k) {
        const float v = float(vmin + k * dv);
        // One moveout object serves the whole scan and takes a new velocity on every pass, so its
        // semblance must be computed and copied before the next pass.
        m_moveout->gather_ConstantVelocity(m_binnedGather, m_stretchPercent, v);
        auto values = m_semblance->compute(m_moveout, m_window);
        float* row = m_image->m_data[k];
        // The shorter of the two lengths bounds the copy, so a longer result cannot run past the
        // row. A null result copies nothing, and the row stays as the new array held it.
        const int count = values ? std::min<int>(m_sampleCount, int(values->length())) : 0;
        for (int i = 0; i < count; ++i)
            row[i] = values->get(uint64_t(i));
    }
    // The rows were filled directly through m_data, so the flag is set once the last of them is
    // written.
    m_image->m_rangeStale = true;

    m_plot->addRenderable_Base(m_column, std::make_shared<PR_Semblance>(m_image, m_timeZero, m_sampleInterval,
                                                                         float(vmin), float(dv)),
                               0);
    auto picks = std::make_shared<PR_PickLocation>();
    // The renderable is given the location and a list name rather than a list of picks, which is
    // why picksChanged can show an edit by updating the column alone.
    picks->m_location = m_location;
    picks->m_listName = WG::Velocity;
    m_plot->addRenderable_Base(m_column, picks, 1000);
    m_plot->addRenderable_Overlay(m_column, picks, 1000);
    // Name order: "ANS" before "VNS".
    for (const auto& [name, curve] : m_overlays)
        if (curve)
            m_plot->addRenderable_Overlay(m_column, curve, 1000);
    m_plot->updateColumn(m_column);
    m_plot->setHorzTitle(m_column, WG::Velocity);
}

// ---- picking ------------------------------------------------------------------------------------

void VelPick_Analysis_VelocitySemblance::handleLeftClick(double x, double y)
{
    if (m_location)
        addPick(x, y);
}

// Only the time counts for a deletion; the velocity under the cursor is ignored.
void VelPick_Analysis_VelocitySemblance::handleRightClick(double, double y)
{
    if (m_location)
        deletePick(y);
}

void VelPick_Analysis_VelocitySemblance::handleKeyClick(double x, double y)
{
    if (!m_location || !m_hotKeys)
        return;
    // m_lastKey was stored by the base slot just before this call. A key bound to any other action
    // does nothing here.
    const std::string action = m_hotKeys->getKeyAction(m_lastKey);
    if (action == SemblanceMouseStrings::DeletePick)
        deletePick(y);
    else if (action == SemblanceMouseStrings::AddPick)
        addPick(x, y);
}

void VelPick_Analysis_VelocitySemblance::addPick(double velocity, double time)
{
    if (!m_location)
        return;
    // The panel's order is velocity then time, following x and y, while pick_add takes time first.
    // Both are plain numbers, so swapping them would still compile.
    m_location->list_get(WG::Velocity)->pick_add(time, velocity, 50);
    picksChanged();
}

void VelPick_Analysis_VelocitySemblance::deletePick(double time)
{
    if (!m_location)
        return;
    m_location->list_get(WG::Velocity)->pick_delete(time, 50);
    picksChanged();
}

void VelPick_Analysis_VelocitySemblance::picksChanged()
{
    // The semblance does not depend on the picks, so the costly scan is not repeated.
    if (m_plot)
        m_plot->updateColumn(m_column);
    if (m_analysis)
        m_analysis->saveAll();
    // Sent last, so the analysis has been saved by the time receivers run. The gather panel's
    // moveout does depend on these picks and changes only when its own performAnalysis runs.
    emit analysisSignal(m_column, WG::Velocity, VelocityAnalysisSignals::PicksModified);
}

// ---- options ------------------------------------------------------------------------------------

void VelPick_Analysis_VelocitySemblance::openOptionsDialog()
{
    auto* form = new GridLayoutWidget(3, 3);
    DataStore& o = *m_options;
    auto edit = [&](const char* label, const std::string& key, const char* def, int row) {
        return form->addLabelLineEdit(label, Utf8::toQt(o.value_get(key, def)), row, nullptr, nullptr);
    };
    QLineEdit* minEdit = edit("Minimim velocity", "MinVel", "3000", 0);
    QLineEdit* maxEdit = edit("Maximum velocity", "MaxVel", "16000", 1);
    QLineEdit* numEdit = edit("Velocity count", "NumVel", "100", 2);
    QLineEdit* winEdit = edit("Window (samples)", "Window", "11", 3);
    auto dialog = WidgetDialog::runModal("Velocity semblance options", form);
    if (!dialog)
        return;
    // Text that is not a number is stored as the value the scan would use for it.
    Tools_Qt::getDoubleLimits(minEdit, MinVelDefault, VelLow, VelHigh);
    // The returned numbers are dropped; what matters is the text left in the edits. These calls
    // must therefore come before the texts are stored below.
    Tools_Qt::getDoubleLimits(maxEdit, MaxVelDefault, VelLow, VelHigh);
    Tools_Qt::getIntLimits(numEdit, NumVelDefault, NumVelLow, NumVelHigh);
    Tools_Qt::getIntLimits(winEdit, WindowDefault, WindowLow, WindowHigh);
    o.value_put("MinVel", Utf8::toStd(minEdit->text()));
    o.value_put("MaxVel", Utf8::toStd(maxEdit->text()));
    o.value_put("NumVel", Utf8::toStd(numEdit->text()));
    o.value_put("Window", Utf8::toStd(winEdit->text()));
    // Reached only when the dialog was accepted. The new image is ready before the base's
    // handleOptionButton sends its signal.
    performAnalysis();
}

} // namespace Velmora
