/*
 * Turns the entries of a popup menu into edits of the model's shot and station tables. A typical
 * slot shows a modal form, reads its fields once it is accepted, and hands saveEdit a lambda that
 * changes the tables in memory and writes the result. The slot then emits its signal, or returns
 * early when the save was refused. The polygon edits also depend on the temporary polygon kept by
 * the merge, which is checked before their form opens. Copying geometry to the merge goes the
 * other way: it writes the merge's tables and does not pass through saveEdit.
 */
#include "Shared/ModelDatabaseButton.h"

#include "Database/SqliteWidgetDialog.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/RefractionProject_ColumnWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

namespace Velmora {

namespace {

// The columns copied as a group between model and merge. Both directions use this one list and the
// same spelling on both sides, so a change here affects import and export alike.
const char* const kGeometry[] = {"Easting", "Northing", "Elevation", "Polarity"};

GridLayoutWidget* gridForm()
{
    return new GridLayoutWidget(3, 3);
}

// Takes the names by value, so the caller's own strings keep their case.
std::vector<std::string> lowerCase(std::vector<std::string> names)
{
    // std::tolower is undefined for negative arguments other than EOF. Taking each byte as
    // unsigned char keeps names with non-ASCII bytes within its range.
    for (auto& n : names)
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    return names;
}

// Decides by prefix, in any letter case, whether a CSV column is imported. "DTA_VE1" is compared
// as "dta_ve1" and matches "dta_ve"; "my_statics_1" does not match, because the prefix has to
// stand at the start. The lower-case form serves the comparison only, so the caller goes on with
// the original spelling.
bool qualifies(const std::string& name)
{
    const std::string lower = lowerCase({name})[0];
    // rfind with position 0 can only find a match at the first character, which makes it a prefix
    // test that does not search the rest of the name.
    for (const char* prefix : {"dta_ve", "dta_de", "tomovns_", "statics_"})
        if (lower.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A CSV export as a table; a missing, unreadable or empty file (or none chosen) gives none, so
// that side imports nothing.
std::shared_ptr<Table> readCsv(const std::string& path, const std::string& name)
{
    if (path.empty())
        return nullptr;
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false))
        return nullptr;
    // Lines of spaces, tabs or a lone carriage return are dropped before the emptiness test. A
    // file holding nothing but such lines therefore counts as empty, and blank lines never reach
    // the Table constructor.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find_first_not_of(" \t\r") == std::string::npos; }),
                lines.end());
    if (lines.empty())
        return nullptr;
    return std::make_shared<Table>(name, lines, false, false);
}

} // namespace

