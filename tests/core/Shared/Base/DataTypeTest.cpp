/*
 * Pins the mapping between data type names and their integer codes, and the lookup that turns
 * lower-case keys into standard column names. Codes are checked from name to number and back, and
 * the named constants are compared with literal numbers. The last test reads the lookup's name
 * list and map directly. The tests share no state, so their order does not matter.
 */
#include "Shared/Base/CaseConversion.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

TEST(DataTypeTools, ValueOfDisplayNames)
{
    // The whole name has to match: "Int64 " with its trailing blank gives 1, not 3. As 1 is also
    // the code of Int32, a result of 1 does not tell an unknown name from a real Int32.
    const struct {
        std::string name;
        int32_t code;
    } cases[] = {
        {"Bool", 0},      {"Int32", 1},      {"Int16", 2},     {"Int64", 3},
        {"Float_IEEE", 4}, {"Float_IBM", 5}, {"Float64", 6},
        // case does not matter
        {"float_ibm", 5}, {"INT64", 3}, {"bOoL", 0}, {"FLOAT_ieee", 4}, {"float64", 6},
        // anything else is Int32
        {"", 1}, {"Text", 1}, {"Int64 ", 1}, {"Float", 1}, {"Float_IBMX", 1}, {"(8I)", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataTypeTools::value(c.name), c.code) << '"' << c.name << '"';
}

TEST(DataTypeTools, DescriptionOfCodes)
{
    // The position in this list is the code, so the order matters: names[5] must be the text for
    // code 5 and must map back to 5.
    const std::vector<std::string> names = {WG::Bool_Text,       WG::Int32_Text,
                                            WG::Int16_Text,      WG::Int64_Text,
                                            WG::Float32IEEE_Text, WG::Float32IBM_Text,
                                            WG::Float64_Text};
    for (int32_t code = 0; code < 7; ++code) {
        EXPECT_EQ(DataTypeTools::description(code), names[code]) << code;
        EXPECT_EQ(DataTypeTools::value(DataTypeTools::description(code)), code) << code;
    }
    // 7 is the number of DataType::Text, yet it has no description of its own and falls back to
    // "Int32" like the negative and extreme codes.
    for (int32_t code : {7, -1, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(DataTypeTools::description(code), "Int32") << code;
}

TEST(DataTypeTools, NamedCodesAreTheStoredNumbers)
{
    // Records, catalogues and stored columns carry these numbers: a renumbering would misread them.
    const std::pair<int32_t, int32_t> codes[] = {
        {DataType::Bool, 0},      {DataType::Int32, 1},    {DataType::Int16, 2},   {DataType::Int64, 3},
        {DataType::FloatIEEE, 4}, {DataType::FloatIBM, 5}, {DataType::Float64, 6}, {DataType::Text, 7},
    };
    for (const auto& [named, stored] : codes)
        EXPECT_EQ(named, stored);
    // Stops at Float64 because Text does not survive the round trip: 7 becomes "Int32", which maps
    // back to 1.
    for (int32_t code = DataType::Bool; code <= DataType::Float64; ++code)
        EXPECT_EQ(DataTypeTools::value(DataTypeTools::description(code)), code) << code;
}

TEST(DataTypeTools, SuffixesAreNotNames)
{
    // Column-name suffixes mark a type in a name; they are not display names.
    for (const std::string* suffix : {&WG::Int64_Suffix, &WG::Int16_Suffix, &WG::Float32IBM_Suffix,
                                      &WG::Float64_Suffix, &WG::Bool_Suffix})
        EXPECT_EQ(DataTypeTools::value(*suffix), 1) << *suffix;
}

TEST(CaseConversion, StandardNamesByLowerCase)
{
    const CaseConversion conversion;
    // Fatal on a mismatch, since front(), back() and index 3 below need a filled list.
    ASSERT_EQ(conversion.m_names.size(), 33u);
    EXPECT_EQ(conversion.m_names.front(), "Easting");
    EXPECT_EQ(conversion.m_names[3], "Counter");
    EXPECT_EQ(conversion.m_names.back(), "Pick_AmplitudeOnset");
    EXPECT_EQ(conversion.m_lookup.size(), 33u);

    const struct {
        std::string key;
        std::string name; // empty: no entry
    } cases[] = {
        {"pick_threshhold", "Pick_Threshhold"},
        {"shotid", "ShotID"},
        {"easting", "Easting"},
        {"pick_nn3", "Pick_NN3"},
        {"pick_threshold", ""},  // single h is not standard
        {"ShotID", ""},          // keys are lower case only
        {"offset", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A missing key is reported before the last branch, which would otherwise dereference
        // end().
        const auto it = conversion.m_lookup.find(c.key);
        if (c.name.empty())
            EXPECT_EQ(it, conversion.m_lookup.end()) << c.key;
        else if (it == conversion.m_lookup.end())
            ADD_FAILURE() << "no entry for " << c.key;
        else
            EXPECT_EQ(it->second, c.name) << c.key;
    }
}
