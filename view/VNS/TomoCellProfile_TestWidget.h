#pragma once

// A small test window for the column-by-column travel times and ray path of a 2-D section: a
// synthetic section of three velocity bands, a shot at one end, the ray to a receiver at the
// other, both steps timed and the result drawn.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

namespace Velmora {

class AANS_Profile;
class Painter_CompositeWidget;

class TomoCellProfile_TestWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    TomoCellProfile_TestWidget();

    std::shared_ptr<AANS_Profile> m_profile;
    Painter_CompositeWidget* m_plot = nullptr;

public slots:
    void test_const_vel();
    void test_linear_vel();
};

} // namespace Velmora
