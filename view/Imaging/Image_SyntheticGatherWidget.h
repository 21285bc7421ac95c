#pragma once

// The "Synthetic" tab of the image gather viewer: a common-image gather of one flat event, 300
// depth traces over angles up to 45 degrees and all azimuths, each holding a noisy wavelet where
// the event images when migrated with the perturbed velocity instead of the actual one. Every
// synthetic() draws new noise from the system's random source; the headers depend only on the
// entries. test_residual prints the velocity that the tracker's picks on it give back.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class Gather;
class GridLayoutWidget;
class Image_Gather_Tools;

class Image_SyntheticGatherWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    Image_SyntheticGatherWidget();

    std::shared_ptr<Gather> synthetic();
    void test_residual(std::shared_ptr<Image_Gather_Tools> tools);

    GridLayoutWidget* m_grid = nullptr;
    int m_row = 0;
    QCheckBox* m_chkCreate = nullptr;
    QLineEdit* m_leActualVelocity = nullptr;
    QLineEdit* m_lePerturbedVelocity = nullptr;
    QLineEdit* m_leDepth = nullptr;
    QLineEdit* m_leInterval = nullptr;

    static constexpr int TraceCount = 300;

signals:
    void changed();

public slots:
    void handle_check();
    void handle_change();
};

} // namespace Velmora
