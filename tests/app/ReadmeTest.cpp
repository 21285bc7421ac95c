// The README's first section says what the run command shows and names the windows it opens.

#include "QuandorMain.h"

#include "Job/Job_Launch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

using namespace Velmora;

namespace {

// The text up to the first "## " heading, its line breaks and runs of blanks made single blanks.
std::string firstSection()
{
    std::ifstream in(QUANDOR_README);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t end = text.find("\n## ");
    return text.substr(0, end);
}

std::string wholeText()
{
    std::ifstream in(QUANDOR_README);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string flat(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

} // namespace

TEST(Readme, FirstSectionDescribesTheRunCommand)
{
    const std::string section = firstSection();
    ASSERT_FALSE(section.empty());
    // The two commands are the first code lines.
    std::istringstream lines(section);
    std::vector<std::string> code;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    ", 0) == 0)
            code.push_back(line.substr(4));
    ASSERT_GE(code.size(), 2u);
    EXPECT_EQ(code[0], "scripts/run");
    EXPECT_EQ(code[1], "scripts/test");

    const std::string text = flat(section);
    for (const char* words :
         {"opens the project window \"Quandor - Ostrelka \"", "`~/QuandorData`", "QUANDOR_HOME", "\"Job monitor\"",
          "\"Model history view\"", "\"Quandor modification history\"", "\"Tomo model comparison\"",
          "virtual X display", "Ctrl+C ends the program", "Closing the window"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_EQ(text.find("does not exist"), std::string::npos);

    // Every window a launch code opens is named.
    for (const WindowFactory& f : QuandorMain::programFactories()) {
        if (!f.code.empty()) {
            EXPECT_NE(text.find("`" + f.window + "`"), std::string::npos) << f.window;
        }
    }
}

// The figures the README gives that can be counted are the program's: every "registry of N job
// classes" names the runner's registry size.
TEST(Readme, CountedFiguresAreTheProgramsOwn)
{
    const std::string text = flat(wholeText());
    const std::regex registry("registry of ([0-9]+) job classes");
    int mentions = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), registry); it != std::sregex_iterator(); ++it) {
        ++mentions;
        EXPECT_EQ(std::stoul((*it)[1].str()), Job_Launch::registry().size()) << (*it)[0].str();
    }
    EXPECT_GE(mentions, 1);
}
