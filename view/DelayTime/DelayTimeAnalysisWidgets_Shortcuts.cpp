// The model shortcuts of the delay-time command bar: weathering velocity and first-refractor
// elevation settled in one step, and the edits that reshape the first refractor afterwards.

#include "DelayTime/DelayTimeAnalysisWidgets.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTimeSolutionCheck.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace Velmora {

namespace {

// Prints six decimals, so 1000 becomes "1000.000000". The buffer holds 63 characters plus the
// terminator, and snprintf cuts longer text short instead of writing past the end.
std::string f6(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

QString qf6(double value)
{
    return Utf8::toQt(f6(value));
}

// Wait cursor for the work of one shortcut; the arrow comes back however it ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack in Qt, one restore for each set. A copied guard would restore
    // twice and take away a cursor that belongs to someone else, so copying is forbidden.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

const std::string kVelocity1 = "Velocity_1";
const std::string kDelayTime1 = "DelayTime_1";
const std::string kElevation1 = "Elevation_1";

// The two velocity-range rows that open the velocity dialogs.
GridLayoutWidget* velocityRangeGrid(const Bounds& range, int& row)
{
    // The row counter is taken by reference and moves on by two, so the caller goes on adding its
    // own fields right below the range with the same variable.
    auto* grid = new GridLayoutWidget(3, 3);
    grid->addLabelLabel("Minimum refractor velocity", qf6(range.m_min), row++);
    grid->addLabelLabel("Maximum refractor velocity", qf6(range.m_max), row++);
    return grid;
}

// The explanation above the refractor-surface dialogs and the grid below it.
BoxLayoutWidget* explainedForm(const std::vector<std::string>& paragraphs, GridLayoutWidget*& grid)
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    Tools_HTML html;
    html.html_header("");
    for (const auto& p : paragraphs)
        html.html_paragraph(p);
    auto* browser = new QTextBrowser;
    browser->setMinimumHeight(120);
    browser->setHtml(Utf8::toQt(html.html_end()));
    box->addWidget(browser, 10);
    // The grid is handed back through the reference parameter for the caller to fill, while the
    // box around it is what goes into the dialog.
    grid = box->addGridLayoutWidget(0, 3, 3);
    return box;
}

const char* const kRecompute = "The program will recompute the weathering velocity based on the "
                               "new refractor elevation and the delay time solution";
const char* const kConstraints = "The weathering velocity will obey the user-defined percentage contraints. "
                                 "If the weathering velocity exceeds the constraints the refractor elevation "
                                 "will be adjusted accordingly.";

} // namespace

// ---- helpers ----------------------------------------------------------------------------------

bool DelayTimeAnalysisWidgets::compute_bounds_v1()
{
    // A velocity of 0 or below (the no-value marker, as single precision keeps it, among them)
    // is no velocity: the dialogs show the range of the solved ones.
    m_refractorVelocityRange = Bounds::instance();
    // Shots and stations feed one common range. A null table, or one without the velocity column,
    // is skipped, so either of them alone can supply the range.
    for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
        const int32_t c = table ? table->column_indexIfValid(kVelocity1, -1) : -1;
        if (c < 0)
            continue;
        // The kill flag is optional: without that column the index stays -1 and no row is left out
        // on its account.
        const int32_t killed = table->column_indexIfValid("Killed", -1);
        for (size_t r = 0; r < table->row_count(); ++r) {
            if (killed >= 0 && table->getDouble(r, static_cast<size_t>(killed)) != 0)
                continue;
            const double v = table->getDouble(r, static_cast<size_t>(c));
            // The finite test is there for infinity, which would pass v > 0 and stretch the range
            // without end. Values of 0, -1, 5200 and 14000 give a range of 5200 to 14000.
            if (std::isfinite(v) && v > 0)
                m_refractorVelocityRange->expand(v);
        }
    }
    if (m_refractorVelocityRange->m_valid)
        return true;
    QMessageBox::critical(this, "Cannot assign V0", "Invalid refractor velocity");
    return false;
}

