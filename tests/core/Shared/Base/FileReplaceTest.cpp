// The file layer's one replacement: the new file is written beside the target, flushed to the
// disk, renamed over the target, and the folder flushed after it, so that a crash of the machine
// leaves the old file or the new one whole. Every caller that replaces a file goes through it.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Shared/Base/DataTypeTools.h"

#include "Capture.h"
#include "FileContents.h"
#include "FlushSpy.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using What = QuandorFileSystem::ReplaceFlush;

QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

Bytes pattern(size_t n, unsigned seed)
{
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 151 + seed) >> 2);
    return v;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct WriteCheckReset {
    ~WriteCheckReset() { qfs().m_streamedWriteCheck = nullptr; }
};

// The flushes of one replacement of `target` (in `folder`, which held the old file of inode
// `oldInode`, 0 for none) by `bytes`, in the order write, flush of the new file, rename, flush of
// the folder: empty when they were, else what was wrong.
std::string replacementOrder(const FlushSpy& spy, size_t first, const std::string& folder, const std::string& name,
                             ino_t oldInode, const Bytes* bytes)
{
    if (spy.m_flushes.size() < first + 2)
        return "fewer than two flushes";
    const auto& file = spy.m_flushes[first];
    const auto& dir = spy.m_flushes[first + 1];
    if (file.what != What::File || dir.what != What::Folder)
        return "not the file and then the folder";
    const std::string temporary = file.path.substr(file.path.rfind('/') + 1);
    if (file.path.substr(0, file.path.rfind('/')) != folder || temporary == name)
        return "the flushed file " + file.path + " is not a new file beside the target";
    if (bytes && file.bytes != *bytes)
        return "the new file was not whole at its flush (" + std::to_string(file.bytes.size()) + " bytes)";
    const auto before = file.folder.find(name);
    if (oldInode ? before == file.folder.end() || before->second != oldInode : before != file.folder.end())
        return "the target was replaced before the new file was flushed";
    if (dir.path != folder)
        return "the flushed folder " + dir.path + " is not the target's";
    const auto after = dir.folder.find(name);
    if (after == dir.folder.end() || after->second != file.inode)
        return "the folder was flushed before the rename";
    if (dir.folder.count(temporary))
        return "the temporary name is still there at the folder's flush";
    return {};
}

} // namespace

