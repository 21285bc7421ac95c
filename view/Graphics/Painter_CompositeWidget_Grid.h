#pragma once

// A grid of up to 10 × 10 composite plot frames in which the first frame drives the view of all
// others: after each paint of the first frame every other frame shows its visible window.

#include <QWidget>

#include <vector>

namespace Velmora {

class Painter_CompositeWidget;

class Painter_CompositeWidget_Grid : public QWidget {
    Q_OBJECT
public:
    Painter_CompositeWidget_Grid(int rows, int cols, bool colourBarBottom, bool colourBarRight);

    // The frame at (row, col); the first frame for an index outside the grid.
    Painter_CompositeWidget* get(int row, int col);
    void placeWidgets();

    int m_rowCount = 1;
    int m_colCount = 1;
    std::vector<Painter_CompositeWidget*> m_frames;

public slots:
    void handleJustPainted(Painter_CompositeWidget* sender);
    void unzoomAll();
    void clearAll();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velmora
