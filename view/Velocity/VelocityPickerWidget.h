#pragma once

// The stacking-velocity picking window of one velocity analysis of a merge: options and the shot
// and station map on the left, a row of analysis panels (gather, velocity semblance) on the
// right. A map click chooses an analysis location and loads the nearest gather, which runs
// through the analysis's processing stream and the offset binning into every panel. Picks are
// saved into the analysis as they are made, every 10 s and when the window closes; imports
// replace the picks only when the file held at least one time-velocity pair. The RMS curves of the
// VNS and AANS models come from the object every window of the model holds: once a window of this
// program reads one again or saves a work into it (ModelWork::modelRead), the window takes the
// object announced and draws its curve again.

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ModelWork.h"

#include <QColor>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSplitter;
class QTimer;
class QToolButton;

namespace Velmora {

class AANS_Model;
class Array_Float_1D;
class ColorLabel;
class ComboStringList;
class DataStore;
class Gather;
class GatherDisplayWidget;
class ModelOpenNotice;
class PR_VelocityLocations;
class Painter_VerticalWidgets;
class PickCollection;
class PickLocation;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class SemblanceHotKeyWidget;
class StreamEditorWidget;
class TomoVNS;
class VelPick_Analysis_Base;
class VelocityManager;

class VelocityPickerWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    VelocityPickerWidget(std::shared_ptr<Program_Merge> merge, const std::string& name, int count);
    ~VelocityPickerWidget() override;

    QSplitter* createLeft();
    BoxLayoutWidget* mainOptionsWidget();
    BoxLayoutWidget* offsetOptionsWidget();
    BoxLayoutWidget* vnsOptionsWidget();
    std::shared_ptr<ScreenCapper> screenCapper();

    // ---- velocity files -----------------------------------------------------------------------
    // Each parser adds the file's time-velocity pairs to the collection and returns how many it
    // read; the collection is the caller's (a new one, so a file of the wrong shape loses
    // nothing).
    static int parse_Echos(const std::vector<std::string>& lines, PickCollection& picks);
    static int parse_Tgs(const std::vector<std::string>& lines, PickCollection& picks);
    static int parse_OpenCPS(const std::vector<std::string>& lines, PickCollection& picks);

    // ---- RMS velocity from a slowness column --------------------------------------------------
    // 100 slowness samples (ms per length unit) from the surface E down in steps of h, datum D,
    // replacement velocity Vr: RMS velocities against two-way time shifted by the datum time.
    // False (arrays untouched) for a step at or below 0 or a sample that is not finite and
    // positive.
    static bool computeRmsCurve(const Array_Float_1D& slowness, double h, double datum, double surface,
                                double replacementVelocity, Array_Float_1D& times, Array_Float_1D& velocities);

    // ---- data ---------------------------------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<VelocityManager> m_analysis;
    std::shared_ptr<PickLocation> m_location;
    float m_timeZero = 0;
    float m_sampleInterval = 4;
    int m_sampleCount = 1000;
    float m_endTime = 3996;
    std::string m_analysisMethod = "Eta";
    std::shared_ptr<Gather> m_inputGather;
    std::shared_ptr<Gather> m_processedGather;
    std::shared_ptr<Gather> m_binnedGather;

    int m_panelCount = 2;
    std::vector<ComboStringList*> m_combos;
    std::vector<QToolButton*> m_optionButtons;
    std::vector<QCheckBox*> m_mouseBoxes;
    std::vector<std::shared_ptr<DataStore>> m_panelStores;
    std::vector<std::shared_ptr<VelPick_Analysis_Base>> m_panels;

    std::shared_ptr<TomoVNS> m_vnsModel;
    std::string m_vnsName;
    std::shared_ptr<AANS_Model> m_aansModel;
    std::string m_aansName;
    std::shared_ptr<Array_Float_1D> m_vnsTimes;
    std::shared_ptr<Array_Float_1D> m_vnsVelocities;
    std::shared_ptr<Array_Float_1D> m_ansTimes;
    std::shared_ptr<Array_Float_1D> m_ansVelocities;

