#pragma once

#include "Shared/ModelEditButton.h"

#include <memory>
#include <string>

namespace Velmora {

class Model_Base;
class Program_Merge;
class Table;

// "Database" of the analysis windows: the SQL editor on the model's tables, columns imported from
// Brenlow CSV exports by position, the water velocity, geometry copies between model and merge,
// and the column and polygon edits of the model's shot and station tables. Each change of the
// model is saved as one set, only over the save the model holds (ModelEditButton).
class ModelDatabaseButton : public ModelEditButton {
    Q_OBJECT
public:
    ModelDatabaseButton(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_Base> model);

    // Nearest live value of one table's column written into another table's column; no save.
    void interpColumn(std::shared_ptr<Table> from, std::shared_ptr<Table> to, const std::string& fromColumn,
                      const std::string& toColumn);
    // Refused with a box: it would read this model's own tables, not the named database.
    void importGeomCoord(const std::string& name, bool useShot, bool useStation, const std::string& sourceColumn,
                         const std::string& targetColumn);
    void poly_interpolate(bool inside, const std::string& title);
    void poly_smooth(bool inside, const std::string& title);
    void poly_constant(int outside, const std::string& title);
    // The half-width in nodes of the polygon smoothing for a radius at a node spacing.
    static int smoothHalfWidth(double radius, double spacing);

    std::shared_ptr<Program_Merge> m_merge;

    // What the three entries without an implementation tell the user; none changes a column.
    static constexpr const char* ProjectImportNotAvailable =
        "Importing a column from the merge's geometry database by coordinates is not available in this "
        "version: no column of the model was changed.";
    static constexpr const char* ModelImportNotAvailable =
        "Importing a column from another model's geometry database by coordinates is not available in this "
        "version: no column of the model was changed.";
    static constexpr const char* ModelDifferenceNotAvailable =
        "Differences against another model's geometry database by coordinates are not available in this "
        "version: no column was computed.";

signals:
    void modelModified();
    void waterVelModified();

public slots:
    void openSQLEditor();
    void setWaterVelocity();
    void importBrenlowCSV();
    void importProjectCoords();
    void importModelCoords();
    void diffModelCoords();
    void columnAddition();
    void interpolateBad();
    void computeOutlier();
    void project_exportGeomToProject();
    void project_importGeomFromProject();
    void polygon_InterpolateInside();
    void polygon_InterpolateOutside();
    void polygon_SetConstantInside();
    void polygon_SetConstantOutside();
    void polygon_SmoothInside();
    void polygon_SmoothOutside();

private:
    bool polygonValid();
    void refuse(const std::string& title, const std::string& text);
};

} // namespace Velmora
