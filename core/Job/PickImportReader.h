#pragma once

// The one reader of the three text pick imports: a file of one pick per line, read with the
// dialog's delimiter ("#" comment lines, blank lines and one header line of words skipped),
// matched to the
// merge's traces by shot and station positions, by their line and point numbers or by field
// record and channel, and written into one pick column of every dataset's trace table. Each trace
// table is changed in a copy beside it that replaces it only once every copy is written, so a
// refusal (no line matched, no such columns, a file that cannot be opened) changes no byte.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace Velmora {

class Job_Base;

class PickImportReader {
public:
    enum class Layout {
        Positions,         // sx, sy, rx, ry, pick
        LinePoints,        // sline, spoint, rline, rpoint, pick
        FieldRecordChannel // FFID, channel, pick
    };

    // One data line: its 1-based number in the file, its key fields and its pick (NoPick for
    // -9999 or an empty pick field).
    struct Line {
        int64_t number = 0;
        std::array<double, 4> key{};
        double pick = 0;
    };
    struct Unreadable {
        int64_t number = 0;
        std::string why;
    };
    struct Parsed {
        std::vector<Line> lines;
        int64_t read = 0;       // data lines: not blank, not a comment, not the header
        int64_t unreadable = 0; // of those, the lines that gave no key or no pick
        std::vector<Unreadable> firstUnreadable; // the first five
        bool headerSkipped = false;
    };

    // Reads the whole stream; whitespace: fields are separated by runs of blanks and tabs, else
    // by commas (fields trimmed).
    static Parsed parse(std::istream& in, Layout layout, bool whitespace);

    // The whole import for the job's options ("Merge_Name", "QuandorPath", "pickName", "File",
    // "Delimit", "Kill"): counts and reasons go to the job's status comments; "Result" is
    // "Success" or "Failed".
    static void run(Job_Base& job, Layout layout);

    static int keyCount(Layout layout) { return layout == Layout::FieldRecordChannel ? 2 : 4; }

    static constexpr double NoPick = -9999.0;
    static constexpr size_t ReasonsShown = 5;
    // The trace-table columns of the field record and channel import.
    static constexpr const char* FieldRecordColumn = "FFID";
    static constexpr const char* ChannelColumn = "Channel";
};

} // namespace Velmora
