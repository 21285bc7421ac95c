#pragma once

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ModelWork.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class AANS_Model;
class DataStore;
class Model_Base;
class Model_DT;
class ModelGeometry_ColumnWidget;
class Program_Merge;
class Table;
class TomoVNS;

// The one-pass statics form: settles both datums (kept, copied from the merge or reset to a
// constant), computes elevation statics when needed, computes the model statics of a delay-time,
// VNS or AANS model into "Statics_<name>", ties them, writes the history and saves. The model's
// changes are one save, made only over the save the model holds (ModelEditSave); the datums go
// into the merge's tables once it is made. What the model and merge hold is read once, when the
// form is built; a VNS or AANS model computes into the object every window of it holds: another
// object of its folder that a window of this program announces meanwhile (ModelWork::modelRead)
// is the one the form computes into.
class StaticsComputationWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    StaticsComputationWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> modelDT,
                             std::shared_ptr<TomoVNS> modelVNS, std::shared_ptr<AANS_Model> modelAANS);

    // Runs the whole computation (after the dialog was accepted); true when the model's changes
    // were saved. A save refused (the model another window or job saved since, or its folder
    // held) is said to the user and readAgain emitted; nothing of it reaches the merge.
    bool do_stuff();
    // Elevation statics at the replacement velocity into both model tables.
    void elevation();
    // A column from the merge's tables into the model's (rows by ID, -9999 where the merge has
    // no such row), saved.
    void copyFromProjectToModel(const std::string& name);
    // The other way, saved through the merge.
    void copyFromModelToProject(const std::string& name);

    // Shared with the statics button: a model column into the merge's tables (rows by ID, -9999
    // where the model has no such row), saved through the merge.
    static void copyModelColumnToMerge(Program_Merge& merge, Model_Base& model, const std::string& name);
    // 1000 × (final datum − (elevation − max(depth, 0))) / V into "Statics_Elevation" of the
    // station and then the shot table of the model, saved.
    static void elevationStatics(Model_Base& model, double replacementVelocity);
    // The statics of the AANS, else the VNS, else the delay-time model at replacement velocity v
    // into the column, tied to the target when asked (the delay-time model over -999..1999).
    static void modelStatics(const std::shared_ptr<Model_DT>& modelDT, TomoVNS* modelVNS, AANS_Model* modelAANS,
                             const std::string& column, bool tie, double target, bool useResidual, double scalar,
                             double v);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_modelDT;
    std::shared_ptr<TomoVNS> m_modelVNS;
    std::shared_ptr<AANS_Model> m_modelAANS;
    Model_Base* m_model = nullptr;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;

    bool m_elevationStaticsPresent = false;
    bool m_intermediateInModel = false;
    bool m_finalInModel = false;
    bool m_intermediateInMerge = false;
    bool m_finalInMerge = false;
    bool m_initialising = true;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_repVel = nullptr;
    QCheckBox* m_residual = nullptr;
    QLineEdit* m_residualScalar = nullptr;
    QCheckBox* m_computeElevation = nullptr;
    QComboBox* m_intermediateOptions = nullptr;
    QLineEdit* m_intermediate = nullptr;
    QComboBox* m_finalOptions = nullptr;
    QLineEdit* m_final = nullptr;
    QComboBox* m_tieOptions = nullptr;
    ModelGeometry_ColumnWidget* m_chooser = nullptr;

signals:
    // The model holds another save than its folder, or its save was refused: it is to be read again.
    void readAgain();

public slots:
    void handle_combo(int index);
    // The VNS or AANS model of that folder from now on, with its tables.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

private:
    // The datum kept, taken from the merge, or set; true when the merge is to take it from the
    // model once the model is saved.
    bool settleDatum(const std::string& column, bool inModel, bool inMerge, QComboBox* options, QLineEdit* field,
                     const char* historyFormat, const char* printed);
    double replacementVelocity();
    // The model's part of do_stuff, inside its save; the datums the merge is to take from the
    // model once it is saved go into toMerge.
    void compute(const std::string& column, bool useResidual, double scalar, std::vector<std::string>& toMerge);
};

} // namespace Velmora
