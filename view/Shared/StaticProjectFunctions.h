#pragma once

#include <memory>

class QWidget;

namespace Velmora {

class Model_DT;
class Program_Merge;

// Operations on a merge's first-break picks and trace kills that the refraction project window
// offers in its menus. Each asks for its options in a dialog and, on OK, writes a job description
// and starts the job runner, or (the selected-column export) writes the file itself. A null
// merge shows no dialog. The FFID/channel import starts a job of its own, never the x/y import,
// whose kill of picks not imported would act on a file it misreads; the FFID/channel export has
// no writer and says so.
class StaticProjectFunctions {
public:
    StaticProjectFunctions() = delete;

    static void picks_ascii_import_xy(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ascii_import_lp(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ffidchan_import(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ascii_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_selectcol_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ffidchan_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_numpz_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_kill(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_copy(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model, QWidget* parent);
    static void database_unkill_traces(std::shared_ptr<Program_Merge> merge, QWidget* parent);

    // Closes the "Pick import running in batch" notices of that merge's imports that are still
    // open: the window that shows an import's result calls it first, so the result never
    // stands in front of the notice that it ran.
    static void pickImport_closeNotices(const std::string& mergeName);

    static constexpr const char* PickImportRunning = "Pick import running in batch";
    static constexpr const char* FfidChanExportNotAvailable =
        "Pick export to (FFID CHAN PICK) files is not available: no file was written.";

private:
    // The import and export dialogs: a version, a file and a delimiter (and for an import the
    // kill choice); on OK the job starts and a box says it runs in batch. An import's box does not
    // wait: it stays open beside the window until it is answered or its result comes.
    static void pickFile(std::shared_ptr<Program_Merge> merge, QWidget* parent, const char* title,
                         const char* className, bool importing);
};

} // namespace Velmora
