/*
 * Draws three stacked sections of one VNS model along a profile line, each with its own attribute
 * and display options. A line arriving from another window or from the mouse is stored and ends in
 * reload(), which fills a single profile object from the model, fires the shots through it and
 * hands that same object to a renderer per panel. The panels therefore differ only in what they
 * draw of it. A model announced by another window replaces the held one and goes through the same
 * redraw.
 */
#include "VNS/VNSProfileWidget.h"

#include "DelayTime/CallTrace.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/PR_VNS_Profile_Base.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/VerticalAxisPVI.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNS_Profile_Base.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace Velmora {

namespace {
// -999999 stands for the surface in the profile's shot and receiver calls.
constexpr float kSurface = -999999.0f;
} // namespace

// For a caller that already holds the model: it is taken as it is, without working out velocity
// increases. A null model still builds, as the one-line message of createWidget().
VNSProfileWidget::VNSProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model,
                                   const std::string& modelName)
    : TomoProfileWidget(std::move(merge), modelName), m_model(std::move(model))
{
    createWidget();
}

VNSProfileWidget::VNSProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : TomoProfileWidget(std::move(merge), modelName)
{
    // A model a map window read and whose files have not changed has its increases worked out
    // already (and other windows draw from it); one opened here has not.
    if (m_merge)
        m_model = m_merge->vns_current(modelName);
    // Without a merge this branch is skipped and createWidget() shows its message instead.
    if (m_merge && !m_model) {
        // Another run's hold of the model is not waited for: the window says so and is built
        // once a later opening goes through.
        m_openNotice = new ModelOpenNotice([this] { openModel(); });
        // The notice must exist before openModel(), which asks it for the model at once; its
        // callback runs openModel() again for a later attempt.
        addWidget(m_openNotice, 0);
        openModel();
        // openModel() has built the window or leaves that to a later attempt, so going on to the
        // createWidget() below would build it twice or too early.
        return;
    }
    createWidget();
}

// One attempt at opening, with three outcomes. A model gets its velocity increases and then the
// full window; no model while the notice still waits builds nothing; no model and no waiting
// builds the message line. It relies on m_merge being set, which the constructor tests.
void VNSProfileWidget::openModel()
{
    m_model = m_openNotice->vns(*m_merge, m_modelName);
    if (m_model)
        Tools_VNS::velocity_increase(m_model.get());
    if (!m_openNotice->waiting())
        createWidget();
}

VNSProfileWidget::~VNSProfileWidget() = default;

bool VNSProfileWidget::hasModel() const { return m_model != nullptr; }

// Needs a model, which both createWidget() and reloadCombo() test first. "Time" is appended to a
// local list, so the entry is added once per call: four names from the model give five choices,
// with "Time" last.
std::vector<std::string> VNSProfileWidget::attributes()
{
    std::vector<std::string> list = m_model->threeD_List();
    list.push_back("Time");
    return list;
}

void VNSProfileWidget::createWidget()
{
    // Returning here also skips the connections below, and m_profile stays null, which reload()
    // tests.
    if (!m_merge || !m_model) {
        // Nothing to show without the model; the slots stay idle.
        addColorLabel("", 0, Qt::AlignHCenter)
            ->setText(Utf8::toQt("VNS model " + m_modelName + " could not be opened").toHtmlEscaped());
        return;
    }
    m_profile = m_model->profile_VNS_Create(2);
    createMouseMove();

    BoxLayoutWidget* top = addHorizontalBoxLayoutWidget(0, 3, 3);
    top->addPushButton("Refresh data", 0, this, SLOT(reload()));
    top->addSpacing(40);
    addDelayTimeSelection(top);
    m_newCode = top->addCheckBox("Use new VNS/Eikonal code  ", 0, this, SLOT(reload()));
    m_newCode->setVisible(false);
    m_gridLines = top->addCheckBox("Grid lines", 0, this, SLOT(reload()));
    top->addStretch(10);
    addScreenCapture(top, "VNS_PROFILE_");

    std::vector<std::string> names = attributes();
    auto* splitter = new QSplitter(Qt::Vertical);
    // reload() uses one index for the plots and for each option list, so every pass must add
    // exactly one entry to each: the boxes of the second panel sit at index 1 throughout.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        BoxLayoutWidget* row = addAttributeRow(panel, names);
        m_showNodes.push_back(row->addCheckBox("Show nodes", 0, this, SLOT(reload())));
        m_showRayPaths.push_back(row->addCheckBox("Show ray paths", 0, this, SLOT(reload())));
        m_showRayPaths.back()->setEnabled(false);
        m_logScale.push_back(row->addCheckBox("Log scale", 0, this, SLOT(reload())));
        m_showLocations.push_back(row->addCheckBox("Show locations", 0, this, SLOT(reload())));
        m_fixedScaling.push_back(row->addCheckBox("Fixed axis scaling", 0, this, SLOT(reload())));
        row->addStretch(10);
        Painter_CompositeWidget* plot = addSectionPlot(splitter, panel);
        // The panels are short: labels that touch or are cut at the ends misread.
        plot->m_vAxisRenderer->m_keepLabelsApart = true;
        plot->m_colorWidget->m_keepLabelsApart = true;
        Errors::printLine("VNSProfileWidget::createWidget() sub widgets " + std::to_string(i));
    }
    addWidget(splitter, 10);

    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_profile, this, &VNSProfileWidget::ipc_mouseMove_profile);
    connect(m_merge.get(), &Program_Merge::ipc_line, this, &VNSProfileWidget::ipc_line);
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &VNSProfileWidget::handleModelRead);
    // Comes last because reload() reads the option boxes and panel lists filled above.
    reload();
    Errors::printLine("VNSProfileWidget::createWidget() after reload ");
}

