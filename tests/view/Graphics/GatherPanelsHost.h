#pragma once

// A small stand-in for the gather windows: the navigator, the display, background, grouping and
// picking panels and one wiggle renderable, wired as those windows wire them (navigator changed
// → load the gather → panels → grouped gather into the renderable → render → selectID), with
// hot-key navigation through the grouping panel's "please move" signals.

#include "PlotHarness.h"

#include "Gather/Gather.h"
#include "Graphics/GatherBackgroundWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherNavigationWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <string>

namespace QuandorTest {

class GatherPanelsHost {
public:
    explicit GatherPanelsHost(std::shared_ptr<Velmora::Program_Merge> merge)
        : m_merge(std::move(merge)), navigator(m_merge), display(false), grouping(true), picker(m_merge),
          wiggles(std::make_shared<Velmora::PR_Wiggles>())
    {
        using namespace Velmora;
        QObject::connect(&navigator, &GatherNavigationWidget::changed, [this](int64_t id) { load(id); });
        QObject::connect(&grouping, &GatherGroupingWidget::changed, [this] { show(); });
        QObject::connect(&display, &GatherDisplayWidget::changed, [this] { show(); });
        QObject::connect(&background, &GatherBackgroundWidget::changed, [this] { show(); });
        QObject::connect(&grouping, &GatherGroupingWidget::pleaseMoveToNextGather,
                         [this] { navigator.moveToNextRow(); });
        QObject::connect(&grouping, &GatherGroupingWidget::pleaseMoveToPriorGather,
                         [this] { navigator.moveToPriorRow(); });
        plotBand.resize(viewport->m_Width, plotBand.m_height);
        textBand.resize(viewport->m_Width, textBand.m_height);
        wiggles->pick_AddEntry("Trace", "Pick_User", QColor(255, 0, 0), true, 10);
    }

    // A key pressed over the plot: navigation goes to the grouping panel, picks to the picker.
    std::string key(int code, double worldX, double worldY)
    {
        const std::string action = picker.getKeyAction(code);
        if (grouping.handlePickerAction(action))
            return action;
        auto h = std::make_shared<Velmora::KeyClickUIH>();
        h->m_Key = code;
        h->m_WorldX = worldX;
        h->m_WorldY = worldY;
        if (picker.pick_key(shown, h))
            render();
        return action;
    }

    // The plot as last rendered through the given mapping.
    QImage render(const std::string& name = "GatherHostPlot")
    {
        plot = paintDirect(*wiggles, viewport, nullptr, name);
        plotBand.m_gather = shown;
        textBand.m_gather = shown;
        plotBand.update();
        textBand.update();
        return plot;
    }

    std::shared_ptr<Velmora::Program_Merge> m_merge;
    Velmora::GatherNavigationWidget navigator;
    Velmora::GatherDisplayWidget display;
    Velmora::GatherBackgroundWidget background;
    Velmora::GatherGroupingWidget grouping;
    Velmora::PickerHotKeyWidget picker;
    // The header bands above and below the plot (offsets by default).
    Velmora::GatherPlot_HeaderWidget plotBand{60};
    Velmora::GatherText_HeaderWidget textBand{30};
    std::shared_ptr<Velmora::PR_Wiggles> wiggles;
    std::shared_ptr<Velmora::Viewport2D> viewport = manualViewport(20, 10, 1.5, 0, 500, 450);
    std::shared_ptr<Velmora::Gather> loaded;
    std::shared_ptr<Velmora::Gather> shown;
    int64_t loadedID = -1;
    QImage plot;

private:
    void load(int64_t id)
    {
        loaded = Velmora::Gather::instance();
        m_merge->gather(loaded, static_cast<long>(id), true, "Shot");
        loadedID = id;
        display.setGather(loaded);
        background.setGather(loaded);
        grouping.setGather(loaded);
        show();
        navigator.selectID(static_cast<long>(id));
    }

    void show()
    {
        if (!loaded)
            return;
        shown = grouping.gather();
        wiggles->setEnsemble(shown);
        display.prepPR(wiggles);
        background.prepPR(wiggles);
        render();
    }
};

} // namespace QuandorTest