    std::shared_ptr<PR_VelocityLocations> m_locationsPR;
    std::shared_ptr<ScreenCapper> m_screenCapper;

    // ---- widgets ------------------------------------------------------------------------------
    ColorLabel* m_infoLabel = nullptr;
    ColorLabel* m_projectLabel = nullptr;
    QToolButton* m_cameraButton = nullptr;
    Painter_VerticalWidgets* m_plot = nullptr;
    RefractionMapWidget* m_map = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    SemblanceHotKeyWidget* m_hotKeys = nullptr;
    GatherDisplayWidget* m_gatherDisplay = nullptr;
    QComboBox* m_methodCombo = nullptr;
    QComboBox* m_locationCombo = nullptr;
    QLineEdit* m_spacingEdit = nullptr;
    QLineEdit* m_stretchEdit = nullptr;
    QLineEdit* m_minOffsetEdit = nullptr;
    QLineEdit* m_maxOffsetEdit = nullptr;
    QComboBox* m_binningCombo = nullptr;
    QLineEdit* m_binSizeEdit = nullptr;
    QLineEdit* m_maxTracesEdit = nullptr;
    QCheckBox* m_vnsBox = nullptr;
    // Why the chosen VNS model is not shown yet: another run holds it (read again until it opens).
    ModelOpenNotice* m_vnsOpen = nullptr;
    ComboStringList* m_vnsCombo = nullptr;
    QCheckBox* m_ansBox = nullptr;
    ComboStringList* m_ansCombo = nullptr;
    QLineEdit* m_datumEdit = nullptr;
    QLineEdit* m_replacementEdit = nullptr;
    QTimer* m_timer = nullptr;
    bool m_constructing = true;

public slots:
    void reloadVnsModels();
    void handleVnsMod();
    void computeVnsOverlay(bool performAnalysis);
    void handleAnsMod();
    void computeAnsOverlay(bool performAnalysis);
    void handleTomoDatumMod();
    void handleShiftAllTimes();
    void handleMaxStretch();
    void handleAnalysisSignal(int panelIndex, std::string horzAxis, std::string signal);
    void handleOffsetBinningCombo(int);
    void handleOffsetOptions();
    void handleWiggleDisplay();
    void saveAllOptions();
    void handleFirstWidgetPainted();
    void handleDisplay();
    void handleAnalysisCombo();
    void handleAnalysisMethodCombo(int);
    void handleLocationCombo(int);
    void handleMapLeftClick(double x, double y);
    // The map's gather of the current location, read again once a pick write it met has ended.
    void handleMapGatherRead();
    void handleStreamChanged();
    void import_EchosASCII();
    void import_TgsASCII();
    void import_OpenCPSASCII();
    // An object of a model announced: the VNS or AANS model of that folder the window holds is
    // replaced by it (or is it), and its curve computed and drawn again.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

private:
    // The chosen VNS model into m_vnsModel, opened without a wait for another run (m_vnsOpen).
    void chooseVnsModel();
    std::shared_ptr<VelPick_Analysis_Base> makePanel(int column, const std::string& type);
    void connectPanel(const std::shared_ptr<VelPick_Analysis_Base>& panel);
    void runPanels();
    void redrawMap();
    // The overlay of one model handed to every panel (null arrays: an emptied entry).
    void setOverlay(const std::string& name, QColor colour, const std::shared_ptr<Array_Float_1D>& times,
                    const std::shared_ptr<Array_Float_1D>& velocities, bool performAnalysis);
    void importFile(const QString& caption, int (*parse)(const std::vector<std::string>&, PickCollection&));
    // The datum and replacement velocity fields, read and written back.
    void tomoFields(double& datum, double& replacementVelocity);
    // The RMS curve of a sampled column into times and velocities; none (said once) when the
    // column has none.
    void storeCurve(const char* who, const Array_Float_1D& slowness, double h, double datum, double surface,
                    double replacementVelocity, std::shared_ptr<Array_Float_1D>& times,
                    std::shared_ptr<Array_Float_1D>& velocities);
};

} // namespace Velmora
