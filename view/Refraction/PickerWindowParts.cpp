/*
 * Free functions that rig a picking window's widgets and run its gather through the stream editor.
 * They hold no state: what they change lives in the widgets passed in. For a new drawing clearPlot
 * comes first, the caller then adds its renderables, and rescaleOrRedraw ends the sequence by
 * showing them.
 */
#include "Refraction/PickerWindowParts.h"

#include "Gather/Gather.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QIcon>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora::PickerWindowParts {

void nameCaptures(Program_Merge& merge, ScreenCapper& window, const std::string& windowName,
                  Painter_CompositeWidget* plot, const std::string& plotName)
{
    window.OutputDirectory = merge.path_sub("ScreenCaps");
    window.ImageName = windowName;
    auto plotCapper = plot->screenCapper();
    plotCapper->OutputDirectory = merge.path_sub("ScreenCaps");
    plotCapper->ImageName = plotName;
}

StreamEditorWidget* addStreamEditor(BoxLayoutWidget* page, const std::shared_ptr<Program_Merge>& merge,
                                    const std::string& stem)
{
    auto* editor = new StreamEditorWidget();
    page->addWidget(editor, 10);
    editor->m_sharedData->m_merge = merge;
    // Without a merge there is no folder to build the path from, so the editor is returned with no
    // file name set.
    if (merge)
        editor->setFileName(merge->path_sub("Streams") + "/" + stem + ".stream");
    return editor;
}

PickerHotKeyWidget* addHotKeysTab(QTabWidget* tabs, const std::shared_ptr<Program_Merge>& merge)
{
    auto* keys = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
    auto* hotKeys = new PickerHotKeyWidget(merge);
    keys->addWidget(hotKeys, 10);
    tabs->addTab(keys, QIcon(":Images/Pointer.png"), "");
    return hotKeys;
}

bool streamUsesTrend(StreamEditorWidget* editor)
{
    auto stream = editor->stream_STL();
    // An editor that yields no stream counts as using no trend.
    return stream && (stream->has_moveouttrend() || stream->has_moveouttrend_azimuth());
}

std::shared_ptr<Gather> runStream(StreamEditorWidget* editor, const std::shared_ptr<Gather>& gather)
{
    if (!gather)
        return nullptr;
    editor->m_sharedData->pickColumns_clear();
    // The stream gets a clone, so the caller's gather stays as it was read and can be run again
    // after the flow is edited, without the effects piling up.
    return editor->m_sequence->processGather(gather->clone());
}

void clearPlot(RefractionMapWidget& map, Painter_CompositeWidget* plot)
{
    // The map's overlays go together with the plot's contents, so the caller has to add again the
    // ones it still wants shown.
    map.m_overlays.clear();
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
    plot->clearUIH();
}

void redraw(Painter_CompositeWidget* plot)
{
    // The dirty flag is set before update, so that the paint it requests rebuilds the image
    // instead of reusing the old one.
    plot->m_painter->m_ImageWrapper->m_Dirty = true;
    plot->m_painter->update();
}

void rescaleOrRedraw(Painter_CompositeWidget* plot, bool rescale)
{
    if (rescale) {
        plot->setScaleMethod(2);
        plot->unzoom();
    } else {
        redraw(plot);
    }
}

} // namespace Velmora::PickerWindowParts
