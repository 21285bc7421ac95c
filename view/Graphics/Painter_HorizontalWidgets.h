#pragma once

// 1 to 10 plot rows stacked under one shared horizontal axis band. Every unzoom() gives all rows
// the same x window (the merged data extent, widened by 2 %, or the window locked by a drag on
// the shared band) and each row its own y extent; rows share the height by their weights.

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Bounds;
class PRInterface;
class Painter_ColorArray;
class Painter_HorizontalWidget;
class Painter_HorizontalWidgets_Row;
class Painter_Widget;
class UIH;

class Painter_HorizontalWidgets : public QWidget {
    Q_OBJECT
public:
    Painter_HorizontalWidgets(QWidget* parent, int rows);

    void addRenderable(int row, std::shared_ptr<PRInterface> renderable, int level);
    void addUIH(int row, std::shared_ptr<UIH> handler);
    void clearRenderables(int row);
    void clearUIH(int row);
    void forcePaint(int row);
    // The row's colour array; the first row's for an index outside the rows.
    std::shared_ptr<Painter_ColorArray> colorArray(int row);
    void setLogo(int row, const std::string& text);
    void setAxisTitle(int row, const QString& title);
    void setHorizontalTitle(const QString& title);
    void setHeightWeight(int row, int weight);
    void setColorVisible(int row, bool visible);
    void setColorVisible(bool visible);
    void setNumVisible(int count);
    void setPrint(int row, bool print);
    void setScaleMethod(int row, int method);
    void lockHorzAxis(double a, double b);
    void unlockHorzAxis();
    void lockVertAxis(int row, double a, double b);
    void unlockVertAxis(int row);
    void placeWidgets();

    bool m_debug = false;
    std::vector<Painter_HorizontalWidgets_Row*> m_rows;
    std::shared_ptr<Bounds> m_boundsX;
    std::shared_ptr<Bounds> m_boundsY;
    Painter_HorizontalWidget* m_hAxis = nullptr;
    int m_numVisible = 1;
    bool m_lockX = false;
    double m_lockXMin = 0;
    double m_lockXMax = 1;

public slots:
    void handleWidgetJustPainted(Painter_Widget* sender);
    void unzoom();
    void handleHorzAxis_Zoom(double left, double right);
    void handleHorzAxis_Unzoom();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool has(int row) const { return row >= 0 && row < int(m_rows.size()); }
};

} // namespace Velmora