TEST(FileReplace, WriteFlushFileRenameFlushFolder)
{
    TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const std::string path = folder + "/record.bin";
    writeBytes(path, pattern(1000, 3));
    const ino_t oldInode = inodeOf(path);
    const Bytes bytes = pattern(3 * RecordStream::BlockBytes + 11, 5);

    FlushSpy spy;
    WriteCheckReset reset;
    size_t writes = 0, writesBeforeFlush = 0;
    qfs().m_streamedWriteCheck = [&](uint64_t) {
        ++writes;
        writesBeforeFlush += spy.m_flushes.empty() ? 1 : 0;
        return true;
    };
    auto buffer = std::make_shared<Buffer>(bytes.data(), bytes.size());
    EXPECT_TRUE(qfs().buffer_save_replace(path, buffer, false));
    // Every write of the record went out before the first flush.
    EXPECT_GE(writes, 1u);
    EXPECT_EQ(writesBeforeFlush, writes);
    ASSERT_EQ(spy.m_flushes.size(), 2u);
    EXPECT_EQ(replacementOrder(spy, 0, folder, "record.bin", oldInode, &bytes), "");
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"record.bin"});

    // A first save, with no file to replace, flushes the same way.
    const std::string fresh = folder + "/fresh.bin";
    EXPECT_TRUE(qfs().buffer_save_replace(fresh, buffer, false));
    EXPECT_EQ(replacementOrder(spy, 2, folder, "fresh.bin", 0, &bytes), "");
    EXPECT_EQ(spy.m_flushes.size(), 4u);

    // A writer of its own: the file it made at the hidden name is what gets flushed and renamed.
    const std::string text = folder + "/notes.txt";
    EXPECT_TRUE(qfs().ascii_save(text, {"old"}));
    chmod(text.c_str(), 0640);
    const ino_t oldText = inodeOf(text);
    const std::string written = "a\nb\n";
    const Bytes expected(written.begin(), written.end());
    EXPECT_TRUE(qfs().file_replace(text, [](const std::string& temporary) {
        return qfs().ascii_save(temporary, {"a", "b"});
    }));
    EXPECT_EQ(replacementOrder(spy, 4, folder, "notes.txt", oldText, &expected), "");
    EXPECT_EQ(readBytes(text), expected);
    struct stat st {};
    ASSERT_EQ(stat(text.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's mode stays";
    EXPECT_EQ(spy.m_flushes.size(), 6u);
}

// The replaced file's mode stays whether the new file was made with it already (no mode is set,
// and its flush needs only the bytes) or with another one, under any umask.
TEST(FileReplace, EveryModeOfTheReplacedFileStays)
{
    struct Case {
        mode_t umaskBits;
        mode_t mode;
    };
    const Case cases[] = {{022, 0644}, {022, 0600}, {022, 0640}, {022, 0666}, {022, 0604}, {022, 0755},
                          {022, 0444}, {077, 0600}, {077, 0644}, {002, 0664}, {002, 0640}};
    TempDir dir;
    const Bytes bytes = pattern(5000, 9);
    auto buffer = std::make_shared<Buffer>(bytes.data(), bytes.size());
    const mode_t saved = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.umaskBits) + " mode " + std::to_string(c.mode));
        umask(c.umaskBits);
        const std::string record = (dir / "record.bin").string();
        const std::string text = (dir / "notes.txt").string();
        writeBytes(record, pattern(100, 1));
        writeBytes(text, pattern(100, 2));
        ASSERT_EQ(chmod(record.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(text.c_str(), c.mode), 0);
        EXPECT_TRUE(qfs().buffer_save_replace(record, buffer, false));
        EXPECT_TRUE(qfs().file_replace(text, [](const std::string& t) { return qfs().ascii_save(t, {"a", "b"}); }));
        struct stat st {};
        ASSERT_EQ(stat(record.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        ASSERT_EQ(stat(text.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(readBytes(record), bytes);
        EXPECT_EQ(readBytes(text), (Bytes{'a', '\n', 'b', '\n'}));
        EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"notes.txt", "record.bin"}));
        chmod(record.c_str(), 0644);
        chmod(text.c_str(), 0644);
    }
    umask(saved);
}

// A new file that cannot reach the disk never replaces the old one; a folder that cannot be
// flushed after the rename is reported, the new file stays.
TEST(FileReplace, FailedFlushes)
{
    TempDir dir;
    const std::string path = (dir / "store.ds").string();
    const Bytes old = pattern(500, 1);
    writeBytes(path, old);
    const Bytes newer = pattern(2000, 2);
    auto buffer = std::make_shared<Buffer>(newer.data(), newer.size());

    {
        FlushSpy spy;
        spy.failWith(What::File, EIO);
        bool saved = true;
        const Captured c = capture([&] { saved = qfs().buffer_save_replace(path, buffer, false); });
        EXPECT_FALSE(saved);
        EXPECT_EQ(c.reports, 1);
        EXPECT_TRUE(c.has("could not replace " + path)) << c.out;
        EXPECT_EQ(spy.count(What::File), 1);
        EXPECT_EQ(spy.count(What::Folder), 0) << "no rename, so no folder to flush";
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"store.ds"});

        // A writer of its own whose file cannot be flushed: the same.
        const Captured own = capture([&] {
            saved = qfs().file_replace(path, [](const std::string& t) { return qfs().ascii_save(t, {"x"}); });
        });
        EXPECT_FALSE(saved);
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"store.ds"});

        // A writer that fails is not flushed at all.
        const int flushes = spy.count(What::File);
        EXPECT_FALSE(qfs().file_replace(path, [](const std::string& t) {
            qfs().ascii_save(t, {"half"});
            return false;
        }));
        EXPECT_EQ(spy.count(What::File), flushes);
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"store.ds"});
    }
    {
        FlushSpy spy;
        spy.failWith(What::Folder, EIO);
        bool saved = false;
        const Captured c = capture([&] { saved = qfs().buffer_save_replace(path, buffer, false); });
        EXPECT_TRUE(saved);
        EXPECT_EQ(c.reports, 1);
        EXPECT_TRUE(c.has("could not flush the folder of " + path)) << c.out;
        EXPECT_EQ(readBytes(path), pattern(2000, 2));
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"store.ds"});
    }
    {
        // A file system that cannot flush at all (EINVAL) saves as before, without a report.
        FlushSpy spy;
        spy.failWith(What::File, EINVAL);
        bool saved = false;
        const Bytes third = pattern(300, 7);
        auto other = std::make_shared<Buffer>(third.data(), third.size());
        const Captured c = capture([&] { saved = qfs().buffer_save_replace(path, other, false); });
        EXPECT_TRUE(saved);
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(readBytes(path), pattern(300, 7));
    }
}

