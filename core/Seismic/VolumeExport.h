#pragma once

// A model's volume exported to files for other software, as both tomography windows export it: a
// SEG-Y volume with its corner file (SegyCornerFile), or one text file. The files are claimed for
// the run, so that no other export of this program writes them meanwhile (OutputClaim), written
// under hidden names beside their places with every write and flush checked, and renamed into
// place, the SEG-Y file before its corner file: a reader, and a kill meanwhile, find each file as
// it stood or whole. A run tells the thread that waits for it how far it is, and its end is said in
// the words the windows show, including a volume put in place whose corner file could not be.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class OutputClaim;
class SegyExporter;
struct SegyCornerFile;

class VolumeExport {
public:
    // What an export tells the thread that waits for it: the rows of the grid written so far and
    // their total (any thread; 0 rows while the volume is resampled), and at its end what it wrote
    // and why not.
    struct Run {
        std::atomic<int64_t> rowsWritten{0};
        std::atomic<int64_t> rows{0};
        // What the file holds once written: the SEG-Y file's traces, the text file's lines.
        int64_t written = 0;
        // Why the export did not end whole ("" when it did); writeFailed: a file could not be
        // written, rather than a refused request.
        std::string failure;
        bool writeFailed = false;
        // Whether each file of the export (files()) was put in place: all, none, or the SEG-Y
        // file alone, where its corner file's rename failed after the SEG-Y file's.
        std::vector<bool> replaced;
        // Whether something stood at each of them before.
        std::vector<bool> existed;
        // The export's files, claimed when it was asked for (claim); an export lets them go at
        // its end (ClaimKept).
        std::shared_ptr<OutputClaim> claim;
    };
    // The run's claim let go when this goes, whichever way the export ends.
    struct ClaimKept {
        Run& run;
        ~ClaimKept();
    };

    // The files of one export: the SEG-Y file and then its corner file, or the text file.
    static std::vector<std::string> files(bool segy, const std::string& file);
    // Claims them for the run unless it holds them already; false, run.failure saying so, while
    // another export of this program writes one: two at once would leave one model's volume
    // beside the other's corner file.
    static bool claim(bool segy, const std::string& file, Run& run);
    // Writes the export's files under hidden names (write is given them in the order of files()
    // and gives false, errno set, when a byte did not reach them) and puts them in place. True
    // when all of them are; otherwise false, with run.replaced saying which are, run.failure why
    // ("cannot write <file>: <reason>", naming the file that failed) and nothing hidden left.
    static bool replace(bool segy, const std::string& file,
                        const std::function<bool(const std::vector<std::string>& hidden)>& write, Run& run);
    // The SEG-Y file of a volume at file and its corner file at cornerFile: the corner file
    // first, then the SEG-Y file with firstLine and the corner lines in its text header
    // (SegyCornerFile::textHeaderLines), corners.samples samples every corners.spacing, the
    // header words of every exported volume (inline at bytes 189-192, crossline 193-196, X
    // 181-184, Y 185-188, surface elevation 37-40, trace identification code 29-30) and the
    // ensembles traces appends (it may stop once exporter.failure() is set). True when both are
    // whole: every write checked and the SEG-Y file of corners.traces traces at its full length;
    // false with errno saying why.
    static bool writeSegy(const std::string& file, const std::string& cornerFile, const SegyCornerFile& corners,
                          const std::string& firstLine, const std::function<void(SegyExporter& exporter)>& traces);

    // The end of an export of file in the words its window shows: "Wrote N traces to <file> and
    // the corner file <corner file>.", "Wrote N lines to <file>.", the volume written without its
    // corner file, or nothingWritten with run.failure.
    static std::string said(bool segy, const std::string& file, const Run& run);
    // "Nothing was written to <file>: <why>. The files are as they were."
    static std::string nothingWritten(const std::string& file, const std::string& why);
};

} // namespace Velmora
