/*
 * Claims an export's output files, has a callback write them and words the outcome for the user.
 * One Run carries the state: claim sets its claim, replace records existed, replaced and failure,
 * and said reads those back, so said belongs after the others. Paths keep one order throughout,
 * volume at index 0 and corner file at 1, and both flag vectors are indexed by it. Reasons for
 * failed writes travel in errno until replace turns them into text.
 */
#include "Seismic/VolumeExport.h"

#include "Seismic/SegyCornerFile.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/OutputClaim.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace Velmora {

namespace {

std::string writeFailure(const std::string& file, int error)
{
    // An error of 0 would read as success in the message, so it is reported as EIO.
    return "cannot write " + file + ": " + std::strerror(error != 0 ? error : EIO);
}

} // namespace

// The run is held by reference and must outlive this object.
VolumeExport::ClaimKept::~ClaimKept() { run.claim.reset(); }

std::vector<std::string> VolumeExport::files(bool segy, const std::string& file)
{
    if (segy)
        return {file, SegyCornerFile::pathFor(file)};
    return {file};
}

bool VolumeExport::claim(bool segy, const std::string& file, Run& run)
{
    // A repeated call for a run that already holds its claim succeeds without looking at the file
    // again.
    if (run.claim)
        return true;
    std::string held;
    run.claim = OutputClaim::take(files(segy, file), held);
    if (!run.claim) {
        run.failure = "another export of this program is writing " + held;
        run.writeFailed = false;
    }
    return run.claim != nullptr;
}

bool VolumeExport::replace(bool segy, const std::string& file,
                           const std::function<bool(const std::vector<std::string>& hidden)>& write, Run& run)
{
    const std::vector<std::string> paths = files(segy, file);
    // What stood there decides how a volume put in place without its corner file is said.
    run.existed.clear();
    // This must precede the replacement, after which the new files would be found. lstat does not
    // follow links, so a dangling symbolic link counts as existing.
    for (const auto& path : paths) {
        struct stat st {};
        run.existed.push_back(::lstat(path.c_str(), &st) == 0);
    }
    run.replaced = QuandorFileSystem::singleton().files_replaceWritten(paths, write);
    // Copied at once, because later library calls may change errno.
    const int error = errno;
    // The first false gives the path to name: {false, false} names the volume, {true, false} the
    // corner file.
    const auto failed = std::find(run.replaced.begin(), run.replaced.end(), false);
    if (failed == run.replaced.end())
        return true;
    // Nothing put in place is said of the export's own file; a corner file that failed after
    // its volume, of itself.
    run.failure = writeFailure(paths[static_cast<size_t>(failed - run.replaced.begin())], error);
    run.writeFailed = true;
    return false;
}

bool VolumeExport::writeSegy(const std::string& file, const std::string& cornerFile, const SegyCornerFile& corners,
                             const std::string& firstLine, const std::function<void(SegyExporter& exporter)>& traces)
{
    if (!corners.write(cornerFile))
        return false;
    auto map = SegyDictionary::instance();
    // Offsets count from 0, so 188 with a 4-byte integer covers header bytes 189-192.
    map->add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Easting", 180, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Northing", 184, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "TraceCode", 28, DataType::Int16, DataType::Int16, 1, 0);
    map->add("Trace", "Elevation", 36, DataType::Int32, DataType::Int32, 1, 0);
    auto exporter = SegyExporter::instance(map, file, corners.samples, static_cast<float>(corners.spacing),
                                           corners.textHeaderLines(firstLine));
    if (exporter->ready())
        traces(*exporter);
    // The exporter reports what fails; the file is whole only at its full length.
    std::error_code error;
    const auto length = std::filesystem::file_size(file, error);
    // Each trace adds its header and 4 bytes per sample, so 1000 samples add 4000 bytes. The casts
    // keep the product in 64 bits.
    const uint64_t expected = uint64_t(SegyExporter::TextHeaderBytes + SegyExporter::BinaryHeaderBytes) +
                              uint64_t(corners.traces) * uint64_t(SegyExporter::TraceHeaderBytes + 4 * corners.samples);
    if (exporter->failure() != 0 || !exporter->ready() || error || length != expected) {
        // A wrong length carries no error code of its own, so EIO stands in for it.
        errno = exporter->failure() != 0 ? exporter->failure() : EIO;
        return false;
    }
    return true;
}

std::string VolumeExport::nothingWritten(const std::string& file, const std::string& why)
{
    return "Nothing was written to " + file + ": " + why + ". The files are as they were.";
}

std::string VolumeExport::said(bool segy, const std::string& file, const Run& run)
{
    // The vector is still empty when the claim was refused, so a missing entry counts as not
    // replaced.
    const auto replaced = [&run](size_t i) { return i < run.replaced.size() && run.replaced[i]; };
    if (!replaced(0))
        return nothingWritten(file, run.failure);
    const std::string count = std::to_string(run.written);
    if (!segy)
        return "Wrote " + count + (run.written == 1 ? " line to " : " lines to ") + file + ".";
    const std::string corner = SegyCornerFile::pathFor(file);
    const std::string wrote = "Wrote " + count + (run.written == 1 ? " trace to " : " traces to ") + file;
    if (replaced(1))
        return wrote + " and the corner file " + corner + ".";
    // The volume is in place and cannot be taken back: what stands beside it is said as it is.
    const bool stood = run.existed.size() > 1 && run.existed[1];
    return wrote + ", but not its corner file: " + run.failure + "." +
           (stood ? " " + corner + " is as it was and does not describe " + file + "." : " " + file + " has no corner file.");
}

} // namespace Velmora
