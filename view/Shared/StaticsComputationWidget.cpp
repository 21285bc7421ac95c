/*
 * Builds the one-pass statics form and runs its computation on one model. The constructor picks
 * the model, notes which datums the model and the merge already hold, and fills the fields from
 * the stored options. do_stuff stores the options again and runs compute inside
 * ModelEditSave::save. There the datums are settled first, because elevation statics read the
 * final datum and a tie may in turn read the elevation statics. Datums set to a constant reach the
 * merge only after that save has succeeded. The static functions need no form and work on the
 * models passed in.
 */
#include "Shared/StaticsComputationWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/Tools_AANS.h"
#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/Base/Bounds.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

// A column counts as present only when both tables exist and both have it. One found in the shot
// table alone is treated as missing.
bool bothHold(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations, const std::string& column)
{
    return shots && stations && shots->column_exists(column) && stations->column_exists(column);
}

QString rangeText(Model_Base* model, const std::string& column)
{
    auto bounds = model->geom_columnRange(column);
    if (!bounds)
        return " - ";
    return QString::number(bounds->m_min) + " - " + QString::number(bounds->m_max);
}

} // namespace

// Optional controls are built only where they apply, and their pointers stay null otherwise: the
// residual pair for VNS and AANS, each datum list when the model or the merge holds that datum.
// handle_combo, settleDatum and do_stuff rely on null meaning that there was no such choice. A
// form without a model can be built too; do_stuff then returns false.
StaticsComputationWidget::StaticsComputationWidget(std::shared_ptr<Program_Merge> merge,
                                                   std::shared_ptr<Model_DT> modelDT,
                                                   std::shared_ptr<TomoVNS> modelVNS,
                                                   std::shared_ptr<AANS_Model> modelAANS)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
    , m_merge(std::move(merge))
    , m_modelDT(std::move(modelDT))
    , m_modelVNS(std::move(modelVNS))
    , m_modelAANS(std::move(modelAANS))
{
    // AANS wins over VNS, VNS over delay time; the others are then not in use.
    if (m_modelAANS) {
        // m_model is a bare pointer into the object that the shared pointer beside it keeps alive,
        // so the two must change together, as handleModelRead does.
        m_model = m_modelAANS.get();
        m_modelVNS.reset();
        m_modelDT.reset();
    } else if (m_modelVNS) {
        m_model = m_modelVNS.get();
        m_modelDT.reset();
    } else if (m_modelDT) {
        m_model = m_modelDT.get();
    }
    if (m_model) {
        m_shotTable = m_model->m_shotTable;
        m_stationTable = m_model->m_stationTable;
    }
    // Without a model both tables are null and these three flags come out false. The datum flags
    // also decide below which option lists the form gets.
    m_elevationStaticsPresent = bothHold(m_shotTable, m_stationTable, "Statics_Elevation");
    m_intermediateInModel = bothHold(m_shotTable, m_stationTable, "Datum_Intermediate");
    m_finalInModel = bothHold(m_shotTable, m_stationTable, "Datum_Final");
    if (m_merge) {
        m_intermediateInMerge = bothHold(m_merge->geometry_Shot(), m_merge->geometry_Station(), "Datum_Intermediate");
        m_finalInMerge = bothHold(m_merge->geometry_Shot(), m_merge->geometry_Station(), "Datum_Final");
    }

    if (m_modelDT) {
        auto* box = addGridLayoutGroupBox("Delay time model description", 0, 4, 4);
        // Without branches n is 0 and only the surface and weathering rows appear. With n = 2 the
        // elevations take rows 0 to 2, row 3 is blank, the weathering velocity is in row 4 and the
        // refractor velocities are in rows 5 and 6.
        const int n = m_modelDT->m_branch ? m_modelDT->m_branch->maxValidBranch() : 0;
        const DT_Strings& names = DT_Strings::singleton();
        auto row = [&](int r, const QString& label, const QString& value) {
            box->addLabel(label, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
            box->addLabel(value, r, 1, Qt::AlignCenter);
        };
        row(0, "Surface elevation range  ", rangeText(m_model, "Elevation"));
        for (int k = 1; k <= n; ++k)
            row(k, QString("Refractor ") + QString::number(k) + " elevation range  ",
                rangeText(m_model, names.name(DT_Key::Elevation, k)));
        box->addLabel(" ", n + 1, 0, Qt::AlignLeft);
        row(n + 2, "Weathering velocity range  ", rangeText(m_model, names.name(DT_Key::Velocity, 0)));
        for (int k = 1; k <= n; ++k)
            row(n + 2 + k, QString("Refractor ") + QString::number(k) + " velocity range  ",
                rangeText(m_model, names.name(DT_Key::Velocity, k)));
        addSpacing(20);
    }

    auto* grid = addGridLayoutWidget(0, 3, 3);
    m_name = grid->addLabelLineEdit("Name", "", 0, nullptr, nullptr);
    m_repVel = grid->addLabelLineEdit("Replacement velocity", "", 1, nullptr, nullptr);
    // c, r and s carry the row positions onward, because each optional control pushes the later
    // ones down. With the residual pair and both datum lists, c = 4 puts the elevation box in row
    // 5, the intermediate list and value in rows 7 and 8, the final ones in rows 10 and 11, and
    // the tie list in row 13.
    int c = 2;
    if (m_modelVNS || m_modelAANS) {
        m_residual = grid->addCheckBox("Apply residual term", 2, 1, nullptr, nullptr);
        m_residualScalar = grid->addLabelLineEdit("Residual scalar", "", 3, nullptr, nullptr);
        c = 4;
    }
    grid->addLabel("   ", c, 0, Qt::AlignLeft);
    m_computeElevation = grid->addCheckBox("Compute elevation statics", c + 1, 1, nullptr, nullptr);
    grid->addLabel("   ", c + 2, 0, Qt::AlignLeft);
    int r = c + 3;
    if (m_intermediateInModel || m_intermediateInMerge) {
        m_intermediateOptions = grid->addLabelCombo("Intermediate datum options", r, nullptr, nullptr);
        // The order of the entries matters here and in the final datum list: settleDatum and
        // handle_combo take index 0 as keep and index 1 as reset.
        m_intermediateOptions->addItems({"Use existing intermediate datum", "Reset intermediate datum to constant"});
        r = c + 4;
    }
    m_intermediate = grid->addLabelLineEdit("Intermediate datum", "", r, nullptr, nullptr);
    grid->addLabel("   ", r + 1, 0, Qt::AlignLeft);
    int s = r + 2;
    if (m_finalInModel || m_finalInMerge) {
        m_finalOptions = grid->addLabelCombo("Final datum options", s, nullptr, nullptr);
        m_finalOptions->addItems({"Use existing final datum", "Reset final datum to constant"});
        s = r + 3;
    }
    m_final = grid->addLabelLineEdit("Final datum", "", s, nullptr, nullptr);
    grid->addLabel("   ", s + 1, 0, Qt::AlignLeft);
    m_tieOptions = grid->addLabelCombo("Statics tie options", s + 2, nullptr, nullptr);
    // The index is stored as "tie_options" and tested by number in compute, so reordering these
    // entries would change what saved options mean.
    m_tieOptions->addItems({"Force statics to have zero mean value",
                            "Tie statics to elevation statics (will be computed if needed)",
                            "Tie statics to an existing statics field (selected below)", "Do not tie"});

    addSpacing(12);
    m_chooser = new ModelGeometry_ColumnWidget("Select existing database column", false);
    addWidget(m_chooser, 0);

    // do_stuff writes to the same store under the same keys, so a key changed here has to change
    // there as well. The two datum lists are not stored and start on the existing datum.
    auto options = m_merge ? m_merge->statics_Options() : DataStore::instance();
    Tools_Qt::dataStore_LineEdit_read(m_repVel, options, "Statics_RepVel", "10000");
    if (m_residual) {
        Tools_Qt::dataStore_CheckBox_read(m_residual, options, "TieResid", false);
        Tools_Qt::dataStore_LineEdit_read(m_residualScalar, options, "ResidScalar", "1");
    }
    Tools_Qt::dataStore_CheckBox_read(m_computeElevation, options, "compelev", true);
    Tools_Qt::dataStore_LineEdit_read(m_intermediate, options, "Datum_Intermediate", "1000");
    Tools_Qt::dataStore_LineEdit_read(m_final, options, "Datum_Final", "3000");
    m_tieOptions->setCurrentIndex(options->value_getInt32_Range("tie_options", 1, 0, 3));
    m_chooser->choice_read(*options);

    for (QComboBox* combo : {m_intermediateOptions, m_finalOptions, m_tieOptions})
        if (combo)
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &StaticsComputationWidget::handle_combo);
    // The flag must be cleared before the call, since handle_combo returns at once while it is
    // set. The call by hand gives the fields their first enabled state, even if no list has sent a
    // change.
    m_initialising = false;
    handle_combo(0);
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &StaticsComputationWidget::handleModelRead);
}

void StaticsComputationWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    if (!m_model || Utf8::toStd(folder) != m_model->m_path)
        return;
    // A save into the object the form was given leaves nothing to take; another object is where
    // the windows of the model hold what its folder holds, so the form's save goes over that one.
    Model_Base* taken = nullptr;
    // Only an object of the kind the form computes on is taken. An AANS form passes over a VNS
    // object because its m_modelVNS was reset, and a delay-time form never switches.
    if (const auto aans = read.as<AANS_Model>(); aans && m_modelAANS) {
        m_modelAANS = aans;
        taken = aans.get();
    } else if (const auto vns = read.as<TomoVNS>(); vns && m_modelVNS) {
        m_modelVNS = vns;
        taken = vns.get();
    }
    if (!taken)
        return;
    // The tables belong to the model object, so they are taken again along with it; otherwise
    // later steps would work on the tables of the previous object.
    m_model = taken;
    m_shotTable = m_model->m_shotTable;
    m_stationTable = m_model->m_stationTable;
}

// One slot serves all three lists, so the index passed in is ignored and each state is worked out
// afresh. Where a datum has no list, nothing exists to keep and its value field stays enabled.
void StaticsComputationWidget::handle_combo(int)
{
    if (m_initialising)
        return;
    m_chooser->setEnabled(m_tieOptions->currentIndex() == 2);
    m_final->setEnabled(!m_finalOptions || m_finalOptions->currentIndex() == 1);
    m_intermediate->setEnabled(!m_intermediateOptions || m_intermediateOptions->currentIndex() == 1);
}

