/*
 * Builds a row of selectors for each model to compare, above one shared plot, and fills the model
 * lists from the merge. The row selectors and the first button all lead to reloadAll, which goes
 * over every row again rather than the changed one. Row i is element i of each selector, label and
 * location vector, so these must keep the same length and order.
 */
#include "Refraction/LocationProfileWidget.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Location.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace Velmora {

// A negative row count becomes 0, which leaves the buttons and the plot without any rows.
LocationProfileWidget::LocationProfileWidget(std::shared_ptr<Program_Merge> merge, int rows)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_rowCount(std::max(0, rows))
{
    // Held until every row exists: reloadAll indexes the selector vectors up to m_rowCount, so a
    // call from a half-built grid would read past their ends.
    m_busy = true;
    BoxLayoutWidget* buttons = addHorizontalBoxLayoutWidget(0, 3, 3);
    buttons->addPushButton("Reload combo", 0, this, SLOT(reloadAll()));
    buttons->addPushButton("Reload plot", 0, this, SLOT(reloadPlots()));
    buttons->addStretch(10);

    GridLayoutWidget* grid = addGridLayoutWidget(0, 3, 3);
    for (int i = 0; i < m_rowCount; ++i) {
        QComboBox* type = grid->addCombo(i, 0, nullptr, nullptr);
        type->addItems({"VNS", "DT"});
        connect(type, SIGNAL(currentIndexChanged(int)), this, SLOT(handleModelType(int)));
        m_typeCombos.push_back(type);
        m_modelCombos.push_back(grid->addComboStringList(i, 1, this, SLOT(reloadAll())));
        m_secondCombos.push_back(grid->addComboStringList(i, 2, this, SLOT(reloadAll())));
        m_thirdCombos.push_back(grid->addComboStringList(i, 3, this, SLOT(reloadAll())));
        auto* label = new ColorLabel;
        grid->addWidget(label, i, 4);
        m_colorLabels.push_back(label);
    }
    Tools_Qt::fontResize(grid, -1, true);

    m_plot = new Painter_CompositeWidget(this, false, false, 1);
    addWidget(m_plot, 10);
    m_busy = false;
    reloadAll();
}

LocationProfileWidget::~LocationProfileWidget() = default;

void LocationProfileWidget::handleModelType(int)
{
    reloadAll();
}

void LocationProfileWidget::reloadPlots() {}

void LocationProfileWidget::reloadAll()
{
    if (m_busy)
        return;
    m_busy = true;
    // Each pass replaces the locations with new, empty ones, one per row.
    m_locations.clear();
    for (int i = 0; i < m_rowCount; ++i) {
        m_locations.push_back(std::make_shared<Location>());
        const size_t r = size_t(i);
        // Index 0 is "VNS", the first item added in the constructor; the other item, "DT", lists
        // delay-time models.
        if (m_typeCombos[r]->currentIndex() == 0) {
            std::vector<std::string> models = m_merge->vns_list();
            m_modelCombos[r]->insertList(models);
            const std::string name = Utf8::toStd(m_modelCombos[r]->currentText());
            // A name under three characters counts as no model chosen: "V1" or an empty selection
            // empties the row's further lists.
            if (name.size() < 3) {
                m_secondCombos[r]->clearList();
                m_thirdCombos[r]->clearList();
            } else {
                // Looked for, not used yet: what a model's locations are for is still open.
                const std::string path = m_merge->vns_path(name);
                if (!path.empty())
                    QuandorFileSystem::singleton().file_exists(path + "/locations.data");
            }
        } else {
            std::vector<std::string> models = m_merge->delayTime_list();
            m_modelCombos[r]->insertList(models);
        }
    }
    m_busy = false;
}

} // namespace Velmora
