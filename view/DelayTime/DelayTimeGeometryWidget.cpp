/*
 * Shows the position error of the current shot or station and moves it through the merge. A new
 * gather, model or pick version leads to recomputeError, which passes the present inputs to one
 * shared DelayTimeGeometryAnalysis and shows its result. That object also keeps the plane, ID and
 * coordinates that the move buttons use later, so a move acts on the last analysis and is refused
 * while it is not valid. The combo's text is the pick version that gets analysed, which is why it
 * is brought in line with the model before a recompute.
 */
#include "DelayTime/DelayTimeGeometryWidget.h"

#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/DelayTimePickVersion.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Graphics/Spider_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GeometryWrites.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

// Coordinates as the display shows them, to the hundredth of a foot or metre: a change of
// 2e-15 is no change, and reads 0.00 (never -0.00).
QString shown(double value)
{
    // Rounding comes before the zero test: -0.004 becomes -0.4, rounds to -0.0, compares equal to
    // 0 and is replaced by plain 0.0, giving "0.00". A value of 12.346 gives "12.35".
    const double rounded = std::round(value * 100) / 100;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

} // namespace

DelayTimeGeometryWidget::DelayTimeGeometryWidget(std::shared_ptr<Program_Merge> merge)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge))
{
    GridLayoutGroupBox* box = addGridLayoutGroupBox("Geometry correction", 0, 3, 3);
    m_status = new ColorLabel("");
    box->addLabelWidget(" ", m_status, 0);
    std::vector<std::string> versions;
    if (m_merge)
        versions = m_merge->trace_pickVersions();
    m_pickCombo = box->addLabelComboStringList("Pick version", 1, versions, this, SLOT(handlePickVersion()));
    // No model is known yet; setModel selects again once there is one.
    DelayTimePickVersion::select(m_pickCombo, nullptr);
    m_currentEasting = box->addLabelColorLabel("Current easting change ", "", 2);
    m_currentNorthing = box->addLabelColorLabel("Current northing change ", "", 3);
    m_predictedEasting = box->addLabelLineEdit("Predicted easting change", "", 4, nullptr, nullptr);
    m_predictedNorthing = box->addLabelLineEdit("Predicted northing change", "", 5, nullptr, nullptr);
    m_moveButton = box->addPushButton("Move to predicted location", 6, 1, this, SLOT(moveToPredictedLocation()));
    m_moveBackButton = box->addPushButton("Move back to original location", 7, 1, this, SLOT(moveToOriginalLocation()));
    m_moveButton->setEnabled(false);
    m_moveBackButton->setEnabled(false);

    m_update = std::make_shared<DelayTimeGeometryAnalysis>();
    m_update->m_pickName = Utf8::toStd(m_pickCombo->currentText());
    // Labels in this list are emptied at the start of each recompute.
    m_labelsToClear.push_back(m_status);

    addSpacing(30);
    addLabel("Distance error predicted by individual traces", 1, Qt::AlignCenter);
    m_spider = new Spider_Widget(nullptr);
    m_spider->setMinimumHeight(300);
    addWidget(m_spider, 10);
    Tools_Qt::fontResize(this, -1, true);
}

DelayTimeGeometryWidget::~DelayTimeGeometryWidget() = default;

void DelayTimeGeometryWidget::setGather(std::shared_ptr<Gather> gather)
{
    m_gather = std::move(gather);
    recomputeError();
}

// The selection must follow the new model before recomputeError runs, because that method reads
// the pick name from the combo.
void DelayTimeGeometryWidget::setModel(std::shared_ptr<Model_DT> model)
{
    m_model = std::move(model);
    m_update->m_model = m_model;
    DelayTimePickVersion::select(m_pickCombo, m_model.get());
    m_update->recompute();
    recomputeError();
}

void DelayTimeGeometryWidget::followPickVersion()
{
    // The text is compared, not the position, so selecting the same version again costs no new
    // analysis.
    const QString before = m_pickCombo->currentText();
    DelayTimePickVersion::select(m_pickCombo, m_model.get());
    if (m_pickCombo->currentText() != before)
        recomputeError();
}

