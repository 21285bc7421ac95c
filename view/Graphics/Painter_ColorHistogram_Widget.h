#pragma once

// The histogram of a plot's colour array: one bar per colour cell in the cell's colour over a value
// axis, counts on a linear or logarithmic scale; the mean and deviation go to a label.

#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace Velmora {

class Painter_ColorArray;

class Painter_ColorHistogram_Widget : public QWidget {
    Q_OBJECT
public:
    explicit Painter_ColorHistogram_Widget(QWidget* parent);

    // The grid counts of either scale for a largest count M (the ones below M are drawn).
    static std::vector<int> linearGrid(int maxCount);
    static std::vector<int> logGrid(int maxCount);
    // The mean and deviation of the counts into the label (every paint does this too); the
    // text is empty without counts.
    void updateLabel();
    QString labelText() const;

    std::shared_ptr<Painter_ColorArray> m_colorArray;
    bool m_log = true;
    double m_binWidth = 0.0;
    QPen m_pen;
    QFont m_font;
    QLabel* m_label = nullptr;

public slots:
    void handleColorScale();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawHistogram(QPainter& painter);
};

} // namespace Velmora
