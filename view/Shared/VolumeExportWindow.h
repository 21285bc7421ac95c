#pragma once

// The window side of a model volume's export (VolumeExport), as both tomography windows run it:
// the files are claimed when the export is asked for, so that a second export of them from any
// window of the program is refused at once; the export runs on a worker (WorkerRun) from what
// the window copied for it, the window greyed and the row's line saying what it does and counting
// the rows written; its end is said in a box over the row, in VolumeExport's words, a warning
// wherever the export did not end whole.

#include "Seismic/VolumeExport.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace Velmora {

class VolumeExportWindow {
public:
    struct Request {
        // Greyed while the export runs.
        QWidget* window = nullptr;
        // The row of the export's menu: it holds the progress timer, and the boxes come over it.
        QWidget* row = nullptr;
        // The boxes' title ("Export to SEG-Y").
        QString title;
        bool segy = true;
        std::string file;
        // Named on the row's line while the volume is resampled.
        QString attribute;
        // The row's line: its format, the rows done and their total (0: not counted yet).
        std::function<void(const QString& format, int64_t done, int64_t total)> show;
        // The row's line hidden, before the end's box.
        std::function<void()> hide;
        // On the worker: the export into the run. It holds copies of what it reads, never a widget.
        std::function<bool(VolumeExport::Run& run)> work;
    };

    // The files of an export of `file` claimed for a run, asked for now: null, after a box over
    // `row` says why, while another export of this program writes one. An empty file name is left
    // to the export, which refuses it in its own words.
    static std::shared_ptr<VolumeExport::Run> claim(QWidget* row, const QString& title, bool segy, const std::string& file);
    // Runs the request's work on a worker for the run claim gave, and says its end.
    static void start(std::shared_ptr<VolumeExport::Run> run, Request request);
};

} // namespace Velmora