// Gate for the commands that build on a delay-time solution. An empty refusal text means go ahead;
// otherwise the user reads the reason and the caller has to stop. The title serves both the
// refusal check and the message box, so it should read as a sentence about the command.
bool DelayTimeAnalysisWidgets::solvedFromPicks(const char* title)
{
    const std::string reason = delayTimeSolutionRefusal(*m_model, title);
    if (reason.empty())
        return true;
    QMessageBox box(QMessageBox::Critical, title, Utf8::toQt(reason), QMessageBox::Ok, this);
    // The reason names the model and a menu entry: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

bool DelayTimeAnalysisWidgets::interpolateInvalidValues()
{
    // Both results are stored before they are combined. Joining the calls directly with && would
    // skip the delay times whenever the velocities fail.
    const bool velocity = m_model->geomEdit_InterpolateInvalid(kVelocity1, 100, 25000);
    const bool delay = m_model->geomEdit_InterpolateInvalid(kDelayTime1, 1, 2000);
    return velocity && delay;
}

// Runs the interpolation as a saved edit of its own, for commands that need filled values before
// their dialog opens. Cancelling that dialog later does not take the interpolation back. False
// means stop: either the save failed, or no usable values came out and the user has been told.
bool DelayTimeAnalysisWidgets::interpolatedBeforeDialog()
{
    bool interpolated = false;
    if (!saveEdit([&] { interpolated = interpolateInvalidValues(); }))
        return false;
    // The message waits until saveEdit has returned, so no modal box is open in the middle of the
    // edit. A failed save has already left the function above and does not reach this text.
    if (!interpolated)
        QMessageBox::critical(this, "Cannot assign V0", "Invalid refractor velocity");
    return interpolated;
}

// Counterpart of interpolatedBeforeDialog for use inside the change passed to finishShortcut. It
// does not save by itself; its false result makes that change return false, which keeps the layer
// columns and the history from being written.
bool DelayTimeAnalysisWidgets::interpolate_invalid()
{
    if (interpolateInvalidValues())
        return true;
    // The callers hold a WaitCursor at this point. The arrow is pushed on top of it for the time
    // of the message, and the restore below uncovers the wait cursor again, which the guard later
    // removes.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::critical(this, "Cannot assign V0", "Invalid refractor velocity");
    QApplication::restoreOverrideCursor();
    return false;
}

// Gate for the commands that edit an existing refractor surface. They need the elevation column
// only, so they do not ask solvedFromPicks.
bool DelayTimeAnalysisWidgets::refractorElevationComputed()
{
    if (m_model->geom_columnExists(kElevation1))
        return true;
    QMessageBox::critical(this, "Cannot perform operation", "Refractor elevation not yet computed");
    return false;
}

void DelayTimeAnalysisWidgets::saveLayerColumns()
{
    const auto& names = DT_Strings::singleton();
    m_model->geom_columnSave(names.name(DT_Key::Velocity, 0));
    // Branches count from 1 here, as the surface itself is no refractor. With two valid branches
    // this saves the elevations of 1 and 2; with none, only the velocity of layer 0 above is
    // saved.
    for (int b = 1; b <= validBranches(); ++b)
        m_model->geom_columnSave(names.name(DT_Key::Elevation, b));
}

void DelayTimeAnalysisWidgets::finishShortcut(const std::vector<std::string>& history,
                                              const std::function<bool()>& change)
{
    // saveEdit takes a callback without a result, so the outcome of the change is carried out
    // through this captured flag.
    bool made = false;
    // The order of the two conditions matters: saveEdit must run first because it is what sets the
    // flag. Testing the flag first would find it false and return before any work was done.
    if (!saveEdit([&] {
            made = change();
            if (!made)
                return;
            saveLayerColumns();
            historyRecord(history);
        }) ||
        !made)
        return;
    // Reached only when the change was made and the save succeeded. After a failed save, saveEdit
    // has already asked for the reload itself.
    emit reloadAll();
}

// Runs a model change through ModelEditSave. On failure it emits reloadAll, so that the views are
// refreshed from the model, and the caller simply returns. On success the reload is left to the
// caller.
bool DelayTimeAnalysisWidgets::saveEdit(const std::function<void()>& change)
{
    if (ModelEditSave::save(this, *m_model, change))
        return true;
    emit reloadAll();
    return false;
}

// Same contract as saveEdit, except that the save is marked as the start of an analysis.
bool DelayTimeAnalysisWidgets::saveBeforeAnalysis(const std::function<void()>& change)
{
    if (ModelEditSave::save(this, *m_model, change, ModelEditSave::Act::AnalysisStart))
        return true;
    emit reloadAll();
    return false;
}

void DelayTimeAnalysisWidgets::historyRecord(const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // The flags mark where one history entry begins and ends. Of three lines, the first gets
        // true, true, false, the second all false, the third false, false, true. A single line
        // gets all three true, and an empty list writes nothing.
        const bool first = i == 0, last = i + 1 == lines.size();
        m_model->history_add(lines[i], first, first, last);
    }
}

