#pragma once

// The band above a dispersion plot that carries the pick-mode label, so that the label never
// hides a part of the image; it draws what the mode label renderable would draw, at its left.

#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"

#include <memory>

namespace Velmora {

class SWI_PickMode_PR;

class SWI_PickModeBand : public Painter_CompositeWidget_HeaderWidget {
    Q_OBJECT
public:
    explicit SWI_PickModeBand(QWidget* parent = nullptr);

    // The label drawn; none draws an empty band.
    std::shared_ptr<SWI_PickMode_PR> m_label;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Velmora
