#pragma once

// Rows that each choose a model type ("VNS" or "DT") and a model of one merge, above one plot,
// for comparing models at locations. The panel lists the models and looks for a VNS model's
// location file, but draws nothing yet: what its plot, its further selectors and colour labels
// hold is still open. Nothing in the suite opens it.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <vector>

class QComboBox;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class Location;
class Painter_CompositeWidget;
class Program_Merge;

class LocationProfileWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    LocationProfileWidget(std::shared_ptr<Program_Merge> merge, int rows);
    ~LocationProfileWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    int m_rowCount = 0;
    // Set while the panel is built and while reloadAll runs, so the selector changes it makes
    // itself return at once.
    bool m_busy = false;
    std::vector<std::shared_ptr<Location>> m_locations;
    std::vector<QComboBox*> m_typeCombos;
    std::vector<ComboStringList*> m_modelCombos;
    std::vector<ComboStringList*> m_secondCombos;
    std::vector<ComboStringList*> m_thirdCombos;
    std::vector<ColorLabel*> m_colorLabels;
    Painter_CompositeWidget* m_plot = nullptr;

public slots:
    void handleModelType(int);
    void reloadAll();
    void reloadPlots();
};

} // namespace Velmora