// The lower limit of 100 matters because elevationStatics divides by this value.
double StaticsComputationWidget::replacementVelocity()
{
    return Tools_Qt::getDoubleLimits(m_repVel, 10000, 100, 1000000);
}

void StaticsComputationWidget::copyFromProjectToModel(const std::string& name)
{
    if (!m_merge || !m_model)
        return;
    // geom_columnSave is given only the name, so both tables must have the column before it is
    // called.
    m_shotTable->column_copy(name, m_merge->geometry_Shot());
    m_stationTable->column_copy(name, m_merge->geometry_Station());
    m_model->geom_columnSave(name);
}

// Does nothing without a merge, so do_stuff can call it for a model opened on its own.
void StaticsComputationWidget::copyFromModelToProject(const std::string& name)
{
    if (!m_merge || !m_model)
        return;
    copyModelColumnToMerge(*m_merge, *m_model, name);
}

void StaticsComputationWidget::copyModelColumnToMerge(Program_Merge& merge, Model_Base& model, const std::string& name)
{
    merge.geometry_Shot()->column_copy(name, model.m_shotTable);
    merge.geometry_Station()->column_copy(name, model.m_stationTable);
    merge.geometry_columnSave(name);
}

// The model's own datum goes before the merge's, and a constant is the last resort. If only the
// merge holds the column and index 0 is chosen, it is copied into the model and the result is
// false, since the merge already has it. With index 1, or with the column in neither place, the
// constant is set and the result is true.
bool StaticsComputationWidget::settleDatum(const std::string& column, bool inModel, bool inMerge,
                                           QComboBox* options, QLineEdit* field, const char* historyFormat,
                                           const char* printed)
{
    // No list means that neither side holds the datum. Both tests below then fail and the constant
    // is used.
    const int choice = options ? options->currentIndex() : 0;
    if (inModel && choice == 0)
        return false;
    if (!inModel && inMerge && choice == 0) {
        copyFromProjectToModel(column);
        return false;
    }
    const double value = Tools_Qt::getDoubleLimits(field, 1000, -10000, 100000);
    m_model->geom_columnInit(column, value);
    // historyFormat must contain exactly one floating-point conversion such as %f, because value
    // is passed as a double.
    m_model->history_add(Utf8::toStd(QString::asprintf(historyFormat, value)), false, false, false);
    std::cout << printed << std::endl;
    return true;
}