// ---- weathering velocity ----------------------------------------------------------------------

void DelayTimeAnalysisWidgets::menu_Model_AssignV0()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_AssignV0()");
    // The order of the checks counts: solvedFromPicks dereferences the model, so the null test
    // comes first, and compute_bounds_v1 fills the range that the dialog shows next.
    if (!m_model || !solvedFromPicks("Cannot assign the weathering velocity") || !compute_bounds_v1())
        return;
    int row = 0;
    GridLayoutWidget* grid = velocityRangeGrid(*m_refractorVelocityRange, row);
    QLineEdit* velocity = grid->addLabelLineEdit("Weathering velocity", "3000", row++, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Refractor surface smoothing radius", "1000", row++, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Set weathering velocity", grid);
    if (!dialog)
        return;
    WaitCursor wait;
    // After the line edit come the default, the lower and the upper limit. The default repeats the
    // text put into the field above; change the two together.
    const double v0 = Tools_Qt::getDoubleLimits(velocity, 3000, 100, 20000);
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 100, 20000);
    // The history is built from the values after the limits were applied, so it records what the
    // computation used. Interpolation and new velocity belong to one change here, so cancelling
    // the dialog leaves the model untouched.
    finishShortcut({"Model generation:", " - V0 =  " + f6(v0), " - Smooth radius =  " + f6(r)}, [&] {
        if (!interpolate_invalid())
            return false;
        m_math->setV0_Shortcut(m_model, v0, r);
        return true;
    });
}

void DelayTimeAnalysisWidgets::menu_Model_AssignPercentV1()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_AssignPercentV1()");
    if (!m_model || !solvedFromPicks("Cannot assign the weathering velocity") || !compute_bounds_v1())
        return;
    int row = 0;
    GridLayoutWidget* grid = velocityRangeGrid(*m_refractorVelocityRange, row);
    QLineEdit* percentEdit = grid->addLabelLineEdit("Percent of refractor velocity", "50.0", row++, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Refractor surface smoothing radius", "1000", row++, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Set weathering velocity", grid);
    if (!dialog)
        return;
    WaitCursor wait;
    const double percent = Tools_Qt::getDoubleLimits(percentEdit, 50, 10, 90);
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 100, 20000);
    finishShortcut({"Model generation:", " - V0 = Percent of V1, percent = " + f6(percent),
                    " - Smooth radius =  " + f6(r)},
                   [&] {
                       if (!interpolate_invalid())
                           return false;
                       // The percentage is passed as a whole number, 50 for half, unlike the
                       // refractor elevation commands, which divide by 100 first.
                       m_math->setV0_Percent(m_model, percent, r);
                       return true;
                   });
}

// ---- first refractor elevation ----------------------------------------------------------------