ModelDatabaseButton::ModelDatabaseButton(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_Base> model)
    : ModelEditButton("Database", std::move(model))
    , m_merge(std::move(merge))
{
    // QPushButton::setMenu does not take ownership, and the menu has no parent. The destroyed
    // signal is what frees it together with the button; without this connection the menu would
    // outlive it.
    auto* menu = new QMenu("");
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    // SLOT() turns the slot's name into a string that is looked up at run time. Renaming a slot
    // without changing its entry here still compiles, but the entry no longer reaches it.
    Tools_Qt::action(menu, "Open SQLite editor (column math, etc)", this, SLOT(openSQLEditor()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Import: Information from Brenlow CSV files", this, SLOT(importBrenlowCSV()));
    Tools_Qt::action(menu, "Import: From a Merge database using coordinates", this, SLOT(importProjectCoords()));
    Tools_Qt::action(menu, "Import: From a Model database using coordinates", this, SLOT(importModelCoords()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Difference: From a Model database using coordinates", this, SLOT(diffModelCoords()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Modify: Add two columns using scalar", this, SLOT(columnAddition()));
    Tools_Qt::action(menu, "Modify: Interpolate bad values", this, SLOT(interpolateBad()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Polygon edit - interpolate inside", this, SLOT(polygon_InterpolateInside()));
    Tools_Qt::action(menu, "Polygon edit - extrapolate outside", this, SLOT(polygon_InterpolateOutside()));
    Tools_Qt::action(menu, "Polygon edit - smooth inside", this, SLOT(polygon_SmoothInside()));
    Tools_Qt::action(menu, "Polygon edit - smooth outside", this, SLOT(polygon_SmoothOutside()));
    Tools_Qt::action(menu, "Polygon edit - set constant inside", this, SLOT(polygon_SetConstantInside()));
    Tools_Qt::action(menu, "Polygon edit - set constant outside", this, SLOT(polygon_SetConstantOutside()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Compute outliers (helps find merge zone issues)", this, SLOT(computeOutlier()));
    menu->addSeparator();
    Tools_Qt::action(menu, "Set water velocity", this, SLOT(setWaterVelocity()));
    setMenu(menu);
}

// ---- table-level operations ---------------------------------------------------------------------

void ModelDatabaseButton::openSQLEditor()
{
    // The editor changes the model's tables in memory; their columns are saved here, with the
    // model's other files, as one save over the one it holds.
    if (!current())
        return;
    // Filled by the editor with what the user changed. The second member of each entry is the
    // column name, the only part used here.
    SqliteWidgetDialog::ChangeList changes;
    if (!SqliteWidgetDialog::showDialog(m_model->m_path, changes, m_model->m_shotTable, m_model->m_stationTable,
                                        false))
        return;
    // insert reports whether the name is new, so a column changed several times is written once:
    // changes to A, B and A save A and B. With an empty list the save is skipped and control goes
    // straight to the signal.
    if (!changes.empty() && !saveEdit([&] {
            std::set<std::string> columns;
            for (const auto& change : changes)
                if (columns.insert(change.second).second)
                    m_model->geom_columnSave(change.second);
        }))
        return;
    emit modelModified();
}

// The velocity is an option of the model, not a table column. It is therefore written with
// dataStore_save instead of geom_columnSave, and announced by its own signal instead of
// modelModified.
void ModelDatabaseButton::setWaterVelocity()
{
    const std::string text = m_model->m_options->value_get("WaterVelocity", "5000");
    auto* grid = gridForm();
    QLineEdit* edit = grid->addLabelLineEdit("Water velocity", Utf8::toQt(text), 0, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Set water velocity", grid);
    if (!dialog)
        return;
    // Text that cannot be read as a number gives 5000, not the value stored before; 600 and 9000
    // are the limits passed for the entry.
    const double velocity = Tools_Qt::getDoubleLimits(edit, 5000, 600, 9000);
    if (!saveEdit([&] {
            m_model->m_options->value_putDouble("WaterVelocity", velocity);
            m_model->dataStore_save();
        }))
        return;
    emit waterVelModified();
}

// Loads the source column into a fresh interpolator, then fills the target column from it. The
// first setting follows the model grid: a node spacing of 50 gives 100. The two column names may
// differ, which lets the CSV import write under a new name.
void ModelDatabaseButton::interpColumn(std::shared_ptr<Table> from, std::shared_ptr<Table> to,
                                       const std::string& fromColumn, const std::string& toColumn)
{
    Interpolator2D points(2 * m_model->m_modelGrid->m_nodeSpacingH, 300);
    points.add(from, fromColumn);
    points.extract(to, toColumn);
}

void ModelDatabaseButton::importBrenlowCSV()
{
    auto* form = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    auto* grid = form->addGridLayoutWidget(0, 3, 3);
    FileSelectorWidget_Grid shotFile(grid, 0, "Shot CSV file", true);
    FileSelectorWidget_Grid stationFile(grid, 1, "Station CSV file", true);
    const auto dialog = WidgetDialog::runModal("Import information from Brenlow CSV files", form);
    if (!dialog)
        return;
    // Both files are read before saveEdit starts. Either pointer may be null from here on, hence
    // the checks in the log lines and in the loop.
    const auto stations = readCsv(Utf8::toStd(stationFile.m_edit->text()), "Station");
    std::cout << "ModelDatabaseButton::importBrenlowCSV() sta->row_count() " << (stations ? stations->row_count() : 0)
              << std::endl;
    std::cout << "ModelDatabaseButton::importBrenlowCSV() staModel->row_count() "
              << m_model->m_stationTable->row_count() << std::endl;
    const auto shots = readCsv(Utf8::toStd(shotFile.m_edit->text()), "Shot");
    std::cout << "ModelDatabaseButton::importBrenlowCSV() sht->row_count() " << (shots ? shots->row_count() : 0)
              << std::endl;
    std::cout << "ModelDatabaseButton::importBrenlowCSV() shtModel->row_count() " << m_model->m_shotTable->row_count()
              << std::endl;
    if (!saveEdit([&] {
            // Pairs each CSV with the model table of the same kind, so station values go only to
            // stations and shot values only to shots.
            for (const auto& [csv, model, label] : {std::tuple{stations, m_model->m_stationTable, "sta "},
                                                    std::tuple{shots, m_model->m_shotTable, "sht "}}) {
                if (!csv)
                    continue;
                for (const std::string& name : csv->column_names()) {
                    if (!qualifies(name))
                        continue;
                    std::cout << "ModelDatabaseButton::importBrenlowCSV() " << label << name << std::endl;
                    // The suffix keeps the imported values apart from a model column of the same
                    // name: "DTA_VE1" is written to "DTA_VE1_Brenlow". The save on the next line
                    // has to use the same suffixed name.
                    interpColumn(csv, model, name, name + "_Brenlow");
                    m_model->geom_columnSave(name + "_Brenlow");
                }
            }
        }))
        return;
    emit modelModified();
}

// Its source would be this model's own tables, whatever database the caller names: each row's
// nearest point is the row itself, so the "import" would copy the column onto itself. Refused.
void ModelDatabaseButton::importGeomCoord(const std::string& name, bool, bool, const std::string& sourceColumn,
                                          const std::string& targetColumn)
{
    refuse("Import by coordinates",
           "Importing column \"" + sourceColumn + "\" of \"" + name + "\" into \"" + targetColumn +
               "\" by coordinates is not available: it would read this model's own tables instead of \"" + name +
               "\", so no column was changed.");
}

// A refusal the user reads in a box and the log keeps; not an error report, so that pressing an
// entry often neither fills the log with backtraces nor ends the process.
void ModelDatabaseButton::refuse(const std::string& title, const std::string& text)
{
    std::cout << "ModelDatabaseButton: " << text << std::endl;
    QMessageBox::information(this, Utf8::toQt(title), Utf8::toQt(text), QMessageBox::Ok);
}

// The fields of the form are not read. Accepting it leads to the refusal box, while cancelling
// closes it without a message.
void ModelDatabaseButton::importProjectCoords()
{
    auto* form = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    form->addWidget(new RefractionProject_ColumnWidget(), 0);
    form->addGridLayoutWidget(0, 3, 3)->addLabelLineEdit("Modify (or create) this column", "", 0, nullptr, nullptr);
    if (WidgetDialog::runModal("Import using a Project geometry database", form))
        refuse("Import using a Project geometry database", ProjectImportNotAvailable);
}

// Follows the same pattern as importProjectCoords, with a column chooser for model databases:
// accepting only shows the refusal text.
void ModelDatabaseButton::importModelCoords()
{
    auto* form = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    form->addWidget(new ModelGeometry_ColumnWidget("Select column from model database", false), 0);
    form->addGridLayoutWidget(0, 3, 3)->addLabelLineEdit("Modify (or create) this column", "", 0, nullptr, nullptr);
    if (WidgetDialog::runModal("Import using a Model geometry database", form))
        refuse("Import using a Model geometry database", ModelImportNotAvailable);
}

// Refuses at once, without opening a form first.
void ModelDatabaseButton::diffModelCoords()
{
    refuse("Difference using a Model geometry database", ModelDifferenceNotAvailable);
}

// Overwrites the model's geometry columns from the merge after the user confirms.
// project_exportGeomToProject is the opposite direction.
void ModelDatabaseButton::project_importGeomFromProject()
{
    Tools_HTML html;
    html.html_paragraph(std::string("The Easting, Northing, Elevation and Polarity ") +
                        " of the model will be modified using the current Merge coordinates.");
    auto* browser = new QTextBrowser();
    browser->setHtml(Utf8::toQt(html.html_end()));
    if (!WidgetDialog::runModal("Update Model coordinates", browser))
        return;
    // A change of the model the user asked for (not the merge's bringing in step): its
    // columns and history line are one save.
    if (!saveEdit([&] {
            // Both tables receive all four columns before the first geom_columnSave below, so what
            // is saved for a column already holds the new station and shot values.
            for (const auto& [model, merge] : {std::pair{m_model->m_stationTable, m_merge->geometry_Station()},
                                               std::pair{m_model->m_shotTable, m_merge->geometry_Shot()}})
                for (const char* column : kGeometry)
                    model->column_copy(column, merge);
            for (const char* column : kGeometry)
                m_model->geom_columnSave(column);
            m_model->history_add("===== Geometry modified - imported from project =====", true, true, false);
            m_model->history_save();
        }))
        return;
    emit modelModified();
}

// Copies the model's geometry into the merge, matching rows by ID and not by position in the
// table. The model itself is only read, so there is no saveEdit and no modelModified.
void ModelDatabaseButton::project_exportGeomToProject()
{
    Tools_HTML html;
    html.html_paragraph(std::string("The Easting, Northing, Elevation and Polarity ") +
                        " of the model will be copied to the Merge coordinates.");
    html.html_paragraph(std::string("The coordinates of the other models owned by the Merge ") +
                        "(tomography, delay time) will not be modified." +
                        " The new Merge coordinates may be imported into other models " + " by selecting " +
                        "\"import geometry from Merge\"");
    html.html_paragraph("The original Merge coordinates  are stored in Easting_Initial etc ");
    auto* browser = new QTextBrowser();
    browser->setHtml(Utf8::toQt(html.html_end()));
    if (!WidgetDialog::runModal("Update Merge coordinates", browser))
        return;
    // Only rows the model holds are copied: the merge's geometry outside the model stays.
    for (const auto& [merge, model, id] : {std::tuple{m_merge->geometry_Station(), m_model->m_stationTable, "StationID"},
                                           std::tuple{m_merge->geometry_Shot(), m_model->m_shotTable, "ShotID"}}) {
        model->prepMapID();
        // Without the ID column on both sides rows cannot be matched, so this pair of tables is
        // skipped and the other one is still handled.
        const int32_t idc = merge->column_indexIfValid(id, -1);
        const int32_t modelId = model->column_indexIfValid(id, -1);
        if (idc < 0 || modelId < 0)
            continue;
        // Maps each ID to its row in the model, so that the merge's rows can be looked up without
        // scanning the model each time. If an ID occurs twice in the model, the later row replaces
        // the earlier one.
        std::map<int64_t, uint64_t> rows;
        for (uint64_t r = 0; r < model->row_count(); ++r)
            rows[model->getInt64(r, static_cast<size_t>(modelId))] = r;
        for (const char* column : kGeometry) {
            // A geometry column the model lacks is passed over, which leaves the merge's values
            // for it as they are.
            const int32_t from = model->column_indexIfValid(column, -1);
            if (from < 0)
                continue;
            // The model's type decides how values travel. Integers go through int64 because a
            // double holds whole numbers exactly only up to 2^53; the other types go through
            // double.
            const int32_t type = model->column_datatype(static_cast<size_t>(from));
            const bool integer = type == DataType::Int32 || type == DataType::Int64;
            const auto to = static_cast<size_t>(merge->column_index(column, type));
            // Walks the merge's rows, not the model's. If the model holds IDs 1 and 2 and the
            // merge 1, 2 and 3, rows 1 and 2 are overwritten and row 3 keeps its coordinates.
            for (uint64_t r = 0; r < merge->row_count(); ++r) {
                const auto found = rows.find(merge->getInt64(r, static_cast<size_t>(idc)));
                if (found == rows.end())
                    continue;
                if (integer)
                    merge->putInt64(r, to, model->getInt64(found->second, static_cast<size_t>(from)));
                else
                    merge->putDouble(r, to, model->getDouble(found->second, static_cast<size_t>(from)));
            }
        }
    }
    // Saved after the loop over both tables, so each column is written once, with its station and
    // shot values in place.
    for (const char* column : kGeometry)
        m_merge->geometry_columnSave(column);
    m_merge->geometry_computeDistanceMoved();
    m_merge->history_add("===== Project geometry modified =====", true, true, false);
    m_merge->history_add("Modified using " + m_model->m_modelType + " model " + m_model->m_name,
                         false, false, true);
}

// ---- column edits -------------------------------------------------------------------------------

void ModelDatabaseButton::columnAddition()
{
    // The union covers both tables, so a listed name may exist in only one of them. The same
    // applies to the other column forms.
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* a = grid->addLabelComboStringList("Column 1", 0, names, nullptr, nullptr);
    ComboStringList* b = grid->addLabelComboStringList("Column 2", 1, names, nullptr, nullptr);
    QLineEdit* scalarEdit = grid->addLabelLineEdit("Scalar", "-1", 2, nullptr, nullptr);
    grid->addLabel("Output = ", 3, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addBlueLabel("Column1 + Scalar * Column2", 3, 1);
    QLineEdit* output = grid->addLabelLineEdit("Output columns", "", 4, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Add two columns using scalar", grid);
    if (!dialog)
        return;
    // The result is Column1 + Scalar * Column2. With the preset -1 it is a difference: 1200 and
    // 1150 give 50.
    const double scalar = Tools_Qt::getDoubleLimits(scalarEdit, 1, -1e10, 1e10);
    const std::string result = Utf8::toStd(output->text());
    // Without an output name there is nowhere to put the result, so the slot ends before any table
    // is touched.
    if (result.empty())
        return;
    // The lambda still reads the two combo boxes, so the dialog is kept in a local variable until
    // the save has run.
    if (!saveEdit([&] {
            for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable})
                table->column_simpleadd(Utf8::toStd(a->currentText()), Utf8::toStd(b->currentText()), scalar, result);
            m_model->geom_columnSave(result);
        }))
        return;
    emit modelModified();
}

void ModelDatabaseButton::interpolateBad()
{
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* column = grid->addLabelComboStringList("Column", 0, names, nullptr, nullptr);
    QLineEdit* minEdit = grid->addLabelLineEdit("Min valid", "-999", 1, nullptr, nullptr);
    QLineEdit* maxEdit = grid->addLabelLineEdit("Max valid", "999", 2, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Interpolate bad values", grid);
    if (!dialog)
        return;
    // An unreadable bound falls back to its preset, not to a value that makes almost all "bad".
    const double minimum = Tools_Qt::getDoubleLimits(minEdit, -999, -1e10, 1e10);
    // The two bounds describe the valid range. With the presets -999 and 999 a value of 1500 lies
    // outside it and counts as bad.
    const double maximum = Tools_Qt::getDoubleLimits(maxEdit, 999, -1e10, 1e10);
    const std::string name = Utf8::toStd(column->currentText());
    // The interpolator gets both tables together, and the result is saved under the name of the
    // column that was chosen, so the edit replaces values in place.
    if (!saveEdit([&] {
            Interpolator_Geometry(300, m_model->m_shotTable, m_model->m_stationTable)
                .interpolate(name, minimum, maximum, "Unused", -1e20, 1e20);
            m_model->geom_columnSave(name);
        }))
        return;
    emit modelModified();
}

void ModelDatabaseButton::computeOutlier()
{
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* input = grid->addLabelComboStringList("Input column", 0, names, nullptr, nullptr);
    QLineEdit* output = grid->addLabelLineEdit("Output column", "Outlier", 1, nullptr, nullptr);
    QLineEdit* radiusEdit = grid->addLabelLineEdit("Smooth radius (ft/m)", "1000", 2, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal("Outlier computation", grid);
    if (!dialog)
        return;
    const double radius = Tools_Qt::getDoubleLimits(radiusEdit, 1000, 10, 20000);
    const std::string out = Utf8::toStd(output->text());
    // The wait cursor is set inside the lambda, so it shows only once the computation really
    // starts, not while the form is open.
    const bool saved = saveEdit([&] {
        setCursor(Qt::WaitCursor);
        m_model->geomEdit_ComputeOutlier(Utf8::toStd(input->currentText()), out, radius);
        setCursor(Qt::ArrowCursor);
        m_model->geom_columnSave(out);
    });
    // If the computation leaves the lambda early, the reset inside it does not run. This one
    // follows saveEdit in either case, so a failed edit does not leave the wait cursor on the
    // button.
    setCursor(Qt::ArrowCursor);
    if (!saved)
        return;
    std::cout << "ModelDatabaseButton::computeOutlier() " << out << std::endl;
    emit modelModified();
}

// ---- polygon edits ------------------------------------------------------------------------------

bool ModelDatabaseButton::polygonValid()
{
    if (m_merge->polygon_temp_valid())
        return true;
    QMessageBox::critical(this, "Cannot update", "Polygon not valid", QMessageBox::Ok);
    return false;
}

// Rebuilds the values on one side of the polygon from those on the other. A grid is made from the
// side that is to stay, then copied back only to the side being replaced.
void ModelDatabaseButton::poly_interpolate(bool inside, const std::string& title)
{
    if (!polygonValid())
        return;
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* column = grid->addLabelComboStringList("Select column", 0, names, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal(Utf8::toQt(title), grid);
    if (!dialog)
        return;
    const std::string name = Utf8::toStd(column->currentText());
    auto polygon = m_merge->polygon_temp_get();
    // Set inside the lambda and read after it. A grid that could not be made leaves it false, and
    // then modelModified is not emitted even if saveEdit returned true.
    bool made = false;
    if (!saveEdit([&] {
            // The choice looks reversed but is not: editing inside needs the values outside as its
            // source, and the other way round. The side code in the copy below names the target, 1
            // for inside and 2 for outside.
            made = inside ? m_model->grid_CreateFromTables_use_outside_polygon(name, polygon)
                          : m_model->grid_CreateFromTables_use_inside_polygon(name, polygon);
            if (made)
                m_model->grid_CopyToTables(name, 0.0f, true, polygon, inside ? 1 : 2, "", 0, 0, 0);
        }) ||
        !made)
        return;
    emit modelModified();
}

// Converts a radius to grid nodes, rounded down plus one, and keeps the result between 3 and 200.
// Radius 1000 at spacing 55 gives 18 + 1 = 19; radius 100 at spacing 110 gives 1, raised to 3;
// radius 1000000 at spacing 50 gives 20001, cut to 200.
int ModelDatabaseButton::smoothHalfWidth(double radius, double spacing)
{
    int n = static_cast<int>(radius / spacing) + 1;
    n = std::min(n, 200);
    return std::max(n, 3);
}

void ModelDatabaseButton::poly_smooth(bool inside, const std::string& title)
{
    if (!polygonValid())
        return;
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* column = grid->addLabelComboStringList("Select column", 0, names, nullptr, nullptr);
    QLineEdit* radiusEdit = grid->addLabelLineEdit("Smooth radius (ft/m)", "0", 1, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal(Utf8::toQt(title), grid);
    if (!dialog)
        return;
    const std::string name = Utf8::toStd(column->currentText());
    // The whole column is gridded, not just one side of the polygon, so smoothing near the border
    // draws on values from both sides. A null grid ends the edit without a change.
    auto values = m_model->grid_CreateFromTables_array(name, -1e12f, 1e12f);
    if (!values)
        return;
    const double radius = Tools_Qt::getDoubleLimits(radiusEdit, 1000, 100, 1000000);
    // Smoothing changes only this array. The tables are first touched by the copy inside saveEdit,
    // which is limited to the chosen side.
    values->smooth(smoothHalfWidth(radius, m_model->m_modelGrid->m_nodeSpacingH));
    std::cout << "ModelDatabaseButton::poly_smooth " << " min " << values->min() << "   max " << values->max()
              << std::endl;
    if (!saveEdit([&] {
            m_model->grid_CopyToTables(name, values, true, m_merge->polygon_temp_get(), inside ? 1 : 2, "", 0, 0, 0);
        }))
        return;
    emit modelModified();
}

// Works on the table rows directly, without a grid. The outside argument is 0 to set the rows
// inside the polygon and nonzero to set those outside.
void ModelDatabaseButton::poly_constant(int outside, const std::string& title)
{
    if (!polygonValid())
        return;
    std::vector<std::string> names = m_model->geom_columns_union();
    auto* grid = gridForm();
    ComboStringList* column = grid->addLabelComboStringList("Select column", 0, names, nullptr, nullptr);
    QLineEdit* valueEdit = grid->addLabelLineEdit("Value", "0", 1, nullptr, nullptr);
    const auto dialog = WidgetDialog::runModal(Utf8::toQt(title), grid);
    if (!dialog)
        return;
    const double value = Tools_Qt::getDoubleLimits(valueEdit, 0, -1e20, 1e20);
    const std::string name = Utf8::toStd(column->currentText());
    auto polygon = m_merge->polygon_temp_get();
    if (!saveEdit([&] {
            for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
                const int32_t c = table->column_indexIfValid(name, -1);
                const int32_t x = table->column_indexIfValid("Easting", -1);
                const int32_t y = table->column_indexIfValid("Northing", -1);
                // A table without the chosen column or without coordinates is left alone, so a
                // column found only in the shot table is edited there and the stations are
                // skipped.
                if (c < 0 || x < 0 || y < 0)
                    continue;
                for (uint64_t r = 0; r < table->row_count(); ++r) {
                    const bool in = polygon->contains(table->getDouble(r, static_cast<size_t>(x)),
                                                      table->getDouble(r, static_cast<size_t>(y)));
                    // Selects the wanted side in one comparison. With outside 0 the left part is
                    // true, so rows with in true are written; with outside 1 it is false, so rows
                    // with in false are written.
                    if ((outside == 0) == in)
                        table->putDouble(r, static_cast<size_t>(c), value);
                }
            }
            m_model->geom_columnSave(name);
        }))
        return;
    emit modelModified();
}

void ModelDatabaseButton::polygon_InterpolateInside()
{
    poly_interpolate(true, "Interpolate inside polygon");
}

void ModelDatabaseButton::polygon_InterpolateOutside()
{
    poly_interpolate(false, "Extrapolate outside polygon");
}

void ModelDatabaseButton::polygon_SmoothInside()
{
    poly_smooth(true, "Smooth inside polygon");
}

void ModelDatabaseButton::polygon_SmoothOutside()
{
    poly_smooth(false, "Smooth outside polygon");
}

// Passes 0 for inside, whereas the interpolate and smooth entries pass true for the same side.
// Mixing up the two conventions would edit the opposite side.
void ModelDatabaseButton::polygon_SetConstantInside()
{
    poly_constant(0, "Set value inside polygon");
}

void ModelDatabaseButton::polygon_SetConstantOutside()
{
    poly_constant(1, "Set value outside polygon");
}

} // namespace Velmora