void StaticsComputationWidget::elevation()
{
    if (!m_model)
        return;
    // Read once, so that the history names the same velocity the statics are computed with.
    const double v = replacementVelocity();
    m_model->history_add(Utf8::toStd(QString::asprintf("Elevation statics, replacement velocity = %f", v)), false,
                         false, false);
    elevationStatics(*m_model, v);
}

// Datum_Final must already be filled in and v must not be zero. With elevation 2500, depth 10,
// final datum 3000 and v = 10000, the surface is 2490 and the static is 1000 * 510 / 10000 = 51. A
// datum below the surface gives a negative static.
void StaticsComputationWidget::elevationStatics(Model_Base& model, double v)
{
    for (const auto& table : {model.m_stationTable, model.m_shotTable}) {
        // Looked up for each table, since a column need not have the same index in both.
        const auto col = static_cast<size_t>(table->column_index("Statics_Elevation", DataType::Float64));
        const auto fin = static_cast<size_t>(table->column_index("Datum_Final", DataType::Float64));
        const auto elev = static_cast<size_t>(table->column_index("Elevation", DataType::Float64));
        const auto depth = static_cast<size_t>(table->column_index("Depth", DataType::Float64));
        std::cout << "StaticsButton::statics_elev() " << " colS = " << col << std::endl;
        for (uint64_t row = 0; row < table->row_count(); ++row) {
            // A negative depth counts as 0; subtracting it as it stands would lift the surface
            // above the elevation.
            const double surface = table->getDouble(row, elev) - std::max(table->getDouble(row, depth), 0.0);
            table->putDouble(row, col, 1000.0 * (table->getDouble(row, fin) - surface) / v);
        }
    }
    model.geom_columnSave("Statics_Elevation");
}

// The AANS and VNS routines receive the tie and the residual settings as arguments. The delay-time
// branch ties in a separate step and does not use useResidual or scalar.
void StaticsComputationWidget::modelStatics(const std::shared_ptr<Model_DT>& modelDT, TomoVNS* modelVNS,
                                            AANS_Model* modelAANS, const std::string& column, bool tie,
                                            double target, bool useResidual, double scalar, double v)
{
    if (modelAANS) {
        Tools_AANS::computeStatics(modelAANS, column, tie, target, useResidual, scalar, v);
    } else if (modelVNS) {
        Tools_VNS::computeStatics(modelVNS, column, tie, target, useResidual, scalar, v);
    } else if (modelDT) {
        DelayTimeMath math;
        // Set before statics_compute is called; a model without branches gives 0.
        math.m_maxBranch = modelDT->m_branch ? modelDT->m_branch->maxValidBranch() : 0;
        math.statics_compute(modelDT, column, v);
        // Tying works on the finished column, so it has to follow statics_compute.
        if (tie)
            modelDT->geom_tieColumns(target, column, -999, 1999);
    }
}