// The savers of stores, tables, records and catalogues all replace through the one place: two
// flushes per file they replace, the new file first.
TEST(FileReplace, EverySaverFlushesWhatItReplaces)
{
    TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    auto store = DataStore::instance();
    store->value_put("Class", "Job");
    auto table = Table::instance("Shot", 3);
    const auto id = static_cast<size_t>(table->column_index("ShotID", DataType::Int64));
    for (size_t r = 0; r < 3; ++r)
        table->putInt64(r, id, static_cast<int64_t>(r + 1));

    struct Case {
        const char* what;
        std::function<void()> save;
        std::vector<std::string> replaced; // names in the folder, in the order they are replaced
    };
    std::filesystem::create_directory(folder + "/Shot");
    const std::vector<Case> cases = {
        {"store", [&] { qfs().dataStore_save(folder + "/execution.data", store); }, {"execution.data"}},
        {"table", [&] { qfs().table_save(folder + "/table.bin", table); }, {"table.bin"}},
        {"streamed record",
         [&] { qfs().record_save_streamed(folder + "/grids.data", [](RecordStream& out) { out.putInt64(7); }); },
         {"grids.data"}},
        {"column and catalogue",
         [&] {
             auto files = TableFileManager::instance(folder + "/Shot", "Shot");
             files->column_save(table, "ShotID", true);
         },
         {"Shot/ShotID_column.bin", "Shot/columns.bin", "Shot/columns.csv"}},
    };
    for (const Case& c : cases) {
        FlushSpy spy;
        capture(c.save);
        std::vector<std::string> files;
        for (size_t k = 0; k + 1 < spy.m_flushes.size(); k += 2) {
            const auto& f = spy.m_flushes[k];
            const std::string sub = f.path.substr(0, f.path.rfind('/'));
            // The name the new file has once renamed: the one whose inode it took.
            for (const auto& [name, inode] : spy.m_flushes[k + 1].folder)
                if (inode == f.inode)
                    files.push_back((sub == folder ? "" : sub.substr(folder.size() + 1) + "/") + name);
            const std::string name = files.empty() ? "" : files.back().substr(files.back().rfind('/') + 1);
            const auto before = f.folder.find(name);
            EXPECT_EQ(replacementOrder(spy, k, sub, name, before == f.folder.end() ? 0 : before->second, nullptr), "")
                << c.what << " " << name;
        }
        EXPECT_EQ(spy.m_flushes.size() % 2, 0u) << c.what;
        std::vector<std::string> expected = c.replaced;
        std::sort(files.begin(), files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << c.what;
    }
}

// Several files replaced as one save: every new file written, then each flushed once, whole, with
// every target still the old file; then all renamed; then each folder flushed once, after every
// rename into it. A writer that fails leaves its own target alone and no temporary file.
TEST(FileReplace, SeveralFilesOneSaveFlushEachFileThenEachFolderOnce)
{
    TempDir dir;
    const std::string a = std::filesystem::canonical(dir.path()).string() + "/a";
    const std::string b = std::filesystem::canonical(dir.path()).string() + "/b";
    std::filesystem::create_directory(a);
    std::filesystem::create_directory(b);
    const std::vector<std::string> paths = {a + "/one.bin", a + "/two.bin", b + "/three.bin", a + "/four.bin",
                                            a + "/five.bin"};
    std::vector<ino_t> old;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i != 3) // four.bin is new
            writeBytes(paths[i], pattern(100 + i, static_cast<unsigned>(i)));
        old.push_back(inodeOf(paths[i]));
    }
    std::vector<Bytes> fresh;
    for (size_t i = 0; i < paths.size(); ++i)
        fresh.push_back(pattern(i == 1 ? 2 * RecordStream::BlockBytes + 9 : 3000 + i, static_cast<unsigned>(50 + i)));

    FlushSpy spy;
    std::vector<bool> saved;
    const Captured c = capture([&] {
        saved = qfs().records_save_streamed(paths, [&](size_t i, RecordStream& out) {
            // five.bin writes nothing: refused, its old file kept.
            if (i != 4)
                out.putBytes(fresh[i].data(), fresh[i].size());
        });
    });
    EXPECT_EQ(saved, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(c.reports, 1) << c.out; // "no data", once
    ASSERT_EQ(spy.m_flushes.size(), 6u);
    for (size_t k = 0; k < 4; ++k) {
        const auto& f = spy.m_flushes[k];
        ASSERT_EQ(f.what, What::File) << k;
        EXPECT_EQ(f.bytes, fresh[k]) << "the new file of " << paths[k] << " was not whole at its flush";
        // No target was replaced before the last new file was flushed.
        for (size_t i = 0; i < 4; ++i) {
            const std::string folder = paths[i].substr(0, paths[i].rfind('/'));
            if (f.path.substr(0, f.path.rfind('/')) != folder)
                continue;
            const std::string name = paths[i].substr(paths[i].rfind('/') + 1);
            const auto at = f.folder.find(name);
            if (old[i])
                EXPECT_TRUE(at != f.folder.end() && at->second == old[i]) << name << " replaced too early";
            else
                EXPECT_TRUE(at == f.folder.end()) << name << " made too early";
        }
    }
    // Each folder once, after every rename into it: a first, then b.
    EXPECT_EQ(spy.m_flushes[4].what, What::Folder);
    EXPECT_EQ(spy.m_flushes[4].path, a);
    EXPECT_EQ(spy.m_flushes[5].what, What::Folder);
    EXPECT_EQ(spy.m_flushes[5].path, b);
    for (size_t i = 0; i < 4; ++i) {
        const auto& folderFlush = spy.m_flushes[i == 2 ? 5 : 4];
        const std::string name = paths[i].substr(paths[i].rfind('/') + 1);
        EXPECT_EQ(folderFlush.folder.at(name), spy.m_flushes[i].inode) << name << " renamed after its folder's flush";
        EXPECT_EQ(readBytes(paths[i]), fresh[i]);
    }
    EXPECT_EQ(spy.m_flushes[4].folder.size(), 4u) << "one.bin, two.bin, four.bin, five.bin and no temporary";
    EXPECT_EQ(readBytes(paths[4]), pattern(104, 4));
    EXPECT_EQ(namesIn(b), std::vector<std::string>{"three.bin"});
}

