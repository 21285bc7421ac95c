#pragma once

// The pieces the two picking windows (first-break and offset-bin) build and run alike: their
// capture names, stream editor, hot-key tab, the stream run of a gather, and the gather plot's
// clearing and redraw. Each window keeps its own members; these only rig and fill them.

#include <memory>
#include <string>

class QTabWidget;

namespace Velmora {

class BoxLayoutWidget;
class Gather;
class Painter_CompositeWidget;
class PickerHotKeyWidget;
class Program_Merge;
class RefractionMapWidget;
class ScreenCapper;
class StreamEditorWidget;

namespace PickerWindowParts {

// The window's and its gather plot's captures go to the merge's "ScreenCaps" folder under these
// names.
void nameCaptures(Program_Merge& merge, ScreenCapper& window, const std::string& windowName,
                  Painter_CompositeWidget* plot, const std::string& plotName);

// The stream editor, stretched in the page, sharing the merge and kept in the merge's
// "Streams/<stem>.stream" (no file without a merge).
StreamEditorWidget* addStreamEditor(BoxLayoutWidget* page, const std::shared_ptr<Program_Merge>& merge,
                                    const std::string& stem);
// The hot-key tab, under the pointer icon.
PickerHotKeyWidget* addHotKeysTab(QTabWidget* tabs, const std::shared_ptr<Program_Merge>& merge);

// Whether the stream holds a moveout trend item, whose output a changed trend alters.
bool streamUsesTrend(StreamEditorWidget* editor);
// A copy of the gather run through the stream, which first forgets the pick columns it wrote
// last; none without a gather.
std::shared_ptr<Gather> runStream(StreamEditorWidget* editor, const std::shared_ptr<Gather>& gather);

// The map's overlays and the plot's renderables and handlers dropped, before a gather is drawn.
void clearPlot(RefractionMapWidget& map, Painter_CompositeWidget* plot);
// The plot painted again from its renderables, at its zoom.
void redraw(Painter_CompositeWidget* plot);
// A new gather is fitted to the plot; an edited one keeps the zoom and is painted again.
void rescaleOrRedraw(Painter_CompositeWidget* plot, bool rescale);

} // namespace PickerWindowParts
} // namespace Velmora
