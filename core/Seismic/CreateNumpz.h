#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;

// One NumPy archive of gathers being written: per gather "data_<id>", "time0_<id>", "digi_<id>"
// and "header_<id>", closed by "count" and "list_id" in done(), with a CSV naming the header
// columns. Once a write fails, later writes do nothing and report nothing more.
class CreateNumpz {
public:
    // Writes the CSV, then starts the archive anew (replacing any file of that name) with the
    // gather. H, the header column count of every archive row, comes from this gather.
    CreateNumpz(const std::string& npzPath, const std::string& csvPath, std::shared_ptr<Gather> gather, long id);
    ~CreateNumpz();

    CreateNumpz(const CreateNumpz&) = delete;
    CreateNumpz& operator=(const CreateNumpz&) = delete;

    // Adds the gather's four arrays; append false starts the archive anew with them.
    bool append(std::shared_ptr<Gather> gather, bool append, long id);
    // Adds a one-element text array.
    bool append(const std::string& name, const std::string& text);
    // Adds "count" and "list_id".
    bool done();

    // Self-test archive: "count" = [3000] (int32) and "ld" = 100 .. 109 (float64).
    static bool create_test(const std::string& path);

    bool failed() const { return m_failed; }

    // The CSV's lines for a gather: "<table>,<column>,float|int" per header slot, in slot order.
    static std::vector<std::string> csvLines(const std::shared_ptr<Gather>& gather);

    std::string m_npzPath;
    std::string m_csvPath;
    int32_t m_gather_index = 0;
    int32_t m_headerCount = 0;
    std::vector<int64_t> m_listId;
    int64_t m_totalSamples = 0;
    int64_t m_totalTraces = 0;

private:
    bool writeCsv(const std::shared_ptr<Gather>& gather);

    bool m_failed = false;
};

} // namespace Velmora
