#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class BrenlowCompressed;
class Buffer;
class Gather;
class Polygon;
class Table;

// Reader of one refraction project folder of the outside firm Brenlow, read in place: its trace
// table of fixed-width big-endian rows (read in windows of at most 10000 rows), the shot and
// receiver tables of one version, the project polygon and, when present, the compressed seismic
// file. Everything is read by the constructor; m_valid says whether the trace table can be read
// and neither table repeats an ID (m_refusal then says which does).
// One thread uses a reader; it holds no lock.
class Brenlow_Project {
public:
    Brenlow_Project(const std::string& home, const std::string& project, const std::string& version);
    ~Brenlow_Project();

    Brenlow_Project(const Brenlow_Project&) = delete;
    Brenlow_Project& operator=(const Brenlow_Project&) = delete;

    // A new gather of the trace rows start .. start + count - 1 (rows without a valid shot and
    // receiver ID are left out), with samples from the compressed file when asked and present.
    std::shared_ptr<Gather> gather(long start, long count, bool withSamples);
    // Makes the row available in m_row_buffer; true when it is.
    bool trace_table_check_row(long row);
    // Fills the shot and receiver gather lists and the two sorted flags.
    void generate_sort_information();

    bool m_valid = false;
    // The shot or receiver table's repeated ID ("" when none repeats): the project is refused.
    std::string m_refusal;
    std::string m_home;
    std::string m_project;
    std::string m_version;
    std::shared_ptr<Polygon> m_polygon;
    std::string m_trace_header_file;
    std::string m_trace_table_data_file;
    int64_t m_num_traces = 0;
    int64_t m_bytes_per_row = -999;
    int64_t m_shot_offset = -999;
    int64_t m_rec_offset = -999;
    int64_t m_pick_offset = -999;
    std::string m_pick_type = "int";
    bool m_pick_is_int = true;
    int64_t m_block_rows = 10000;
    int64_t m_block_bytes = 0;
    int64_t m_window_first = -9999;
    int64_t m_window_last = -9999;
    std::shared_ptr<Buffer> m_row_buffer;
    std::string m_data_file;
    std::shared_ptr<BrenlowCompressed> m_compressed;
    std::string m_brenlow_name;
    std::string m_project_path;
    std::string m_version_path;
    std::string m_shot_csv;
    std::string m_receiver_csv;
    std::shared_ptr<Table> m_shot_table;
    std::shared_ptr<Table> m_station_table;
    bool m_shot_sorted = false;
    bool m_receiver_sorted = false;
    std::vector<int64_t> m_shot_starts;
    std::vector<int64_t> m_shot_counts;
    std::vector<int64_t> m_receiver_starts;
    std::vector<int64_t> m_receiver_counts;

    // Rows per read window at most; the widest row accepted.
    static constexpr int64_t MaxBlockRows = 10000;
    static constexpr int64_t MaxBytesPerRow = 65536;
    static constexpr int64_t Unavailable = -9999;

private:
    void readTraceHeaderFile();
    std::shared_ptr<Table> readTable(const std::string& name, const std::string& path);
    void printMembers();
    // The sizes the row reads rely on; one report when they do not hold.
    bool checkLayout();
    // The int32 at the byte offset of a row, or Unavailable.
    int64_t rowInt32(long row, int64_t offset);
};

} // namespace Velmora
