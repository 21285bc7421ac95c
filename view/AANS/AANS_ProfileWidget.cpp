/*
 * Draws three vertical sections of the model along one line, with an attribute chosen for each. A
 * new line, another model object or a changed option leads to reload(), which fills m_profile
 * along m_line, fires a shot from its first column to its last and hands the result to the three
 * plots. The plots share m_profile, while printDetails() works on m_detailProfile, so the drawn
 * section stays untouched. Without a model the window is one error line, and the constructor
 * connects no signal.
 */
#include "AANS/AANS_ProfileWidget.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AANS_Profile.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace Velmora {

namespace {

// The surface elevation of a filled column.
float columnElevation(AANS_Column& column)
{
    // The "Elevation" entry among the column's values wins; the column's own field serves when
    // there is none.
    auto it = column.Values.find("Elevation");
    return static_cast<float>(it != column.Values.end() ? it->second : column.Elevation);
}

// Shot at the first column's surface, receiver at the last column's: the time field, then the ray.
void fireAlongSurface(AANS_Profile& profile)
{
    // ColumnList may be longer than the part in use, so the last column is found by NumColumnsUsed
    // and not by back(): with 50 used out of 80, the receiver stands at index 49. The checks keep
    // that index inside the list.
    if (!profile.Valid || profile.NumColumnsUsed < 1 ||
        profile.NumColumnsUsed > static_cast<int32_t>(profile.ColumnList.size()))
        return;
    const float shot = columnElevation(*profile.ColumnList.front());
    const float receiver = columnElevation(*profile.ColumnList[static_cast<size_t>(profile.NumColumnsUsed - 1)]);
    ElapsedTimer::singleton().milli("AANS_ProfileWidget shot", true);
    profile.setShot_fast(shot);
    ElapsedTimer::singleton().milli("AANS_ProfileWidget receiver", true);
    profile.setReceiver_Z(receiver);
}

} // namespace

// merge is passed on as a copy because the same call also reads it to look up the model. A null
// merge gives a null model, which ends in the error line of createWidget().
AANS_ProfileWidget::AANS_ProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : AANS_ProfileWidget(merge, merge ? merge->aans_get(modelName, false) : nullptr, modelName)
{
}

AANS_ProfileWidget::AANS_ProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model,
                                       const std::string& modelName)
    : TomoProfileWidget(std::move(merge), modelName), m_model(std::move(model))
{
    createWidget();
    // Without a model there are no plots to refresh, so the signals below stay unconnected.
    if (!m_model)
        return;
    connect(m_merge.get(), &Program_Merge::ipc_line, this, &AANS_ProfileWidget::ipc_line);
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_profile, this,
            &AANS_ProfileWidget::ipc_mouseMove_profile);
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &AANS_ProfileWidget::handleModelRead);
}

void AANS_ProfileWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    // The signal goes out for models of any folder, so the object must be of this model type and
    // its folder must be the one held here.
    const auto model = read.as<AANS_Model>();
    if (!model || !m_model || Utf8::toStd(folder) != m_model->m_path)
        return;
    // setModel() returns at once for the object already held, so a change made inside that object
    // needs the explicit refresh below.
    if (model != m_model) {
        setModel(model);
        return;
    }
    // The object held took a work: the sections show what it holds now.
    reloadCombo();
    // Comes after the combos are filled, because it reads the chosen attribute from them.
    reload();
}

AANS_ProfileWidget::~AANS_ProfileWidget() = default;

bool AANS_ProfileWidget::hasModel() const { return m_model != nullptr; }

std::vector<std::string> AANS_ProfileWidget::attributes()
{
    std::vector<std::string> list = m_model->threeD_List();
    // These two are worked out on the section by reload(), through the firing and
    // computeVelocityIncrease(), and so are added to the names of the model's 3-D arrays.
    list.push_back("Time");
    list.push_back("VelocityIncrease");
    return list;
}

