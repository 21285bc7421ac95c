#pragma once

// The row of menu buttons of the VNS workbench through which the user works on one VNS model:
// model-update and error jobs, layer edits, derived attributes, imports, exports, blending
// functions, and the database and statics tools. Every editing dialog starts with the new-model
// option box; getUpdateModel then gives the model to write: the window's own, or a full copy
// saved under the typed name (the original keeps its name on disk and in memory). Every edit and
// import is saved as one set, only over the save the window's model holds: a model another window
// or job saved since is read again (readAgain) rather than saved over, and the user is told.

#include "Shared/TomoAnalysisWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class QPushButton;

namespace Velmora {

class InterpSegy3D;
class Interpolator3D;
class Segy;
class SegyDictionary;
class TomoVNS;

class VNSAnalysisWidget : public TomoAnalysisWidget {
    Q_OBJECT
public:
    VNSAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);

    // The model an editing action writes: the window's model, or (box checked) a full copy saved
    // under the typed name. Null when that name is refused, or when the window's model holds
    // another save than its folder (a message says why, and readAgain); nothing was written then.
    std::shared_ptr<TomoVNS> getUpdateModel();

    // The interpolator lengths of the SEG-Y import: bin size, horizontal and vertical decay.
    struct SegyLengths {
        double bin = 0;
        double horizontal = 0;
        double vertical = 0;
    };
    static SegyLengths segyLengths(double nodeSpacing, double sampleSpacing, double horizontal, double vertical);
    // The text import's parse: lines of x, y, z, value (or x, y, ignored, z, value), points with a
    // value above 0.0001 into the interpolator; the first two lines echoed when echo is set.
    // Returns the points kept.
    static int64_t asciiPoints(const std::vector<std::string>& lines, Interpolator3D& interpolator, bool echo);

    // Seeds of the random test file's generators; empty: the system's random device. Tests put a
    // fixed source in its place.
    static std::function<uint32_t()> s_seedSource;

    std::shared_ptr<TomoVNS> m_model;
    // Whether the text listing's worker runs; its progress line shows meanwhile.
    bool exporting() const { return m_exporting; }
    QProgressBar* m_exportProgress = nullptr;
    QPushButton* m_anisotropyButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_modificationsButton = nullptr;

public slots:
    void refreshVNS();
    void handleWaterVelMod() override;
    void menu_Anisotropy_ImportDelayTime();
    void menu_Gravity_Gardner();
    void menu_Gravity_ComputeDensity();
    void menu_Gravity_ComputeAB();
    void menu_Shear_ImportSimpleVolume();
    void menu_Shear_ComputeRatio();
    void menu_Shear_ComputeAlphaBeta();
    void menu_Shear_Poisson();
    void menu_Analysis_Default();
    void menu_Analysis_ComputeError();
    void menu_Analysis_TestHTI();
    void menu_Analysis_DirectArrival();
    void menu_Analysis_SyntheticPicks();
    void menu_Analysis_SyntheticUpholes();
    void menu_Statics_Elevation();
    void menu_Statics();
    void menu_Statics_ExportAll();
    void menu_Modify_SetLayers();
    void menu_Modify_SetLayerVelocity();
    void menu_Modify_ResidualError();
    void menu_Modify_SmoothH();
    void menu_Modify_SmoothV();
    void menu_Modify_PolygonEdit();
    void menu_Modify_AsciiTest();
    void menu_Blend_Constant();
    void menu_Blend_Simple();
    void menu_Blend_DelayTime();
    void menu_Import_VNS();
    void menu_Import_GravityVolume();
    void menu_Import_ASCII();
    void menu_Import_SEGY();
    void menu_Import_DelayTime();
    void menu_Import_SWI();
    void menu_Import_SimpleVolume();
    void menu_Import_Uphole();
    void menu_Export_Segy();
    void menu_Export_Segy_CSV();
    void menu_Export_Ascii_Space();
    void menu_Export_Ascii_Template();
    void display_LaunchProfile();

protected:
    Model_Base& modelBase() const override;
    bool modelExists(const std::string& name) const override;
    bool saveModelTo(const std::string& folder, std::string& reason) override;
    void reopenModel(const std::string& name) override;

private:
    void importSimpleVolume(bool shear);
    // The SEG-Y export dialog and run; withGridFile adds the CSV grid row and exports over it.
    void export_Segy(bool withGridFile);
    // The window a long export greys: the VNS map window that holds this row, else the row.
    QWidget* exportWindow();

    bool m_exporting = false;
};

} // namespace Velmora
