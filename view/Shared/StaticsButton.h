#pragma once

#include "Shared/ModelEditButton.h"

#include <memory>
#include <string>

class QCheckBox;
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

// "Statics" of the analysis windows: datums set, computed or imported into the model and copied
// into the merge's tables, elevation statics, model statics (alone or through the one-pass form)
// and the two exports of every statics column of the merge. Each change of the model is saved as
// one set, only over the save the model holds (ModelEditButton); what the merge takes from the
// model follows once it is saved.
class StaticsButton : public ModelEditButton {
    Q_OBJECT
public:
    explicit StaticsButton(std::shared_ptr<Program_Merge> merge);

    void setModelDT(std::shared_ptr<Model_DT> model);
    void setTomoVNS(std::shared_ptr<TomoVNS> model);
    void setTomoAANS(std::shared_ptr<AANS_Model> model);
    void setModel(std::shared_ptr<Model_Base> model);
    void resetTables();
    bool finalOK();
    bool intOK();
    void copyFromModelToProject(const std::string& name);
    void finish();
    void statics_widget_init(const std::shared_ptr<DataStore>& store, ModelGeometry_ColumnWidget* chooser,
                             QCheckBox* tie, QLineEdit* repVel, QLineEdit*, QLineEdit*);
    void statics_widget_save(const std::shared_ptr<DataStore>& store, ModelGeometry_ColumnWidget* chooser,
                             QCheckBox* tie, QLineEdit* repVel, QLineEdit*, QLineEdit*);

    // The export of every statics column of the merge in either form, as this button's entries
    // and the project window's "Database" menu run it: the models are read and the files written
    // on a worker that holds the merge, `window` greyed meanwhile and the call back at once. The
    // end is said in a box over the window: `done` followed by the folder (which then opens), the
    // reason nothing was exported, or that no model holds a statics column.
    static void runExport(QWidget* window, std::shared_ptr<Program_Merge> merge, bool oneFile, const QString& done);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_modelAANS;
    std::shared_ptr<TomoVNS> m_modelVNS;
    std::shared_ptr<Model_DT> m_modelDT;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;

signals:
    void modelModified();

public slots:
    void menu_Statics_ExportAll();
    void menu_Statics_ExportAll_OneFile();
    void statics_do_all();
    void statics_compute();
    void statics_elev();
    void final_setConst();
    void final_compute();
    void final_import();
    void int_setConst();
    void int_compute();
    void int_import();

private:
    void clearModels();
    bool haveModel(const char* operation);
    void setConst(const std::string& column, const QString& title, const QString& label, const char* history,
                  bool saveOptionsFirst);
    void computeDatum(const std::string& column, const QString& title, const char* shift, double shiftFallback,
                      const char* history);
    void importDatum(const std::string& column, const QString& title, const char* history);
    void exportAll(bool oneFile);
};

} // namespace Velmora