void AANS_ProfileWidget::createWidget()
{
    if (!m_merge || !m_model) {
        // Nothing to show without the model; the slots stay idle.
        addColorLabel("", 0, Qt::AlignHCenter)
            ->setTextRed(Utf8::toQt("AANS model " + m_modelName + " could not be opened").toHtmlEscaped());
        return;
    }
    m_profile = m_model->profile_create(false);
    // A second profile for printDetails(), which refills it for each printed row; using m_profile
    // there would overwrite what the plots show.
    m_detailProfile = m_model->profile_create(false);
    // Must precede the first reload(), which adds m_mouseMove to the plots.
    createMouseMove();

    BoxLayoutWidget* top = addHorizontalBoxLayoutWidget(0, 3, 3);
    top->addPushButton("Refresh all data", 0, this, SLOT(reload()));
    top->addSpacing(40);
    addDelayTimeSelection(top);
    top->addStretch(10);
    addScreenCapture(top, "AANS_PROFILE_");
    // Has no slot: the box is read at the end of the next reload().
    m_printDetails = top->addCheckBox("Print details", 0, nullptr, nullptr);

    std::vector<std::string> names = attributes();
    auto* splitter = new QSplitter(Qt::Vertical);
    // Each pass adds one entry to every per-panel list. reload() indexes them all by plot number,
    // so a new option needs its entry here for all three panels.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        BoxLayoutWidget* row = addAttributeRow(panel, names);
        m_logScale.push_back(row->addCheckBox("Log scale", 0, this, SLOT(reload())));
        m_showLocations.push_back(row->addCheckBox("Show locations", 0, this, SLOT(reload())));
        m_drawAboveSurface.push_back(row->addCheckBox("Draw above surface", 0, this, SLOT(reload())));
        m_fixedScaling.push_back(row->addCheckBox("Fixed axis scaling", 0, this, SLOT(reload())));
        row->addStretch(10);
        addSectionPlot(splitter, panel);
    }
    m_attributes.back()->tryToSelect("Time");
    addWidget(splitter, 10);
    reload();
}

void AANS_ProfileWidget::setModel(std::shared_ptr<AANS_Model> model)
{
    // A window built without a model stays as it is, since its plots and combos were never made.
    if (!m_model || !model || model == m_model)
        return;
    m_model = std::move(model);
    // Both profiles came from the previous model object and are made again from the new one before
    // reload() fills them.
    m_profile = m_model->profile_create(false);
    m_detailProfile = m_model->profile_create(false);
    reloadCombo();
    reload();
}

void AANS_ProfileWidget::reloadCombo()
{
    if (!m_model)
        return;
    std::vector<std::string> names = attributes();
    for (ComboStringList* combo : m_attributes)
        combo->insertList(names);
}

// Rebuilds the three sections from m_line. The order matters: old sections are cleared, the
// profile is filled, derived values and times are computed on it, and then the plots get their
// renderables. With no line the plots keep empty axes and profileChanged() is still emitted.
void AANS_ProfileWidget::reload()
{
    if (!m_model || !m_profile)
        return;
    // Stays false when there is no line, which sends the plots below down the branch without a
    // section, even if an earlier line had filled this profile.
    m_profile->Valid = false;
    Errors::printLine("AANS_ProfileWidget::reload() ");
    clearSections();
    std::vector<std::shared_ptr<PR_SimpleCurve>> curves;
    if (!m_line) {
        Errors::printLine("AANS_ProfileWidget::reload() (m_line.get() == nullptr) ");
    } else {
        Errors::printLine("AANS_ProfileWidget::reload() (m_line.get() != nullptr) ");
        ElapsedTimer::singleton().milli("AANS_ProfileWidget::reload", true);
        m_model->profile_populate(m_profile, m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2, true, true);
        // A line that gives no usable section leaves the plots cleared and unzoomed, and
        // profileChanged() is not emitted.
        if (!m_profile->Valid) {
            for (Painter_CompositeWidget* plot : m_plots)
                plot->unzoom();
            Errors::printLine("AANS_ProfileWidget::reload() invalid profile");
            return;
        }
        curves = refractorCurves();
        for (int32_t c = 0; c < m_profile->NumColumnsUsed && c < static_cast<int32_t>(m_profile->ColumnList.size());
             ++c)
            m_profile->ColumnList[static_cast<size_t>(c)]->computeVelocityIncrease();
        // One firing serves all three plots, since they draw from the same profile.
        fireAlongSurface(*m_profile);
    }
    m_refractorCurves = static_cast<int>(curves.size());
    Errors::printLine("AANS_ProfileWidget::reload() m_profile->Valid " + std::to_string(m_profile->Valid ? 1 : 0));
    Errors::printLine("AANS_ProfileWidget::reload() m_profile->ColumnList.size() " +
                      std::to_string(m_profile->NumColumnsUsed));
    for (size_t j = 0; j < m_plots.size(); ++j) {
        Painter_CompositeWidget* plot = m_plots[j];
        if (m_profile->Valid) {
            auto pr = std::make_shared<PR_AANS_Profile>();
            // Shared, not copied: the next reload() refills this same object, which is why
            // clearSections() runs before that.
            pr->m_profile = m_profile;
            pr->m_attribute = Utf8::toStd(m_attributes[j]->currentText());
            pr->m_drawAboveSurface = m_drawAboveSurface[j]->isChecked();
            pr->m_showLocations = m_showLocations[j]->isChecked();
            // Only counts and weights span decades.
            pr->m_logScale = m_logScale[j]->isChecked() && (pr->m_attribute == "Count" || pr->m_attribute == "Weight");
            pr->m_flag = true;
            plot->setScaleMethod(m_fixedScaling[j]->isChecked() ? 0 : 1);
            plot->addRenderable_Base(pr, 0);
            for (const auto& curve : curves)
                plot->addRenderable_Base(curve, 0);
            plot->setAxisTitles("Distance along profile", "Elevation");
        } else {
            // Without a section the elevation title stays as it was.
            plot->setAxisTitles("Distance along profile", plot->m_vAxis->m_title);
        }
        // Done after the renderables are added, so the view can take in the new section.
        plot->unzoom();
        plot->m_painter->addUIH(m_mouseMove);
    }
    if (m_printDetails->isChecked())
        printDetails();
    emit profileChanged();
}

