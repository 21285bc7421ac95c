#pragma once

// The files this program is writing as one output (an export's volume and its corner file): a
// file belongs to one output at a time, so two outputs of the program never write it at once nor
// leave a pair made of both. A file is named as a replacement resolves it (links followed, the
// path made absolute and plain), so two spellings of one file meet. Any thread; a claim never
// waits: the second asker is refused, says so, and may ask again once the first has ended.

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class OutputClaim {
public:
    // Every one of paths claimed until the claim goes, or none: null, with the first of them that
    // another claim of this program holds in `held`.
    static std::shared_ptr<OutputClaim> take(const std::vector<std::string>& paths, std::string& held);

    ~OutputClaim();
    OutputClaim(const OutputClaim&) = delete;
    OutputClaim& operator=(const OutputClaim&) = delete;

private:
    explicit OutputClaim(std::vector<std::string> files) : m_files(std::move(files)) {}
    std::vector<std::string> m_files; // resolved names
};

} // namespace Velmora
