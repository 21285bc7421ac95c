/*
 * Turns the settings of one form into a single column edit on a delay-time model. The form is
 * filled once from the model and the merge, and a slot then greys the fields that the chosen
 * operation or constraint does not use. When the edit runs, the settings are read from the
 * widgets, written to the model's history and handed to the model's edit routines, all inside one
 * ModelEditSave. List positions serve as branch and mode numbers and list texts as operation keys,
 * so the lists and the code that reads them must change together.
 */
#include "DelayTime/DelayTimeAttModWidget.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdio>

namespace Velmora {

namespace {

// Formats one history line. The format must hold one %s followed by two floating-point fields,
// because the arguments are passed in that order: column "Elevation" with 1 and 1000 gives
// "Constraint: Elevation between 1.000000 and 1000.000000". A text longer than 511 characters is
// cut by snprintf, not written past the buffer.
std::string printed(const char* format, const std::string& column, double a, double b)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, column.c_str(), a, b);
    return text;
}

std::string printed(const char* format, double a)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a);
    return text;
}

// As above without a column name; the format must take exactly two doubles. The overloads are told
// apart by their argument types and count, not by the format.
std::string printed(const char* format, double a, double b)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

} // namespace

// Filling the lists can call updateWidgets through the slot while later widgets are still null, so
// m_ready stays false until the last field exists.
DelayTimeAttModWidget::DelayTimeAttModWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_model(std::move(model))
{
    GridLayoutWidget* grid = addGridLayoutWidget(0, 3, 3);
    const char* slot = SLOT(updateWidgets());
    int row = 0;
    std::vector<std::string> attributes = {"Velocity", "DelayTime", "Elevation"};
    m_attribute = grid->addLabelComboStringList("Attribute", row++, attributes, this, slot);
    std::vector<std::string> branches;
    // Without a model or its branch object the count is 0 and the branch list stays empty.
    const int n = m_model && m_model->m_branch ? m_model->m_branch->maxValidBranch() : 0;
    for (int k = 1; k <= n; ++k)
        branches.push_back("Branch " + std::to_string(k));
    m_branch = grid->addLabelComboStringList("Branch", row++, branches, this, slot);
    grid->addBlueLabel("Polygon and column constraint", row++, 1);
    auto polygon = m_merge ? m_merge->polygon_temp_get() : nullptr;
    if (polygon && polygon->size() >= 3) {
        // The position in this list is passed to the model as the polygon mode (0 none, 1 inside,
        // 2 outside), so a new entry may not be put between these. The same holds for the
        // constraint list below.
        std::vector<std::string> modes = {"Do not use polygon", "Modify inside the polygon",
                                          "Modify outside the polygon"};
        m_polygon = grid->addLabelComboStringList("Polygon", row++, modes, this, slot);
    }
    std::vector<std::string> constraints = {"Do not apply constraint", "Modify within range", "Modify outside range"};
    m_constraintOperation = grid->addLabelComboStringList("Constraint operation", row++, constraints, this, slot);
    std::vector<std::string> columns;
    if (m_model)
        columns = m_model->geom_columns_union();
    m_constraintColumn = grid->addLabelComboStringList("Constraint column", row++, columns, this, slot);
    m_constraintMin = grid->addLabelLineEdit("Constraint minimum", "1", row++, nullptr, nullptr);
    m_constraintMax = grid->addLabelLineEdit("Constraint maximum", "1000", row++, nullptr, nullptr);
    grid->addBlueLabel("Select operation", row++, 1);
    // The DTMOD constants are both the shown texts and the keys that updateWidgets and modify
    // compare with.
    std::vector<std::string> operations = {DTMOD::Smooth, DTMOD::Clip_Range, DTMOD::Clip_Percent, DTMOD::SetConstant};
    m_operation = grid->addLabelComboStringList("Operation", row++, operations, this, slot);
    m_constant = grid->addLabelLineEdit("Constant value", "0", row++, nullptr, nullptr);
    m_radius = grid->addLabelLineEdit("Smoothing radius (ft/m)", "1000", row++, nullptr, nullptr);
    m_clipMin = grid->addLabelLineEdit("Clip - minimum value", "0", row++, nullptr, nullptr);
    m_clipMax = grid->addLabelLineEdit("Clip - maximum value", "100", row++, nullptr, nullptr);
    m_clipPercent = grid->addLabelLineEdit("Clip - percent range", "10", row++, nullptr, nullptr);
    // From here the slot may touch every widget; the direct call then sets the first enabled
    // state, which no signal would do.
    m_ready = true;
    updateWidgets();
}

