#pragma once

#include <memory>
#include <string>

class QWidget;

namespace Velmora {

class DataStore;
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

    // The imports give the description of the job they started (null when none started), so that
    // the window can tell its own import's end from another's.
    static std::shared_ptr<DataStore> picks_ascii_import_xy(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static std::shared_ptr<DataStore> picks_ascii_import_lp(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static std::shared_ptr<DataStore> picks_ffidchan_import(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ascii_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_selectcol_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_ffidchan_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_numpz_export(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_kill(std::shared_ptr<Program_Merge> merge, QWidget* parent);
    static void picks_copy(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model, QWidget* parent);
    static void database_unkill_traces(std::shared_ptr<Program_Merge> merge, QWidget* parent);

    // The notice that a job started here runs in batch (PickImportRunning, PickExportRunning,
    // PickKillRunning): shown without waiting, so that the caller returns at once and the notice
    // is up before the job's result can come; it stays beside the window until the user answers
    // it or batchNotice_closeFor closes it.
    static void batchNotice_open(const std::string& mergeName, const char* text, QWidget* parent);
    // Closes the open notices of that merge that a finished job of that class answers: the
    // window that shows a job's result calls it first, so the result never stands in front of
    // the notice that the job runs. A class without a notice closes nothing.
    static void batchNotice_closeFor(const std::string& mergeName, const std::string& className);

    static constexpr const char* PickImportRunning = "Pick import running in batch";
    static constexpr const char* PickExportRunning = "Pick export running in batch";
    static constexpr const char* PickKillRunning = "Pick kill running in batch";
    static constexpr const char* FfidChanExportNotAvailable =
        "Pick export to (FFID CHAN PICK) files is not available: no file was written.";

private:
    // The import and export dialogs: a version, a file and a delimiter (and for an import the
    // kill choice); on OK the job starts and its batch notice opens. The job's description when
    // it started, else null.
    static std::shared_ptr<DataStore> pickFile(std::shared_ptr<Program_Merge> merge, QWidget* parent, const char* title,
                         const char* className, bool importing);
};

} // namespace Velmora