void DelayTimeAnalysisWidgets::menu_Model_AssignConstantZ1()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_AssignConstantZ1()");
    if (!m_model || !solvedFromPicks("Cannot set the refractor elevation"))
        return;
    // Interpolating comes before the surface range is read and the dialog is built, so the change
    // given to finishShortcut below has nothing left that can fail and returns true.
    if (!interpolatedBeforeDialog())
        return;
    const auto surface = m_model->geom_columnRange("Elevation");
    if (!surface || !surface->m_valid)
        return;
    GridLayoutWidget* grid = nullptr;
    BoxLayoutWidget* form = explainedForm({kRecompute, kConstraints}, grid);
    // The lowest surface point anchors both the suggested elevation and its limits.
    const double lowest = surface->m_min;
    int row = 0;
    grid->addLabelLabel("Minimum surface elevation", qf6(surface->m_min), row++);
    grid->addLabelLabel("Maximum surface elevation", qf6(surface->m_max), row++);
    QLineEdit* elevation = grid->addLabelLineEdit("Refractor elevation", qf6(lowest - 200), row++, nullptr, nullptr);
    QLineEdit* minPercent = grid->addLabelLineEdit("Weathering velocity - minimum percent of refractor velocity",
                                                   "20.0", row++, nullptr, nullptr);
    QLineEdit* maxPercent = grid->addLabelLineEdit("Weathering velocity - maximum percent of refractor velocity",
                                                   "80.0", row++, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Set refractor surface elevation to a constant", form);
    if (!dialog)
        return;
    // The upper limit keeps the flat refractor at least 20 below the lowest surface point. With a
    // lowest point of 1500 the default is 1300 and the limits run from -8500 to 1480.
    const double z = Tools_Qt::getDoubleLimits(elevation, lowest - 200, lowest - 10000, lowest - 20);
    const double lo = Tools_Qt::getDoubleLimits(minPercent, 20, 10, 95);
    const double hi = Tools_Qt::getDoubleLimits(maxPercent, 80, 10, 95);
    finishShortcut({"Model created - set refactor elevation to constant " + f6(z)}, [&] {
        // The percentages become fractions here: 20 and 80 are passed as 0.2 and 0.8.
        m_math->setZ1_ConstElevation(m_model, z, lo / 100, hi / 100);
        return true;
    });
}

void DelayTimeAnalysisWidgets::menu_Model_AssignZ1()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_AssignZ1()");
    if (!m_model || !solvedFromPicks("Cannot set the refractor elevation"))
        return;
    if (!interpolatedBeforeDialog())
        return;
    GridLayoutWidget* grid = nullptr;
    BoxLayoutWidget* form =
        explainedForm({"The refractor elevation is computed by first smoothing the surface elevation, then "
                       "moving the resultant surface down by the average depth option.",
                       kRecompute, kConstraints},
                      grid);
    int row = 0;
    QLineEdit* depth = grid->addLabelLineEdit("Refractor average depth", "2000", row++, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Refractor surface smoothing radius", "1000", row++, nullptr, nullptr);
    QLineEdit* minPercent = grid->addLabelLineEdit("Weathering velocity - minimum percent of refractor velocity",
                                                   "20.0", row++, nullptr, nullptr);
    QLineEdit* maxPercent = grid->addLabelLineEdit("Weathering velocity - maximum percent of refractor velocity",
                                                   "80.0", row++, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Set refractor surface depth", form);
    if (!dialog)
        return;
    WaitCursor wait;
    const double d = Tools_Qt::getDoubleLimits(depth, 2000, 100, 20000);
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 100, 20000);
    const double lo = Tools_Qt::getDoubleLimits(minPercent, 20, 10, 95);
    const double hi = Tools_Qt::getDoubleLimits(maxPercent, 80, 10, 95);
    finishShortcut({"Model generation - shift surface elevation down:", " - Depth =  " + f6(d),
                    " - Smooth radius =  " + f6(r)},
                   [&] {
                       // Depth and radius go in as entered, the two velocity limits as fractions
                       // of the refractor velocity. The invalid values were already filled before
                       // the dialog.
                       m_math->setZ1_SurfaceElevation(m_model, d, r, lo / 100, hi / 100);
                       return true;
                   });
}

