#pragma once

// The one reader of the three text pick imports: a file of one pick per line, read with the
// dialog's delimiter ("#" comment lines, blank lines and one header line of words skipped),
// matched to the merge's traces by shot and station positions, by their line and point numbers
// or by field record and channel, and written into one pick column of every dataset's trace
// table. Only the cells of that column are written, in place, under the file's record lock, so
// that what another job or window writes into the table's other columns meanwhile stays. Nothing
// is written before every line is matched: a refusal (no line matched, no such columns, a file
// that cannot be opened, a table that changed while the import ran, a pick saved into a trace it
// would change at any time since it first read the column) changes no byte. The writing is one PickJournal write: one import at a time writes a table (a second
// waits for the first), every table's old and new picks are saved beside it before its first
// cell, and one commit point covers all the datasets, so that an import stopped anywhere leaves
// every table with its old picks or every table with its new ones, whoever opens it next.

#include "Job/PlaceSet.h"
#include "Shared/Disk/PickJournal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <utility>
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
    // The same, each readable line handed to `line` as it is read instead of kept.
    static Parsed parse(std::istream& in, Layout layout, bool whitespace, const std::function<void(const Line&)>& line);

    // The whole import for the job's options ("Merge_Name", "QuandorPath", "pickName", "File",
    // "Delimit", "Kill"): counts and reasons go to the job's status comments; "Result" is
    // "Success" or "Failed".
    static void run(Job_Base& job, Layout layout);

    // The typical distance between neighbouring places: the median, over the distinct places,
    // of the distance to the nearest other place. Points nearer than SamePlace to each other are
    // one place (a station surveyed twice, co-located receivers). 0 with fewer than two places.
    // comparisons counts the distances the search computed: about places · log(places).
    struct Spacing {
        double median = 0;
        int64_t places = 0;
        int64_t comparisons = 0;
    };
    static Spacing spacing(const std::vector<std::pair<double, double>>& points);

    // Test seam: when set, called at each step of the import ("reading": the chosen column's
    // picks taken, the file's first readable line read (rows: its number), the rest not yet;
    // "matched": every trace read and matched, no table locked, nothing saved yet; "journal": the
    // tables locked, the journals saved, no pick written yet; "written": after each run of rows
    // written into a table, with the rows of that table done so far; "committed": every table
    // written and the commit point on the disk; "dropped": after the k-th journal went).
    static std::function<void(const std::string& step, int64_t rows)> s_stepHook;

    static int keyCount(Layout layout) { return layout == Layout::FieldRecordChannel ? 2 : 4; }

    static constexpr double NoPick = -9999.0;
    static constexpr size_t ReasonsShown = 5;
    static constexpr double SamePlace = PlaceSet::SamePlace;
    // Rows written under one hold of the data file's record lock.
    static constexpr int64_t WriteRows = PickJournal::WriteRows;
    static constexpr const char* JournalName = PickJournal::FileName;
    // The trace-table columns of the field record and channel import.
    static constexpr const char* FieldRecordColumn = "FFID";
    static constexpr const char* ChannelColumn = "Channel";
};

} // namespace Velmora
