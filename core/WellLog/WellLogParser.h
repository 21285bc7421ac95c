#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora {

class Table;
class WellLogCurve;
class WellLogSection;

// Reads one LAS well log: its "~" sections and parameters, the well facts of "~W" and the curves
// of "~C" filled from the rows of "~A". Valid tells whether the last file had all four of
// "~V", "~W", "~C" and "~A"; the facts and curves are those of the last valid file.
class WellLogParser {
public:
    WellLogParser();

    void setFileName(const std::string& path);
    bool section_exists(const std::string& key) const;
    std::shared_ptr<WellLogSection> section_get(const std::string& key) const;
    void extractInfo();
    bool curves_generate();
    // The curves as text columns ("%f", a blank for an absent sample); empty unless Valid.
    std::shared_ptr<Table> curves_table() const;

    bool Verbose = false;
    bool Valid = false;
    std::string FileName;
    // The file's non-empty lines, and the same lines trimmed of blanks: views into the file's text,
    // which the parser and its sections share, so they stay valid while either lives.
    std::vector<std::string_view> RawLines;
    std::vector<std::string_view> TrimmedLines;
    std::vector<std::shared_ptr<WellLogSection>> Sections;
    double Start = -999999;
    double Stop = -999999;
    double Step = -999999;
    double WellX = -999999;
    double WellY = -999999;
    double ElevationKB = 0;
    std::string API;
    std::string UWI;
    std::string Label;
    std::string Date;
    std::string NullText;
    double NullValue = -9999;
    std::shared_ptr<Table> Track;
    int32_t SampleCount = 0;
    std::vector<std::shared_ptr<WellLogCurve>> Curves;
    std::string CurveNames;

private:
    std::shared_ptr<const std::string> m_text;
};

} // namespace Velmora
