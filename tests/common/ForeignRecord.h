#pragma once

// A free run record of a live run's token that another user (OtherUser.h) writes wherever a
// shared data root lets them, one case each: in the root's records folder, where the run keeps
// no record (a run of an earlier version, one whose record could not be made); in a records
// folder of their own that they make in a folder they may write, nearer than the root's and so
// found first; and, in a records folder an earlier version made without the sticky bit, in place
// of the record the run holds. A record the run holds is one this process locks, as a run of
// another machine does on the shared disk.

#include "OtherUser.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Base/RunRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

// Every folder at and below path open to every user to write in and every file to write, as a
// team's project disk is (links stay as they are).
inline void openToAll(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const auto open = [](const fs::path& p) {
        std::error_code ec;
        const auto type = fs::symlink_status(p, ec).type();
        if (type == fs::file_type::directory)
            fs::permissions(p, fs::perms::all, ec);
        else if (type == fs::file_type::regular)
            fs::permissions(p, fs::perms(0666), ec);
    };
    open(path);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec)))
        for (const auto& e : fs::recursive_directory_iterator(path))
            open(e.path());
}

// A root the other user may enter and read (folders above it stay closed), its records folder
// made as a launch makes it, or as an earlier version made it (open to all, no sticky bit).
inline void sharedDataRoot(const std::filesystem::path& root, bool earlierRecordsFolder)
{
    namespace fs = std::filesystem;
    fs::create_directories(root);
    fs::permissions(root, fs::perms(0755));
    const fs::path records = root / Velmora::QuandorFileSystem::RunRecordsFolder;
    if (earlierRecordsFolder) {
        fs::create_directories(records);
        fs::permissions(records, fs::perms::all);
    } else {
        Velmora::RunLeftovers::removeDead(root.string());
    }
}

// A file of bytes made new by this process's user (O_EXCL); false when it could not be.
inline bool writeNew(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && whole;
}

enum class ForeignRecordAt { RootRecords, TheirOwnRecordsFolder, InPlaceOfTheRuns };

struct ForeignRecordCase {
    const char* label;
    ForeignRecordAt at;
};

inline std::vector<ForeignRecordCase> foreignRecordCases()
{
    return {{"in the root's records folder, where the run keeps no record", ForeignRecordAt::RootRecords},
            {"in a records folder of theirs in the folder, the run's held record in the root's",
             ForeignRecordAt::TheirOwnRecordsFolder},
            {"in an earlier version's records folder, in place of the run's held record", ForeignRecordAt::InPlaceOfTheRuns}};
}

// The case made under root (a fresh folder): the records folder, the run's held record where the
// case keeps one, and the other user's free record of token; folder (below root, where the run
// left what is judged) is opened to the other user where they make their records folder in it.
// wrote is 0 once the other user's record is in place, else the step that failed.
class ForeignRecord {
public:
    ForeignRecord(const std::filesystem::path& root, const std::filesystem::path& folder, const std::string& token,
                  ForeignRecordAt at)
    {
        namespace fs = std::filesystem;
        using Velmora::RunRecord;
        sharedDataRoot(root, at == ForeignRecordAt::InPlaceOfTheRuns);
        std::string records = Velmora::QuandorFileSystem::RunRecordsFolder;
        if (at != ForeignRecordAt::RootRecords) {
            // The run's record, listing the folder, locked as a live run locks it.
            const std::string own = RunRecord::path(root.string(), token);
            if (!writeNew(own, fs::relative(folder, root).string() + "\n")) {
                wrote = 100;
                return;
            }
            m_held = ::open(own.c_str(), O_RDWR | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (m_held < 0 || ::fcntl(m_held, F_OFD_SETLK, &lock) != 0) {
                wrote = 101;
                return;
            }
        }
        if (at == ForeignRecordAt::TheirOwnRecordsFolder) {
            fs::permissions(folder, fs::perms::all);
            records = (fs::relative(folder, root) / Velmora::QuandorFileSystem::RunRecordsFolder).string();
        }
        const bool replace = at == ForeignRecordAt::InPlaceOfTheRuns;
        const bool makeFolder = at == ForeignRecordAt::TheirOwnRecordsFolder;
        wrote = asOtherUser(root, [&] {
            if (makeFolder && ::mkdir(records.c_str(), 01777) != 0)
                return 1;
            const std::string name = RunRecord::path(".", token);
            const std::string path = records + "/" + token + ".run";
            if (replace && ::unlink(name.c_str()) != 0)
                return 2;
            return writeNew(path, ".\n") ? 0 : 3;
        });
    }
    ~ForeignRecord()
    {
        if (m_held >= 0)
            ::close(m_held);
    }
    ForeignRecord(const ForeignRecord&) = delete;
    ForeignRecord& operator=(const ForeignRecord&) = delete;

    int wrote = -1;

private:
    int m_held = -1;
};

} // namespace QuandorTest