bool StaticsComputationWidget::do_stuff()
{
    if (!m_model) {
        std::cout << "StaticsComputationWidget::do_stuff(), no model" << std::endl;
        return false;
    }
    auto options = m_merge ? m_merge->statics_Options() : DataStore::instance();
    m_chooser->choice_save(*options);
    Tools_Qt::dataStore_LineEdit_save(m_final, options, "Datum_Final");
    Tools_Qt::dataStore_LineEdit_save(m_intermediate, options, "Datum_Intermediate");
    Tools_Qt::dataStore_LineEdit_save(m_repVel, options, "Statics_RepVel");
    Tools_Qt::dataStore_CheckBox_save(m_computeElevation, options, "compelev");
    options->value_putInt32("tie_options", m_tieOptions->currentIndex());

    // Surrounding blanks are dropped: " v2 " gives the column "Statics_v2", and a name of blanks
    // alone is refused.
    const std::string name = Utf8::toStd(m_name->text().trimmed());
    if (name.empty()) {
        QMessageBox::critical(this, "Cannot compute statics", "Please enter a name");
        return false;
    }
    const std::string column = "Statics_" + name;

    // These values stand for a delay-time model, whose form has no residual controls.
    bool useResidual = false;
    double scalar = 1;
    if (m_residual) {
        Tools_Qt::dataStore_CheckBox_save(m_residual, options, "TieResid");
        Tools_Qt::dataStore_LineEdit_save(m_residualScalar, options, "ResidScalar");
        useResidual = m_residual->isChecked();
        scalar = Tools_Qt::getDoubleLimits(m_residualScalar, 1, -100, 100);
    }
    if (m_merge)
        m_merge->statics_OptionsSave(options);

    // Everything the model takes from here on is one save over the save it holds.
    std::vector<std::string> toMerge;
    // compute fills toMerge by reference, and the list is read only after save has returned true.
    if (!ModelEditSave::save(this, *m_model, [&] { compute(column, useResidual, scalar, toMerge); })) {
        emit readAgain();
        return false;
    }
    for (const std::string& datum : toMerge)
        copyFromModelToProject(datum);
    return true;
}

void StaticsComputationWidget::compute(const std::string& column, bool useResidual, double scalar,
                                       std::vector<std::string>& toMerge)
{
    m_model->history_add("Begin statics computation: " + column, true, true, false);
    if (useResidual)
        m_model->history_add("Apply residual term, scalar = " + Utf8::toStd(m_residualScalar->text()), false, false,
                             false);
    if (settleDatum("Datum_Intermediate", m_intermediateInModel, m_intermediateInMerge, m_intermediateOptions,
                    m_intermediate, "Set intermediate datum = %f",
                    "StaticsComputationWidget::do_stuff(), intermediate datum"))
        toMerge.push_back("Datum_Intermediate");
    if (settleDatum("Datum_Final", m_finalInModel, m_finalInMerge, m_finalOptions, m_final, "Set final datum = %f",
                    "StaticsComputationWidget::do_stuff(), final datum"))
        toMerge.push_back("Datum_Final");

    const int tie = m_tieOptions->currentIndex();
    // Tying to elevation statics forces this step even if the column exists and the box is not
    // ticked, so the target follows the datum and velocity now in force.
    if (!m_elevationStaticsPresent || m_computeElevation->isChecked() || tie == 1) {
        elevation();
        std::cout << "StaticsComputationWidget::do_stuff(), elevation statics" << std::endl;
    }

    // Choice 0 uses this target of 0 as it stands. Choice 3 matches no branch and leaves tieFlag
    // false.
    double target = 0;
    bool tieFlag = false;
    if (tie == 0) {
        m_model->history_add("Force statics  to have zero mean", false, false, false);
        tieFlag = true;
    } else if (tie == 1) {
        // Every row counts here, killed ones too.
        const double ns = static_cast<double>(m_shotTable->row_count());
        const double nr = static_cast<double>(m_stationTable->row_count());
        // Each average is weighted by its row count: 100 shots averaging 12 and 300 stations
        // averaging 20 give 7200 / 400 = 18, not 16. The tiny term keeps the divisor above zero
        // when both tables are empty.
        target = (m_shotTable->column_average("Statics_Elevation", false) * ns +
                  m_stationTable->column_average("Statics_Elevation", false) * nr) /
                 (ns + nr + 1e-20);
        m_model->history_add("Tie statics to elevation statics", false, false, false);
        tieFlag = true;
    } else if (tie == 2) {
        target = m_chooser->computeAverage(-999, 2000, true);
        m_model->history_add("Tie statics to column " + m_chooser->column(), false, false, false);
        tieFlag = true;
    }

    // elevation() may have been skipped, so the velocity is noted here for the model statics as
    // well.
    const double v = replacementVelocity();
    m_model->history_add(Utf8::toStd(QString::asprintf("Replacement velocity = %f", v)), false, false, false);

    modelStatics(m_modelDT, m_modelVNS.get(), m_modelAANS.get(), column, tieFlag, target, useResidual, scalar, v);
    m_model->history_save();
    // Saved last, when the column has been both computed and tied.
    m_model->geom_columnSave(column);
}

} // namespace Velmora