// A whole table saved into its folder is one save: its full copy and every column file flushed
// once each, the folder once after all of them are renamed, then the catalogue as before.
TEST(FileReplace, ATableSaveFlushesItsFolderOnceForAllItsFiles)
{
    TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string() + "/Shot";
    auto table = Table::instance("Shot", 4);
    for (const char* name : {"ShotID", "Easting", "Northing"}) {
        const auto c = static_cast<size_t>(table->column_index(name, DataType::Float64));
        for (size_t r = 0; r < 4; ++r)
            table->putDouble(r, c, static_cast<double>(r) + 0.5);
    }
    table->column_index("Note", DataType::Text);
    auto files = TableFileManager::instance(folder, "Shot");
    capture([&] { files->table_save(table); }); // the first save, of files not there before

    FlushSpy spy;
    const Captured c = capture([&] { files->table_save(table); });
    EXPECT_EQ(c.reports, 0) << c.out;
    std::vector<What> kinds;
    for (const auto& f : spy.m_flushes)
        kinds.push_back(f.what);
    EXPECT_EQ(kinds, (std::vector<What>{What::File, What::File, What::File, What::File, What::Folder, What::File,
                                        What::Folder, What::File, What::Folder}));
    ASSERT_EQ(spy.m_flushes.size(), 9u);
    // The four new files, each flushed whole while the old ones still stood; after the folder's
    // one flush each target is the file that was flushed.
    std::vector<std::string> replaced;
    for (size_t k = 0; k < 4; ++k) {
        const auto& f = spy.m_flushes[k];
        for (const auto& [name, inode] : spy.m_flushes[4].folder)
            if (inode == f.inode)
                replaced.push_back(name);
    }
    std::sort(replaced.begin(), replaced.end());
    EXPECT_EQ(replaced, (std::vector<std::string>{"Easting_column.bin", "Northing_column.bin", "ShotID_column.bin",
                                                  "fulltable.bin"}));
    for (size_t k = 0; k < 4; ++k)
        for (const std::string& name : replaced)
            EXPECT_NE(spy.m_flushes[k].folder.at(name), spy.m_flushes[4].folder.at(name))
                << name << " was replaced before all the new files were flushed";
    EXPECT_EQ(readBytes(folder + "/fulltable.bin"), spy.m_flushes[0].bytes);
    // The catalogue, each file on its own, still after the columns it names.
    EXPECT_EQ(replacementOrder(spy, 5, folder, "columns.bin", spy.m_flushes[4].folder.at("columns.bin"), nullptr), "");
    EXPECT_EQ(replacementOrder(spy, 7, folder, "columns.csv", spy.m_flushes[6].folder.at("columns.csv"), nullptr), "");

    const auto back = TableFileManager::table_read(folder, "Shot");
    EXPECT_EQ(back->row_count(), 4u);
    EXPECT_EQ(back->getDouble(3, static_cast<size_t>(back->column_index("Northing", DataType::Float64))), 3.5);
}

