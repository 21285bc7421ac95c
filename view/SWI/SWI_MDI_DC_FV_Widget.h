#pragma once

// The frequency-velocity dispersion sub-window: the active shot's dispersion image, its picks,
// optionally the curve of a stored inversion result at the shot; dispersion curves are picked
// with keys and drawn lines into the active pick list, the cursor position is published to the
// other windows (message 7) and the arrow keys step the active shot.

#include "SWI/SWI_DispersionPicking.h"

#include <QSplitter>

#include <memory>

namespace Velmora {

class PR_Array2D;
class UIH;

class SWI_MDI_DC_FV_Widget : public QSplitter, public SWI_DispersionPicking {
    Q_OBJECT
public:
    SWI_MDI_DC_FV_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                         std::shared_ptr<SWI_Math> workspace);
    ~SWI_MDI_DC_FV_Widget() override;

    std::shared_ptr<PR_Array2D> m_image;

public slots:
    void reload_solutions();
    void handle_message();
    void reload_plot();
    // The frequency fields' band, computed by the main window and drawn here.
    void apply_band();
    void handlePolyLine_Left_FV(UIH* sender);
    void handlePolyLine_Key_FV(UIH* sender);
    void handleMouseClick_FV(UIH* sender);
    void handleMouseMove_FV(UIH* sender);
    void handleKeyClick_FV(UIH* sender);

private:
    bool hasImage() const;
    // The frequency sample nearest x, clamped to the image; sets the workspace's pick cursor.
    double snapFrequency(double x);
};

} // namespace Velmora