void DelayTimeAttModWidget::updateWidgets()
{
    if (!m_ready)
        return;
    // Position 0 is "Do not apply constraint"; the other two both need the column and its two
    // limits.
    const bool constrained = m_constraintOperation->currentIndex() != 0;
    m_constraintMin->setEnabled(constrained);
    m_constraintMax->setEnabled(constrained);
    m_constraintColumn->setEnabled(constrained);
    const std::string op = Utf8::toStd(m_operation->currentText());
    m_constant->setEnabled(op == DTMOD::SetConstant);
    m_radius->setEnabled(op == DTMOD::Smooth);
    m_clipMin->setEnabled(op == DTMOD::Clip_Range);
    m_clipMax->setEnabled(op == DTMOD::Clip_Range);
    m_clipPercent->setEnabled(op == DTMOD::Clip_Percent);
    if (m_polygon)
        m_polygon->setEnabled(true);
}

void DelayTimeAttModWidget::performOperation()
{
    if (!m_model)
        return;
    // The list starts at "Branch 1" while positions start at 0, so position 2 gives branch 3.
    const int branch = m_branch->currentIndex() + 1;
    const std::string attribute = Utf8::toStd(m_attribute->currentText());
    // The edit, its history and the elevations it moves are one save over the save the model holds.
    const bool saved = ModelEditSave::save(this, *m_model, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        modify(branch, attribute);
        QApplication::restoreOverrideCursor();
    });
    // After a refused save nothing more is suggested, since the follow-up steps would rest on an
    // edit that was not kept.
    if (!saved)
        return;

    // The follow-up depends on what was edited: a changed velocity calls for new delay times and
    // the reverse. An elevation edit leads to a question just for branch 1; for deeper branches
    // the method ends without a message.
    if (attribute == "Velocity") {
        QMessageBox::information(this, "Analysis recomendation", "Suggestion - run delay time analysis");
    } else if (attribute == "DelayTime") {
        QMessageBox::information(this, "Analysis recomendation", "Suggestion - run velocity analysis");
    } else if (branch == 1) {
        const auto answer = QMessageBox::question(
            this, "Modify weathering velocity", "First refractor elevation has been modified \n Recompute weathering velocity?",
            QMessageBox::Yes | QMessageBox::No);
        // A second save of its own, so answering No leaves the elevation edit as already saved.
        // The weathering velocity is computed before the refractor elevations.
        if (answer == QMessageBox::Yes)
            ModelEditSave::save(this, *m_model, [&] {
                m_model->model_computeWeatheringVelocity();
                m_model->model_computeRefractorElevations();
            });
    }
}

