#pragma once

// A band above or below a gather plot that plots one trace header of the drawn traces as
// markers on its own vertical scale, with the current trace marked; a press chooses the header.

#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Gather;

class GatherPlot_HeaderWidget : public Painter_CompositeWidget_HeaderWidget {
    Q_OBJECT
public:
    explicit GatherPlot_HeaderWidget(int height);

    void setFadeColors(QColor top, QColor bottom);

    std::shared_ptr<Gather> m_gather;
    std::string m_headerTable = "Trace";
    std::string m_headerColumn = "Offset";
    int64_t m_shotID = -9999;
    int64_t m_stationID = -9999;
    QColor m_fadeTop = QColor(233, 233, 233);
    QColor m_fadeBottom = QColor(200, 200, 200);
    QColor m_markerColor = QColor(255, 0, 0);
    QColor m_titleColor = QColor(0, 0, 0);

public slots:
    void handleAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace Velmora
