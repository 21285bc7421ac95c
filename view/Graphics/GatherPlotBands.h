#pragma once

// The trace-header bands of a gather plot as the gather windows rig them: plot bands of 60
// pixels above or below the plot, text bands of 24 pixels above it whose fades alternate
// (200, 255, 255) and (200, 255, 200) to white from the first, combos that count them ("None",
// "1", …), the first bands of a count shown, and the gather every band reads.

#include <memory>
#include <vector>

class QComboBox;

namespace Velmora {

class Gather;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class Painter_CompositeWidget;

namespace GatherPlotBands {

std::vector<GatherPlot_HeaderWidget*> addPlotBands(Painter_CompositeWidget* plot, int count, bool below = false);
std::vector<GatherText_HeaderWidget*> addTextBands(Painter_CompositeWidget* plot, int count);
// "None", then "1" … count.
void addCountItems(QComboBox* combo, int count);

// The first count bands shown, the others hidden.
void showFirst(const std::vector<GatherPlot_HeaderWidget*>& bands, int count);
void showFirst(const std::vector<GatherText_HeaderWidget*>& bands, int count);

void setGather(const std::vector<GatherPlot_HeaderWidget*>& bands, const std::shared_ptr<Gather>& gather);
void setGather(const std::vector<GatherText_HeaderWidget*>& bands, const std::shared_ptr<Gather>& gather);

// The picking windows' set: two plot bands above and two below the plot and five text bands
// above, each counted by its combo, starting at one plot band above, none below and three text
// bands.
void addPickerBands(Painter_CompositeWidget* plot, QComboBox* headerPlotCombo, QComboBox* footerPlotCombo,
                    QComboBox* headerTextCombo, std::vector<GatherPlot_HeaderWidget*>& headerPlots,
                    std::vector<GatherPlot_HeaderWidget*>& footerPlots,
                    std::vector<GatherText_HeaderWidget*>& headerTexts);
// That set shown as its combos count, the plot laid out again.
void showPickerBands(Painter_CompositeWidget* plot, const QComboBox* headerPlotCombo, const QComboBox* footerPlotCombo,
                     const QComboBox* headerTextCombo, const std::vector<GatherPlot_HeaderWidget*>& headerPlots,
                     const std::vector<GatherPlot_HeaderWidget*>& footerPlots,
                     const std::vector<GatherText_HeaderWidget*>& headerTexts);

} // namespace GatherPlotBands
} // namespace Velmora