// Files written at hidden names and then put in place together, in their order, all or none: a
// folder standing at one target refuses its rename (a volume's corner file, say), which leaves the
// files renamed before it replaced and those after it as they were, and the result says which;
// errno says why, and no hidden file is left. A writer that fails replaces nothing.
TEST(FileReplace, FilesWrittenAtHiddenNamesSayWhichWerePutInPlace)
{
    struct Case {
        int folderAt; // the target that is a folder, -1 none
        bool writeFails;
        std::vector<bool> replaced;
    };
    const Case cases[] = {
        {-1, false, {true, true, true}},  {0, false, {false, false, false}}, {1, false, {true, false, false}},
        {2, false, {true, true, false}},  {-1, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("folder at " + std::to_string(c.folderAt) + (c.writeFails ? ", the write fails" : ""));
        TempDir dir;
        const std::vector<std::string> paths = {(dir / "v.sgy").string(), (dir / "v.sgy_gridcsv").string(),
                                                (dir / "v.txt").string()};
        for (size_t i = 0; i < paths.size(); ++i) {
            if (int(i) == c.folderAt)
                std::filesystem::create_directories(std::filesystem::path(paths[i]) / "inside");
            else
                writeText(paths[i], "old " + std::to_string(i));
        }
        std::vector<bool> replaced;
        int error = 0;
        const Captured out = capture([&] {
            replaced = qfs().files_replaceWritten(paths, [&](const std::vector<std::string>& hidden) {
                for (size_t i = 0; i < hidden.size(); ++i)
                    writeText(hidden[i], "new " + std::to_string(i));
                errno = EIO;
                return !c.writeFails;
            });
            error = errno;
        });
        EXPECT_EQ(replaced, c.replaced);
        for (size_t i = 0; i < paths.size(); ++i) {
            if (int(i) == c.folderAt)
                EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(paths[i]) / "inside"));
            else
                EXPECT_EQ(readFile(paths[i]), (c.replaced[i] ? "new " : "old ") + std::to_string(i)) << paths[i];
        }
        if (c.writeFails) {
            EXPECT_EQ(error, EIO);
        } else if (c.folderAt >= 0) {
            EXPECT_TRUE(error == EISDIR || error == ENOTEMPTY || error == EEXIST) << std::strerror(error);
        }
        // Only the three names: nothing hidden stays beside them.
        EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"v.sgy", "v.sgy_gridcsv", "v.txt"})) << out.out;
    }
}
