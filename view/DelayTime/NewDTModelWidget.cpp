/*
 * Builds the option fields beside the map plot and turns what is typed into grid extents, then
 * into a model folder. The fields reach m_extents through reloadPlot, which the constructor, the
 * angle and spacing fields, the button and createNewModel all share. Creation runs it once more,
 * so the saved model lies on the grid of the current fields.
 */
#include "DelayTime/NewDTModelWidget.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora {

NewDTModelWidget::NewDTModelWidget(std::shared_ptr<Program_Merge> merge) : NewModelGridWidget(std::move(merge))
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* options = column->addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_name = options->addLabelLineEdit("New model name", "", 0, nullptr, nullptr);
    m_angle = options->addLabelLineEdit("Angle (degrees CCW from east)", "0", 1, this, SLOT(reloadPlot()));
    // Starts at twice the merge's default node spacing, shown with six significant digits.
    m_spacing = options->addLabelLineEdit("Horizontal node spacing",
                                          QString::number(2 * m_merge->defaultNodeSpacing(), 'g', 6), 2, this,
                                          SLOT(reloadPlot()));
    m_waterVelocity =
        options->addLabelLineEdit("Water velocity", Utf8::toQt(waterVelocityText()), 3, nullptr, nullptr);
    column->addSpacing(12);
    column->addPushButton("Apply options...", 0, this, SLOT(reloadPlot()));
    column->addSpacing(12);
    GridLayoutGroupBox* description = column->addGridLayoutGroupBox("Model description", 0, 3, 3);
    m_inlineCount = description->addLabelLineEdit("Inline node count", "", 0, nullptr, nullptr);
    m_crosslineCount = description->addLabelLineEdit("Crossline node count", "", 1, nullptr, nullptr);
    m_inlineCount->setEnabled(false);
    m_crosslineCount->setEnabled(false);
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    addWidget(column);

    // reloadPlot uses m_plot at once, so the plot is added first.
    addPlot();
    reloadPlot();
}

NewDTModelWidget::~NewDTModelWidget() = default;

void NewDTModelWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    const double spacing = Tools_Qt::getDoubleLimits(m_spacing, 100, 2, 2000);
    const double angle = Tools_Qt::getDoubleLimits(m_angle, 0, -1000, 1000);
    // One spacing serves both grid directions, so the proposed cells are square.
    fitExtents(angle, spacing, spacing);
    m_inlineCount->setText(QString::number(m_extents->m_countU));
    m_crosslineCount->setText(QString::number(m_extents->m_countV));
    drawProposal();
}

bool NewDTModelWidget::createNewModel()
{
    const std::string name = clean(Utf8::toStd(m_name->text()));
    // Counts bytes of the cleaned name, so an empty or one-byte name ends here before any folder
    // is made.
    if (name.size() < 2)
        return false;
    QuandorFileSystem& qfs = QuandorFileSystem::singleton();
    const std::string folder = m_merge->path_sub("DelayTime") + "/" + name;
    // The existence test comes first: a folder already there is left as it is and path_create is
    // not called.
    if (qfs.path_exists(folder) || !qfs.path_create(folder))
        return false;
    reloadPlot();
    // Works on the extents that reloadPlot has just fitted, and comes before the constructor
    // below, which takes the merge's shot copy, station copy and grid.
    m_merge->rayPath_Prep(m_extents);
    {
        // The inner scope gives up this pointer to the model before rayPath_Clear runs on the
        // merge.
        auto model = std::make_shared<Model_DT>(folder, name, m_merge->m_rayPathShotCopy,
                                                m_merge->m_rayPathStationCopy, m_merge->m_rayPathGrid);
        // Put into the options before the save, so that Description.file carries the typed water
        // velocity.
        model->m_options->value_putDouble("WaterVelocity", Tools_Qt::getDoubleLimits(m_waterVelocity, 1500, 800, 6900));
        qfs.dataStore_save(folder + "/Description.file", model->m_options);
    }
    m_merge->rayPath_Clear();
    return true;
}

} // namespace Velmora
