/*
 * Builds the header bands around a gather plot, ties how many are visible to combo boxes, and
 * passes them the gather they draw. A window calls addPickerBands once to create the full sets and
 * set the starting choices, then showPickerBands to apply those choices, and again whenever a
 * combo changes. Bands are never created or removed on a change, only shown or hidden, so a band
 * keeps its chosen header while hidden.
 */
#include "Graphics/GatherPlotBands.h"

#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/Painter_CompositeWidget.h"

#include <QColor>
#include <QComboBox>
#include <QString>

namespace Velmora::GatherPlotBands {

std::vector<GatherPlot_HeaderWidget*> addPlotBands(Painter_CompositeWidget* plot, int count, bool below)
{
    std::vector<GatherPlot_HeaderWidget*> bands;
    for (int k = 0; k < count; ++k) {
        auto* band = new GatherPlot_HeaderWidget(60);
        if (below)
            plot->addFooterWidget(band);
        else
            plot->addHeaderWidget(band);
        bands.push_back(band);
    }
    return bands;
}

std::vector<GatherText_HeaderWidget*> addTextBands(Painter_CompositeWidget* plot, int count)
{
    std::vector<GatherText_HeaderWidget*> bands;
    for (int k = 1; k <= count; ++k) {
        auto* band = new GatherText_HeaderWidget(24);
        // k counts from 1, so bands 1, 3 and 5 get the (200, 255, 255) fade and bands 2 and 4 the
        // (200, 255, 200) one.
        band->setFadeColors(k % 2 == 1 ? QColor(200, 255, 255) : QColor(200, 255, 200), QColor(255, 255, 255));
        plot->addHeaderWidget(band);
        bands.push_back(band);
    }
    return bands;
}

void addCountItems(QComboBox* combo, int count)
{
    // "None" takes index 0, so an item's index equals the number it shows; showPickerBands passes
    // currentIndex() on as a count because of this.
    combo->addItem("None");
    for (int k = 1; k <= count; ++k)
        combo->addItem(QString::number(k));
}

void showFirst(const std::vector<GatherPlot_HeaderWidget*>& bands, int count)
{
    // The cast keeps the comparison signed: a combo with no selection gives -1, which hides every
    // band instead of turning into a huge unsigned count.
    for (size_t k = 0; k < bands.size(); ++k)
        bands[k]->setVisible(static_cast<int>(k) < count);
}

void showFirst(const std::vector<GatherText_HeaderWidget*>& bands, int count)
{
    for (size_t k = 0; k < bands.size(); ++k)
        bands[k]->setVisible(static_cast<int>(k) < count);
}

void setGather(const std::vector<GatherPlot_HeaderWidget*>& bands, const std::shared_ptr<Gather>& gather)
{
    // Each band shares ownership of the gather. No repaint is requested here, and a null gather
    // leaves the bands with just their background.
    for (auto* band : bands)
        band->m_gather = gather;
}

void setGather(const std::vector<GatherText_HeaderWidget*>& bands, const std::shared_ptr<Gather>& gather)
{
    for (auto* band : bands)
        band->m_gather = gather;
}

void addPickerBands(Painter_CompositeWidget* plot, QComboBox* headerPlotCombo, QComboBox* footerPlotCombo,
                    QComboBox* headerTextCombo, std::vector<GatherPlot_HeaderWidget*>& headerPlots,
                    std::vector<GatherPlot_HeaderWidget*>& footerPlots,
                    std::vector<GatherText_HeaderWidget*>& headerTexts)
{
    addCountItems(headerPlotCombo, 2);
    headerPlots = addPlotBands(plot, 2);
    // This only selects the starting item; the bands themselves follow at the next
    // showPickerBands.
    headerPlotCombo->setCurrentIndex(1);
    addCountItems(footerPlotCombo, 2);
    footerPlots = addPlotBands(plot, 2, true);
    footerPlotCombo->setCurrentIndex(0);
    addCountItems(headerTextCombo, 5);
    headerTexts = addTextBands(plot, 5);
    headerTextCombo->setCurrentIndex(3);
}

void showPickerBands(Painter_CompositeWidget* plot, const QComboBox* headerPlotCombo, const QComboBox* footerPlotCombo,
                     const QComboBox* headerTextCombo, const std::vector<GatherPlot_HeaderWidget*>& headerPlots,
                     const std::vector<GatherPlot_HeaderWidget*>& footerPlots,
                     const std::vector<GatherText_HeaderWidget*>& headerTexts)
{
    showFirst(headerPlots, headerPlotCombo->currentIndex());
    showFirst(footerPlots, footerPlotCombo->currentIndex());
    showFirst(headerTexts, headerTextCombo->currentIndex());
    plot->placeWidgets();
}

} // namespace Velmora::GatherPlotBands