void DelayTimeAnalysisWidgets::menu_Model_Hybrid()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_Hybrid()");
    if (!m_model || !solvedFromPicks("Cannot build the hybrid model") || !compute_bounds_v1())
        return;
    int row = 0;
    GridLayoutWidget* grid = velocityRangeGrid(*m_refractorVelocityRange, row);
    QLineEdit* velocity = grid->addLabelLineEdit("Weathering velocity", "3000", row++, nullptr, nullptr);
    QLineEdit* depth = grid->addLabelLineEdit("Refractor depth", "1000", row++, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Refractor surface smoothing radius", "1000", row++, nullptr, nullptr);
    QLineEdit* percentEdit = grid->addLabelLineEdit("Percent from V0", "50", row++, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Hybrid elevation approach", grid);
    if (!dialog)
        return;
    WaitCursor wait;
    const double v0 = Tools_Qt::getDoubleLimits(velocity, 3000, 100, 20000);
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 100, 20000);
    const double d = Tools_Qt::getDoubleLimits(depth, 1000, 100, 20000);
    const double percent = Tools_Qt::getDoubleLimits(percentEdit, 50, 1, 99);
    finishShortcut({"Hybrid model generation:", " - V0 =  " + f6(v0), " - Smooth radius =  " + f6(r),
                    " - Refractor depth =  " + f6(d), " - Percent V0 =  " + f6(percent)},
                   [&] {
                       if (!interpolate_invalid())
                           return false;
                       // Four doubles in a row: velocity, depth, percent, radius. This differs
                       // from the order in the dialog and in the history, and the compiler would
                       // not notice a swap.
                       m_math->setZ1_Hybrid(m_model, v0, d, percent, r);
                       return true;
                   });
}

void DelayTimeAnalysisWidgets::menu_Model_LinearDepthScale()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_LinearDepthScale()");
    if (!m_model)
        return;
    auto shots = m_model->m_shotTable;
    if (!shots->column_exists(kVelocity1) || !shots->column_exists(kElevation1) || !shots->column_exists("Velocity_0")) {
        QMessageBox::critical(this, "Cannot perform operation", "Invalid refractor model");
        return;
    }
    auto current = Bounds::instance();
    for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
        // The depth, surface elevation minus refractor elevation, is worked out on a clone, so the
        // helper column does not end up in the model's own table. Both tables widen the same
        // range, because one scaling is applied to both.
        auto copy = table->clone();
        copy->column_simpleadd("Elevation", kElevation1, -1, "Depth");
        current->expand(copy->column_range("Depth", false));
    }
    // Equal current depths leave no range to map from: the factor would be a division by zero.
    if (!current->m_valid || !(current->m_max > current->m_min)) {
        QMessageBox::critical(this, "Cannot perform operation", "Current depth range is empty");
        return;
    }

    auto* grid = new GridLayoutWidget(3, 3);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->addLabel("Current min depth", 0, 0, left);
    grid->addLabel(QString::number(current->m_min, 'g', 6), 0, 1, left);
    grid->addLabel("Final min depth", 0, 2, left);
    // The fields start from the current range at six significant digits, so 1234.567 appears as
    // 1234.57. Accepting them unchanged can therefore give a factor that is very slightly off 1.
    auto* finalMin = new QLineEdit(QString::number(current->m_min, 'g', 6));
    grid->addWidget(finalMin, 0, 3);
    grid->addLabel("Current max depth", 1, 0, left);
    grid->addLabel(QString::number(current->m_max, 'g', 6), 1, 1, left);
    grid->addLabel("Final max depth", 1, 2, left);
    auto* finalMax = new QLineEdit(QString::number(current->m_max, 'g', 6));
    grid->addWidget(finalMax, 1, 3);
    auto dialog = WidgetDialog::runModal("Set weathering velocity", grid);
    if (!dialog)
        return;
    const double lo = Tools_Qt::getDoubleLimits(finalMin, 3000, 100, 20000);
    const double hi = Tools_Qt::getDoubleLimits(finalMax, 3000, 100, 20000);
    // Straight line that takes the current minimum to the new minimum and the current maximum to
    // the new maximum. For 200 to 1200 mapped onto 300 to 800, alpha is 0.5 and beta is 200: depth
    // 200 becomes 300 and depth 1200 becomes 800.
    const double alpha = (hi - lo) / (current->m_max - current->m_min);
    const double beta = lo - current->m_min * alpha;
    if (!saveEdit([&] {
            for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
                const auto e = static_cast<uint64_t>(table->column_index("Elevation", DataType::Float64));
                const auto e1 = static_cast<uint64_t>(table->column_index(kElevation1, DataType::Float64));
                for (uint64_t row = 0; row < table->row_count(); ++row) {
                    const double surface = table->getDouble(row, e);
                    // Each depth is held between 2 and 20000 before scaling, so a refractor at or
                    // above the surface is treated as 2 deep. With alpha 0.5 and beta 200, surface
                    // 1000 and refractor 1010 give depth 2, new depth 201 and elevation 799.
                    const double depth = std::clamp(surface - table->getDouble(row, e1), 2.0, 20000.0);
                    table->putDouble(row, e1, surface - (alpha * depth + beta));
                }
            }
            // Both tables must be rewritten before this point, since the weathering velocity
            // depends on the new refractor elevation. The refractor elevations are recomputed
            // after it, the same pair in the same order as in menu_Model_RecomputeV0.
            m_model->model_computeWeatheringVelocity();
            m_model->model_computeRefractorElevations();
            historyRecord({"Model modification, Linear refractor elevation scaling:",
                           " - New depth = Alpha * (current depth) + Beta  ", " - Alpha =  " + f6(alpha),
                           " - Beta =  " + f6(beta)});
        }))
        return;
    emit reloadAll();
}

