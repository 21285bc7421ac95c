/*
 * Builds the parts a stack window is made of and wires their signals to virtual slots, which a
 * derived window overrides where it wants to act. The constructor just stores the merge, so the
 * derived window must call the create methods and set m_map before it shows anything. From then on
 * showMap puts the two spiders on the map, and showSections fills the section plots and points the
 * same spiders at the new sections. Each repaint of a section plot also repaints the map.
 */
#include "Stack/StackSectionsWindow.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Stack/StackSections.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamSharedData.h"

#include <QTabWidget>

namespace Velmora {

StackSectionsWindow::StackSectionsWindow(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
}

StackSectionsWindow::~StackSectionsWindow() = default;

StreamEditorWidget* StackSectionsWindow::createStreamEditor(const std::string& fileName)
{
    // Made without a parent; the caller has to put it into a tab or layout, which then owns it.
    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    if (m_merge)
        m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/" + fileName);
    // Connected after the file name is set, so a change signalled while setting it does not reach
    // handleStreamEditor. StackWidget makes its editor before the section plots exist, and its
    // slot would then work on null plots.
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &StackSectionsWindow::handleStreamEditor);
    return m_streamEditor;
}

// Must run before showMap, which hands m_mapMove and m_mapClick to the map. The slots are virtual,
// so these connections reach the overrides of the derived window.
void StackSectionsWindow::createMapHandlers()
{
    m_mapMove = std::make_shared<MouseMoveUIH>();
    m_mapClick = MouseClickUIH::instance();
    m_mapLine = std::make_shared<LineDragUIH>();
    m_mapPolygon = std::make_shared<PolyLineUIH>();
    connect(m_mapMove.get(), &UIH::userEvent, this, &StackSectionsWindow::handleMapUIH_MouseMove);
    connect(m_mapClick.get(), &UIH::userEvent, this, &StackSectionsWindow::handleMapUIH_MouseClick);
    connect(m_mapLine.get(), &UIH::userEvent, this, &StackSectionsWindow::handleMapUIH_LineDrag);
    connect(m_mapPolygon.get(), &UIH::userEvent, this, &StackSectionsWindow::handleMapUIH_Polygon);
}

QTabWidget* StackSectionsWindow::createSectionTabs()
{
    auto* tabs = new QTabWidget();
    auto* splitter = new QSplitter(Qt::Vertical);
    m_inlinePlot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_crosslinePlot = new Painter_CompositeWidget(nullptr, true, false, 2);
    splitter->addWidget(m_inlinePlot);
    splitter->addWidget(m_crosslinePlot);
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 10);
    tabs->addTab(splitter, "Inline/crossline");
    // Both plots share one slot because the reaction is the same: it repaints m_map, which
    // therefore has to exist before either section is painted.
    connect(m_inlinePlot, &Painter_CompositeWidget::justPainted, this, &StackSectionsWindow::handleJustPaintedIC);
    connect(m_crosslinePlot, &Painter_CompositeWidget::justPainted, this, &StackSectionsWindow::handleJustPaintedIC);

    m_inlineMove = std::make_shared<MouseMoveUIH>();
    m_inlineKey = std::make_shared<KeyClickUIH>();
    m_crosslineMove = std::make_shared<MouseMoveUIH>();
    m_crosslineKey = std::make_shared<KeyClickUIH>();
    connect(m_inlineMove.get(), &UIH::userEvent, this, &StackSectionsWindow::handleInlineUIH_MouseMove);
    connect(m_inlineKey.get(), &UIH::userEvent, this, &StackSectionsWindow::handleInlineUIH_KeyClick);
    connect(m_crosslineMove.get(), &UIH::userEvent, this, &StackSectionsWindow::handleCrosslineUIH_MouseMove);
    connect(m_crosslineKey.get(), &UIH::userEvent, this, &StackSectionsWindow::handleCrosslineUIH_KeyClick);
    // The spiders have no section yet; showSections sets their m_ensemble. They are made here
    // once, so showMap must not be called before this method.
    m_inlineSpider = StackSections::sectionSpider(QColor(255, 0, 0));
    m_crosslineSpider = StackSections::sectionSpider(QColor(0, 0, 255));
    return tabs;
}

// Expects plots already emptied by clearSections and an inline section that is not null, since the
// inline plot is filled without a test.
void StackSectionsWindow::showSections(const QString& title, const std::shared_ptr<PR_Wiggles>& inlineWiggles,
                                       const std::shared_ptr<PR_Wiggles>& crosslineWiggles,
                                       const std::shared_ptr<Gather>& inlineSection,
                                       const std::shared_ptr<Gather>& crosslineSection)
{
    StackSections::showSection(m_inlinePlot, inlineWiggles, title, m_inlineMove, m_inlineKey);
    // Without a crossline section this plot stays as empty as clearSections left it.
    if (crosslineSection)
        StackSections::showSection(m_crosslinePlot, crosslineWiggles, title, m_crosslineMove, m_crosslineKey);
    // Both are assigned even when the crossline is null, so that its spider does not keep marking
    // the section shown before.
    m_inlineSpider->m_ensemble = inlineSection;
    m_crosslineSpider->m_ensemble = crosslineSection;
    StackSections::repaint(m_map);
}

void StackSectionsWindow::showMap(const std::shared_ptr<Stack_Old>& stack)
{
    StackSections::showMap(m_map, stack, m_inlineSpider, m_crosslineSpider, m_mapMove, m_mapClick);
}

// The map's own justPainted is not connected in this class, so repainting it from here does not
// start a loop.
void StackSectionsWindow::handleJustPaintedIC(Painter_CompositeWidget*)
{
    StackSections::repaint(m_map);
}

void StackSectionsWindow::handleStreamEditor() {}
void StackSectionsWindow::handleInlineUIH_MouseMove(UIH*) {}
void StackSectionsWindow::handleCrosslineUIH_MouseMove(UIH*) {}
void StackSectionsWindow::handleInlineUIH_KeyClick(UIH*) {}
void StackSectionsWindow::handleCrosslineUIH_KeyClick(UIH*) {}
void StackSectionsWindow::handleMapUIH_MouseMove(UIH*) {}
void StackSectionsWindow::handleMapUIH_MouseClick(UIH*) {}
void StackSectionsWindow::handleMapUIH_LineDrag(UIH*) {}
void StackSectionsWindow::handleMapUIH_Polygon(UIH*) {}

} // namespace Velmora