// Prints a table of travel times for growing offsets from the line's start. Each row fills a new
// section in the line's direction, fires it and reports the time and path depth. The offsets
// depend on the row number and not on the line's length, so rows may end short of the line's end
// or beyond it.
void AANS_ProfileWidget::printDetails()
{
    if (!m_model || !m_line || !m_profile || !m_profile->Valid)
        return;
    const double x1 = m_line->m_x1, y1 = m_line->m_y1;
    const double theta = std::atan2(m_line->m_y2 - y1, m_line->m_x2 - x1);
    double previous = 0;
    for (int row = 0; row < DetailRows; ++row) {
        const double c = DetailStart + DetailStep * row;
        AANS_Profile& p = *m_detailProfile;
        // The end point lies at distance c along the line's direction. For a line from (0, 0) to
        // (300, 400) the cosine is 0.6 and the sine 0.8, so c = 100 ends at (60, 80).
        m_model->profile_populate(m_detailProfile, x1, y1, x1 + c * std::cos(theta), y1 + c * std::sin(theta), true,
                                  true);
        float shot = 0, receiver = 0;
        if (p.Valid && p.NumColumnsUsed >= 1 && p.NumColumnsUsed <= static_cast<int32_t>(p.ColumnList.size())) {
            shot = columnElevation(*p.ColumnList.front());
            receiver = columnElevation(*p.ColumnList[static_cast<size_t>(p.NumColumnsUsed - 1)]);
            p.setShot_fast(shot);
            p.setReceiver_Z(receiver);
        }
        const double time = p.ReceiverTime;
        // Depth of the path's lowest point below the higher of the two ends: shot 500, receiver
        // 520 and minimum 300 give max(200, 220) = 220.
        const double depth = std::max(shot - p.PathMinimumZ, receiver - p.PathMinimumZ);
        std::ostringstream line;
        line << "  off1 " << c << "  tinc " << time - previous << "  minz " << p.PathMinimumZ << "  maxz "
             << p.PathMaximumZ << "  time " << time << "  depth " << depth << "  ci " << p.ColumnPosition << "  lci "
             << p.LowerColumnIndex << "  uci " << p.UpperColumnIndex;
        Errors::printLine(line.str());
        // Makes "tinc" the time gained since the row before; the first row is compared with 0 and
        // so shows its full time.
        previous = time;
    }
}

void AANS_ProfileWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    if (!m_model)
        return;
    Errors::printLine("AANS_ProfileWidget::ipc_line() ");
    // A new Line is made and the held one is not changed, because iam_lineSegment() may have
    // stored an object that its sender still shares.
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

void AANS_ProfileWidget::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    // A missing line changes nothing.
    if (!line || !m_model)
        return;
    // Keeps the sender's object itself, not a copy of its coordinates; the flag passed with it is
    // ignored.
    m_line = std::move(line);
    reload();
}

} // namespace Velmora