// Works in a fixed order: history lines, edit, column save, history save, then the elevation
// check. Each setting is noted before the edit it belongs to, and all notes must be added before
// history_save.
void DelayTimeAttModWidget::modify(int branch, const std::string& attribute)
{
    const auto& names = DT_Strings::singleton();
    // Any attribute text other than the first two is taken as Elevation, so a new entry in the
    // attribute list needs its own case here.
    const int32_t key = attribute == "Velocity" ? DT_Key::Velocity
                        : attribute == "DelayTime" ? DT_Key::DelayTime
                                                   : DT_Key::Elevation;
    const std::string column = names.name(key, branch);
    m_model->history_add("Modify attribute " + column, true, true, false);
    auto note = [&](const std::string& line) { m_model->history_add(line, false, false, false); };

    auto polygon = std::make_shared<Polygon>();
    int32_t polygonMode = 0;
    // The polygon is fetched again because the merge may have received another one since the form
    // was built. If it has none now, the empty polygon made above is passed, so the model gets a
    // non-null pointer in either case.
    if (m_polygon) {
        if (auto current = m_merge->polygon_temp_get())
            polygon = current;
        polygonMode = m_polygon->currentIndex();
        if (polygonMode == 1)
            note("Modify inside polygon");
        else if (polygonMode == 2)
            note("Modify outside polygon");
    }
    const std::string constraintColumn = Utf8::toStd(m_constraintColumn->currentText());
    // Mode 0 adds no history line, but the column and both limits are still passed on to the edits
    // that take a constraint.
    const int32_t constraintMode = m_constraintOperation->currentIndex();
    const double cmin = Tools_Qt::getDoubleLimits(m_constraintMin, 0, -1e20, 1e20);
    const double cmax = Tools_Qt::getDoubleLimits(m_constraintMax, 0, -1e20, 1e20);
    if (constraintMode == 1)
        note(printed("Constraint: %s between %f and %f", constraintColumn, cmin, cmax));
    else if (constraintMode == 2)
        note(printed("Constraint: %s outside %f and %f", constraintColumn, cmin, cmax));

    const std::string op = Utf8::toStd(m_operation->currentText());
    if (op == DTMOD::SetConstant) {
        const double value = Tools_Qt::getDoubleLimits(m_constant, 0, -999999, 9999999);
        note(printed("Set to constant %f", value));
        m_model->geomEdit_SetToConstant(column, polygon, polygonMode, constraintColumn, constraintMode, cmin, cmax,
                                        value);
    } else if (op == DTMOD::Smooth) {
        const double radius = Tools_Qt::getDoubleLimits(m_radius, 1000, 10, 1000000);
        note(printed("Smoothing radius %f", radius));
        m_model->geomEdit_Smooth(column, polygon, polygonMode, radius);
    } else if (op == DTMOD::Clip_Percent) {
        // The fallback of 5 differs from the 10 the field starts with; the history records the
        // value really used, whichever it was.
        const double percent = Tools_Qt::getDoubleLimits(m_clipPercent, 5, 0, 100);
        note(printed("Clip range, %f percent variation from mean", percent));
        m_model->geomEdit_ClipPercent(column, polygon, polygonMode, constraintColumn, constraintMode, cmin, cmax,
                                      percent);
    } else if (op == DTMOD::Clip_Range) {
        const double low = Tools_Qt::getDoubleLimits(m_clipMin, 0, -1e10, 1e20);
        const double high = Tools_Qt::getDoubleLimits(m_clipMax, 0, -1e10, 1e20);
        note(printed("Clip values outside range %f to %f", low, high));
        m_model->geomEdit_ClipRange(column, polygon, polygonMode, constraintColumn, constraintMode, cmin, cmax, low,
                                    high);
    }
    // Both steps cover the edited column alone; other branches' elevations are dealt with below.
    m_model->geom_columnSave(column);
    const int n = m_model->m_branch ? m_model->m_branch->maxValidBranch() : 0;
    m_model->history_save();

    // Moving one refractor can break the order of the layers at a point, so both tables are
    // checked. prepGeomTable comes first for each table, as it gives the math object the table
    // that confirmDecreasingZ then works on.
    if (attribute == "Elevation") {
        DelayTimeMath math;
        for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
            math.prepGeomTable(table);
            math.confirmDecreasingZ(10);
        }
        // The check can move branches other than the edited one, so each elevation column is saved
        // again: with n = 3, those of branches 1, 2 and 3.
        for (int i = 1; i <= n; ++i)
            m_model->geom_columnSave(names.name(DT_Key::Elevation, i));
    }
}

} // namespace Velmora