void DelayTimeGeometryWidget::handlePickVersion()
{
    // With a model the choice must be recorded before it is used. Without one there is nothing to
    // record, and the recompute and the signal follow directly.
    if (m_model && !DelayTimePickVersion::choose(*m_model, Utf8::toStd(m_pickCombo->currentText()), this)) {
        // The version the model still holds, not the refused one, until it is read again.
        followPickVersion();
        emit readAgain();
        return;
    }
    recomputeError();
    emit pickVersionChosen();
}

// Everything shown is cleared and disabled first, so an analysis that fails leaves no numbers or
// active buttons from the previous shot or station.
void DelayTimeGeometryWidget::recomputeError()
{
    m_spider->clear();
    m_spider->update();
    m_predictedEasting->setEnabled(false);
    m_predictedNorthing->setEnabled(false);
    m_moveButton->setEnabled(false);
    m_moveBackButton->setEnabled(false);
    m_currentEasting->setText("");
    m_currentNorthing->setText("");
    m_predictedEasting->setText("");
    m_predictedNorthing->setText("");
    for (QLabel* label : m_labelsToClear)
        label->setText("");

    // Reset before the run, so that a recompute which ends early cannot leave the last result
    // marked as valid.
    m_update->m_valid = false;
    m_update->m_pickName = Utf8::toStd(m_pickCombo->currentText());
    m_update->m_gather = m_gather;
    m_update->m_model = m_model;
    m_update->recompute();
    if (!m_update->m_valid) {
        m_status->setTextRed(Utf8::toQt(m_update->m_message));
        return;
    }
    m_currentEasting->setTextBlue(shown(m_update->m_movedX));
    m_currentNorthing->setTextBlue(shown(m_update->m_movedY));
    char text[128];
    // The cast makes the ID match %lld whatever its integer type; the text reads like "Shot ID
    // 1021".
    std::snprintf(text, sizeof(text), "%s ID %lld", m_update->m_plane.c_str(), static_cast<long long>(m_update->m_id));
    m_status->setTextBlue(Utf8::toQt(text));
    m_predictedEasting->setText(shown(m_update->m_shiftX));
    m_predictedNorthing->setText(shown(m_update->m_shiftY));
    m_moveButton->setEnabled(true);
    m_moveBackButton->setEnabled(true);
    m_predictedEasting->setEnabled(true);
    m_predictedNorthing->setEnabled(true);
    // One black point for each trace the analysis used, placed by its misfit in x and y.
    for (const auto& entry : m_update->m_used)
        m_spider->add(entry->m_misfitX, entry->m_misfitY, QColor(0, 0, 0), 1);
    m_spider->update();
}

void DelayTimeGeometryWidget::moveToPredictedLocation()
{
    if (!m_model || !m_gather || !m_update->m_valid || !m_merge)
        return;
    // The shift is read from the editable field, so the user can alter it before moving. An
    // untouched field holds the rounded value: m_x 1000.123 with a shown 12.35 moves to 1012.473.
    // The fallback shift is 0.
    const double easting = m_update->m_x + Tools_Qt::getDouble(m_predictedEasting, 0);
    const double northing = m_update->m_y + Tools_Qt::getDouble(m_predictedNorthing, 0);
    if (m_update->m_plane == "Shot")
        std::cout << "DelayTimeGeometryWidget::moveToPredictedLocation() " << " m_update->ID " << m_update->m_id
                  << " x " << easting << std::endl;
    moveTo(easting, northing);
}

void DelayTimeGeometryWidget::moveToOriginalLocation()
{
    if (!m_model || !m_gather || !m_update->m_valid || !m_merge)
        return;
    // These are full coordinates, not shifts, so moving back does not depend on the number of
    // earlier moves or on the fields.
    moveTo(m_update->m_initialX, m_update->m_initialY);
}

void DelayTimeGeometryWidget::moveTo(double easting, double northing)
{
    // The merge, the models and the windows take the move now; its columns go on a worker.
    Program_Merge::GeometryWrite later;
    // The plane decides which table the ID belongs to; the same number may name both a shot and a
    // station. The merge gets the address of later, so it must be handed to follow after the call,
    // not before.
    if (m_update->m_plane == "Station")
        m_merge->geometry_moveStation(m_update->m_id, easting, northing, true, &later);
    else if (m_update->m_plane == "Shot")
        m_merge->geometry_moveShot(m_update->m_id, easting, northing, true, &later);
    GeometryWrites::follow(this, m_merge, std::move(later));
}

} // namespace Velmora
