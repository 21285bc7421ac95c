#pragma once

// The form that defines a new density model of a gravity project: the measured component files,
// the files that give the acquisition area, the surface and the acquisition elevation, and the
// model options. createNewModel() and createNewModelV2() work out the node grid from the ranges
// last read and create the model; a refused input shows a box and creates nothing.

#include "Shared/BoxLayoutWidget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class Bounds;
class ColorLabel;
class ComboStringList;
class GravityProject;
class Table;

class NewGravityModelWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    NewGravityModelWidget(std::shared_ptr<GravityProject> project, bool showPrismSizeOptions);

    // The node grid and options both create operations hand to the model.
    struct Geometry {
        double size = 0;          // s, horizontal prism size
        double buffer = 0;        // b, integration buffer
        double scalar = 1;        // k, surface scalar
        double bottom = 0;        // model bottom: min(k × Smin − 200, z)
        double ratio = 3;         // r, bottom / top prism height ratio
        int layers = 40;          // L
        int numBuffer = 0;        // nb
        int numX = 0;             // nx
        int numY = 0;             // ny
        double originX = 0;       // x0
        double originY = 0;       // y0
    };
    // Reads the option fields (writing the values used back) and computes the geometry of the
    // first (layered false) or the layered kind from the ranges last read.
    Geometry modelGeometry(bool layered);

    // True when a model was created.
    bool createNewModel();
    bool createNewModelV2();
    static void select_suffix(ComboStringList* combo, std::vector<std::string>& names, const std::string& suffix);

    std::shared_ptr<GravityProject> m_project;
    bool m_showPrismSizeOptions = false;
    QCheckBox* m_synthetic = nullptr;
    ComboStringList* m_comboArea = nullptr;
    ColorLabel* m_labelEasting = nullptr;
    ColorLabel* m_labelNorthing = nullptr;
    std::shared_ptr<Bounds> m_rangeE;
    std::shared_ptr<Bounds> m_rangeN;
    std::shared_ptr<Table> m_tableArea;
    QLineEdit* m_editBuffer = nullptr;
    ComboStringList* m_comboSurface = nullptr;
    QLineEdit* m_editScalar = nullptr;
    ColorLabel* m_labelSurface = nullptr;
    std::shared_ptr<Bounds> m_rangeSurface;
    std::shared_ptr<Table> m_tableSurface;
    ComboStringList* m_comboElevation = nullptr;
    ColorLabel* m_labelElevation = nullptr;
    std::shared_ptr<Bounds> m_rangeElevation;
    std::shared_ptr<Table> m_tableElevation;
    std::vector<ComboStringList*> m_components; // Txx, Txy, Txz, Tyy, Tyz, Tzz
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editBottom = nullptr;
    QLineEdit* m_editRatio = nullptr;
    QLineEdit* m_editSize = nullptr;
    ComboStringList* m_comboLayers = nullptr;
    ComboStringList* m_comboBlockSize = nullptr;

public slots:
    void doStuff();
    void handleElevation();
    void handleSurface();
    void handleLayerCount();

private:
    // The range of a column of the chosen file's table (kept in table), shown in the label.
    std::shared_ptr<Bounds> showRange(ComboStringList* combo, const std::string& column, double scale,
                                      ColorLabel* label, std::shared_ptr<Table>& table);
    // The model name when the inputs allow a model under it in the folder list; empty after a box.
    std::string checkedName(const std::vector<std::string>& existing);
    // The model's folder emptied to be made again; false, after a box saying why, while a work or
    // a reading of it runs here, another run holds it, or (windowed) a window of this program
    // shows it.
    bool emptied(const std::string& name, const std::string& folder, bool windowed);
    void addComponentGrids(const std::function<void(const std::string&, std::shared_ptr<Table>)>& add);
};

} // namespace Velmora
