#pragma once

#include <QColor>
#include <QWidget>

namespace Velmora {

// A colour swatch: a click opens the colour dialog on the current colour. A chosen colour is
// taken, painted and announced by colorChanged(); a cancelled dialog changes nothing. Owning
// windows read the colour directly.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit ColorPicker(QColor colour);

    QColor m_color;

signals:
    void colorChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Velmora