void VNSProfileWidget::reloadCombo()
{
    traceCall(m_calls, "VNSProfileWidget::reloadCombo()");
    if (!m_model)
        return;
    std::vector<std::string> names = attributes();
    for (const std::string& name : names)
        Errors::printLine("VNSProfileWidget::reloadCombo() " + name);
    for (ComboStringList* combo : m_attributes)
        combo->insertList(names);
}

void VNSProfileWidget::reload()
{
    traceCall(m_calls, "VNSProfileWidget::reload()");
    if (!m_model || !m_profile)
        return;
    // Cleared first so that a reload without a line cannot show the previous section: the panels
    // below add renderers only while this is true.
    m_profile->Valid = false;

    const std::vector<std::shared_ptr<PR_SimpleCurve>> curves = refractorCurves();
    // Counts the curves worked out, even when no valid section follows and none of them is drawn.
    m_refractorCurves = static_cast<int>(curves.size());

    clearSections();
    if (m_line) {
        ElapsedTimer::singleton().milli("VNSProfileWidget::reload", true);
        m_model->profile_VNS_Populate(m_profile, m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2, true, true);
        auto elevation = m_profile->data("Elevation");
        // The shot starts at the first elevation sample of the profile, or at 0 when the array is
        // missing or empty.
        const float source = elevation && elevation->length() > 0 ? elevation->get(uint64_t{0}) : 0.0f;
        if (m_newCode->isChecked()) {
            m_profile->fireShot_Kestrow(source);
        } else {
            m_profile->fireShot(source, false, false);
            m_profile->TimingOn = true;
            // The surface shot and receiver follow only if the profile is still valid after the
            // first shot.
            if (m_profile->Valid) {
                m_profile->fireShot(kSurface, false, false);
                m_profile->setReceiver_Z(kSurface);
            }
        }
    }
    for (size_t j = 0; j < m_plots.size(); ++j) {
        Painter_CompositeWidget* plot = m_plots[j];
        // Without a section the elevation title stays as it was.
        QString vertical = plot->m_vAxis->m_title;
        if (m_profile->Valid) {
            // Each panel gets a renderer of its own, but all of them share m_profile and m_model,
            // so changing the profile object affects all panels.
            auto pr = std::make_shared<PR_VNS_Profile_Base>();
            pr->m_profile = m_profile;
            pr->m_model = m_model;
            pr->m_attribute = Utf8::toStd(m_attributes[j]->currentText());
            pr->m_showNodes = m_showNodes[j]->isChecked();
            pr->m_showRayPaths = m_showRayPaths[j]->isChecked();
            // With the box ticked, "Count" is drawn on a log scale while "Time" in the same panel
            // stays linear; the box itself keeps its tick for a later attribute.
            pr->m_showLocations = m_showLocations[j]->isChecked();
            // Only counts and weights span decades.
            pr->m_logScale = m_logScale[j]->isChecked() && (pr->m_attribute == "Count" || pr->m_attribute == "Weight");
            plot->setScaleMethod(m_fixedScaling[j]->isChecked() ? 0 : 1);
            plot->addRenderable_Base(pr, 0);
            for (const auto& curve : curves)
                plot->addRenderable_Base(curve, 0);
            // Added at 1000, where the section and refractor curves use 0.
            if (m_gridLines->isChecked())
                plot->addRenderable_Base(PR_AxisLines::instance(true, false), 1000);
            vertical = "Elevation";
        }
        plot->setAxisTitles("Distance along profile", vertical);
        plot->unzoom();
        plot->m_painter->addUIH(m_mouseMove);
    }
}

// Ignores readings of another type or of another model's folder. Unlike the pick window, it does
// not skip an announcement of the object it already holds.
void VNSProfileWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    const auto model = read.as<TomoVNS>();
    if (!model || !m_model || Utf8::toStd(folder) != m_model->m_path)
        return;
    // The object this window holds may have taken another reading or a work: drawn again as well.
    m_model = model;
    // The section is made for the model's levels, which a reading may have changed.
    m_profile = m_model->profile_VNS_Create(2);
    // The combos are refilled before the redraw, because reload() takes each panel's attribute
    // from its combo's current text.
    reloadCombo();
    reload();
}

// Builds a new Line from the four coordinates, so a line object received earlier through
// iam_lineSegment() is left unchanged.
void VNSProfileWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    Errors::printLine("VNSProfileWidget::ipc_line " + m_modelName);
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

// Keeps the sender's Line object itself rather than a copy; the flag is not used.
void VNSProfileWidget::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    // A missing line changes nothing.
    if (!line || !m_model)
        return;
    traceCall(m_calls, "VNSProfileWidget::iam_lineSegment " + m_modelName);
    m_line = std::move(line);
    reload();
}

} // namespace Velmora
