/*
 * Pins the table of named string constants against literals written out here, so adding or
 * dropping a key, or rewording its text, fails a test. The tests walk keyNameEntries() or read the
 * constants directly, and they divide the work: one holds the order and size of the namespaces,
 * one the keys of a single namespace, one the text behind every entry, and the last some constants
 * whose texts coincide or differ. They share no state of their own, so they can run in any order.
 */
#include "Shared/Base/KeyNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

TEST(KeyNames, NamespacesAndCountsInDeclarationOrder)
{
    // The counts add up to 652, the table size checked at the end, so a new key means changing
    // both its namespace's count here and that total.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"Job_Strings", 18}, {"WG", 471}, {"PickType", 4}, {"TPS", 18}, {"DT_MPI", 6},
        {"UpholeCorrection", 3}, {"WaterBottomCorrection", 3}, {"MTA_Strings", 5}, {"IPC", 51},
        {"FFT_Strings", 11}, {"StreamItemCategory", 12}, {"UDP", 6}, {"SWI", 4}, {"WellLog", 21}, {"NeuralNet", 8},
        {"FWI", 11},
    };
    std::vector<std::pair<std::string, size_t>> actual;
    for (const KeyNameEntry& entry : keyNameEntries()) {
        // Counts runs of neighbouring entries, not totals per name: a WG key placed after the
        // PickType block would open a second WG pair and the comparison would fail.
        if (actual.empty() || actual.back().first != entry.space)
            actual.emplace_back(std::string(entry.space), 0);
        ++actual.back().second;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(keyNameEntries().size(), 652u);
}

TEST(KeyNames, TheWaveformKeysInOrder)
{
    const std::vector<std::string> expected = {"Velocity", "Waveform_p_zero", "Waveform_p_plus", "Waveform_q_minus",
                                               "Waveform_q_plus", "Elevation", "ElevationIndex", "ApproximateTime",
                                               "FWI_MaxCorr", "FWI_CorrShift", "FWI_WindowNoise"};
    std::vector<std::string> names;
    for (const KeyNameEntry& entry : keyNameEntries())
        if (entry.space == "FWI") {
            names.emplace_back(entry.name);
            EXPECT_EQ(*entry.value, std::string(entry.name));
        }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(FWI::Waveform_q_plus, "Waveform_q_plus");
}

TEST(KeyNames, OnlyTheListedKeysHoldATextOtherThanTheirName)
{
    const std::map<std::string, std::string> differing = {
        {"WG::ShotTableFileName", "shot.table"},
        {"WG::StationTableFileName", "station.table"},
        {"WG::Statics_Prefix", "Statics_"},
        {"WG::DescriptionFile", "Description.file"},
        {"WG::FileType_Segy", "Segy"},
        {"WG::FileType_None", "None"},
        {"WG::FileType_Compressed", "Compressed"},
        {"WG::Dataset_Name", "DatasetName"},
        {"WG::SingleSegy", "Single SEGY"},
        {"WG::Int64_Text", "Int64"},
        {"WG::Int32_Text", "Int32"},
        {"WG::Int16_Text", "Int16"},
        {"WG::Float32IEEE_Text", "Float_IEEE"},
        {"WG::Float32IBM_Text", "Float_IBM"},
        {"WG::Float64_Text", "Float64"},
        {"WG::Bool_Text", "Bool"},
        {"WG::Text_Text", "Text"},
        {"WG::Int64_Suffix", "(8I)"},
        {"WG::Int32_Suffix", "(4I)"},
        {"WG::Int16_Suffix", "(2I)"},
        {"WG::Float32IEEE_Suffix", "(IEEE)"},
        {"WG::Float32IBM_Suffix", "(IBM)"},
        {"WG::Float64_Suffix", "(8F)"},
        {"WG::Bool_Suffix", "(BOOL)"},
        {"WG::Text_Suffix", "(TEXT)"},
        {"UpholeCorrection::Method_None", "Do not apply uphole correction"},
        {"UpholeCorrection::Method_UpholeTime", "Use uphole time"},
        {"UpholeCorrection::Method_RaypathCorrection",
         "Raypath correction (computed using refractor velocity)"},
        {"WaterBottomCorrection::Method_None", "Do not apply water bottom correction"},
        {"WaterBottomCorrection::Method_VerticalTime",
         "Use travel time from shot (or receiver) to water bottom"},
        {"WaterBottomCorrection::Method_RaypathCorrection",
         "Raypath correction (computed using refractor velocity)"},
        {"StreamItemCategory::PatternRecognition", "Pattern recognition"},
        {"StreamItemCategory::SignalProcessing", "Signal processing"},
        {"StreamItemCategory::Time", "Time shifts"},
        {"StreamItemCategory::Selection", "Trace selection"},
        {"StreamItemCategory::Sorting", "Gather sorting"},
    };
    // A map silently drops a repeated key from its initializer, so this catches a pair entered
    // twice as well as one added or lost.
    ASSERT_EQ(differing.size(), 36u);

    // Counts the listed keys met on the walk. A key that is listed here but gone from the table
    // leaves the count below 36, which the comparisons inside the loop could not notice.
    size_t seen = 0;
    for (const KeyNameEntry& entry : keyNameEntries()) {
        const std::string qualified = std::string(entry.space) + "::" + std::string(entry.name);
        // Ends the test before the dereferences below if an entry has no text.
        ASSERT_NE(entry.value, nullptr) << qualified;
        const auto it = differing.find(qualified);
        if (it != differing.end()) {
            ++seen;
            EXPECT_EQ(*entry.value, it->second) << qualified;
        } else {
            EXPECT_EQ(*entry.value, entry.name) << qualified;
        }
    }
    EXPECT_EQ(seen, differing.size()) << "every listed key exists";
}

TEST(KeyNames, LookAlikeTexts)
{
    // Compared with a literal because the walk above ties a text only to its key's name: renaming
    // the key and its text together would pass there.
    EXPECT_EQ(WG::Pick_Threshhold, "Pick_Threshhold");
    // The plain key None holds its own name, and FileType_None is listed above with the same text,
    // so the text alone cannot tell which of the two was used.
    EXPECT_EQ(WG::None, WG::FileType_None);
    EXPECT_EQ(WG::Segy, WG::FileType_Segy);
    EXPECT_EQ(UpholeCorrection::Method_RaypathCorrection,
              WaterBottomCorrection::Method_RaypathCorrection);
    // Keys shared by several namespaces spell the same text.
    EXPECT_EQ(WG::Shot, IPC::Shot);
    EXPECT_EQ(WG::Merge_Name, Job_Strings::Merge_Name);
    EXPECT_EQ(IPC::Merge_Name, Job_Strings::Merge_Name);
    // ...but StreamItemCategory::Time is a shown label, not the key.
    EXPECT_NE(StreamItemCategory::Time, WG::Time);
}
