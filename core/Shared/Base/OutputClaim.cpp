/*
 * Keeps one process-wide set of the resolved names being written. A successful take adds its names
 * together, and the claim's destructor removes them, both under one mutex. Names are resolved
 * before locking, so file system lookups do not hold up other claims.
 */
#include "Shared/Base/OutputClaim.h"

#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace Velmora {

namespace {

std::mutex g_mutex;
std::set<std::string>& claimed()
{
    static std::set<std::string> files;
    return files;
}

// The file a replacement of path writes, with every link of its folders followed.
std::string resolved(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::absolute(QuandorFileSystem::file_replaceTarget(path), error);
    if (error)
        return fs::path(path).lexically_normal().string();
    const fs::path real = fs::weakly_canonical(target, error);
    return (error ? target.lexically_normal() : real).string();
}

} // namespace

std::shared_ptr<OutputClaim> OutputClaim::take(const std::vector<std::string>& paths, std::string& held)
{
    std::vector<std::string> files;
    for (const auto& p : paths)
        files.push_back(resolved(p));
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& all = claimed();
    // Runs before the sort, while files[i] still belongs to paths[i], so held gets the caller's
    // own spelling. Nothing is inserted yet, so a refusal has nothing to undo.
    for (size_t i = 0; i < files.size(); ++i)
        if (all.count(files[i]) != 0) {
            held = paths[i];
            return nullptr;
        }
    std::sort(files.begin(), files.end());
    // Two spellings of one file in the same call count as one name, not a conflict.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    all.insert(files.begin(), files.end());
    return std::shared_ptr<OutputClaim>(new OutputClaim(std::move(files)));
}

OutputClaim::~OutputClaim()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& f : m_files)
        claimed().erase(f);
}

} // namespace Velmora
