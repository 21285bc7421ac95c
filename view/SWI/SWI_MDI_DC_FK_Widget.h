#pragma once

// The frequency-wavenumber dispersion sub-window: the active shot's frequency-wavenumber image,
// optionally flattened by a linear moveout, on which the same picks as in the frequency-velocity
// window are shown and made (stored as frequency and phase velocity f / k).

#include "SWI/SWI_DispersionPicking.h"
#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QCheckBox;

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class PR_Array2D;
class PolyLineUIH;
class SWI_LMO;
class SliderParameter_Double;
class UIH;

class SWI_MDI_DC_FK_Widget : public BoxLayoutWidget, public SWI_DispersionPicking {
    Q_OBJECT
public:
    SWI_MDI_DC_FK_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                         std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_DC_FK_Widget() override;

    // The moveout c + d·f, rounded to single precision as every conversion uses it.
    double lmo(double frequency) const;

    SliderParameter_Double* m_slope = nullptr;
    QCheckBox* m_applyMoveout = nullptr;
    double m_moveoutSlope = 0;
    double m_moveoutIntercept = 0;
    std::shared_ptr<Array_Float_2D> m_working;
    std::shared_ptr<Array_Float_1D> m_shifts;
    std::shared_ptr<SWI_LMO> m_lmo;
    std::shared_ptr<PR_Array2D> m_image;

public slots:
    void reload_solutions();
    void handleLMOSlider(QWidget*);
    void handle_message();
    void reload_plot();
    // The frequency fields' band, computed by the main window and drawn here.
    void apply_band();
    void load_dispersion_curve_plot_fk();
    void handlePolyLine_Left_FK(UIH*);
    void handlePolyLine_Key_FK(UIH*);
    void handlePolyLine_FK(std::shared_ptr<PolyLineUIH> line);
    void handleMouseClick_FK(UIH*);
    void handleMouseMove_FK(UIH*);
    void handleKeyClick_FK(UIH*);

private:
    bool hasImage() const;
    // The frequency row nearest x, clamped; sets the workspace's pick cursor.
    int32_t snapRow(double x);
};

} // namespace Velmora