void DelayTimeAnalysisWidgets::menu_Model_CompressZ1()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_CompressZ1()");
    if (!m_model || !refractorElevationComputed())
        return;
    bool ok = false;
    // Starts at 1.5 and accepts 0.1 to 100 with three decimals. On cancel Qt returns the starting
    // value, so only the flag tells a cancelled dialog from an accepted 1.5.
    const double factor = QInputDialog::getDouble(this, "Compression factor", "Compression factor", 1.5, 0.1, 100, 3, &ok);
    if (!ok)
        return;
    // Set only once the input dialog has closed, so the user types with the normal cursor.
    WaitCursor wait;
    finishShortcut({"Compressed refractor elevation dynamic range " + f6(factor)}, [&] {
        m_math->setZ1_Compress(m_model, factor);
        return true;
    });
}

void DelayTimeAnalysisWidgets::menu_Model_ShiftZ1()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_ShiftZ1()");
    if (!m_model || !refractorElevationComputed())
        return;
    bool ok = false;
    // Accepts -5000 to 5000 with one decimal, and the sign is passed on as typed. Accepting the
    // initial 0 still counts as an edit: it is saved and gets its history entry.
    const double amount = QInputDialog::getDouble(this, "Shift amount", "Shift (ft/m)", 0, -5000, 5000, 1, &ok);
    if (!ok)
        return;
    WaitCursor wait;
    finishShortcut({"Shifted refractor elevation by " + f6(amount)}, [&] {
        m_math->setZ1_Shift(m_model, amount);
        return true;
    });
}

void DelayTimeAnalysisWidgets::menu_Model_RecomputeV0()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Model_RecomputeV0()");
    if (!m_model || !refractorElevationComputed())
        return;
    if (!saveEdit([&] {
            {
                // The inner block ends the wait cursor as soon as the two computations are done,
                // before the history is written and before saveEdit carries on with its own work.
                WaitCursor wait;
                m_model->model_computeWeatheringVelocity();
                m_model->model_computeRefractorElevations();
            }
            historyRecord({"Recomputed weathering velocity "});
        }))
        return;
    emit reloadAll();
}

} // namespace Velmora
