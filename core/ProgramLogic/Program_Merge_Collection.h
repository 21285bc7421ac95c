#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Program_Merge;

// The open merges of one process, so that every window working on a merge shares one object
// and sees the others' edits. An entry is found by merge name and project path, compared byte
// for byte (a trailing "/" makes another entry). A merge stays open until remove_unused finds
// nobody else holding it, or until the process ends.
class Program_Merge_Collection {
public:
    Program_Merge_Collection();
    ~Program_Merge_Collection();

    Program_Merge_Collection(const Program_Merge_Collection&) = delete;
    Program_Merge_Collection& operator=(const Program_Merge_Collection&) = delete;

    static Program_Merge_Collection& singleton();

    // The cached merge, or a new one opened under the lock (so callers wait for one opening at
    // a time). A merge that cannot be opened is not cached: null.
    std::shared_ptr<Program_Merge> merge(const std::string& name, const std::string& projectPath);
    // The checked form for windows that tell the user why: null with the merge's refusal ("" when
    // there is no such merge).
    std::shared_ptr<Program_Merge> merge(const std::string& name, const std::string& projectPath, std::string& refusal);
    // Drops, newest first, every merge that only the collection holds.
    void remove_unused();
    void print();

    std::recursive_mutex m_mutex;
    std::vector<std::shared_ptr<Program_Merge>> m_list;
};

} // namespace Velmora
