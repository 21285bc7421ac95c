/*
 * Checks that date_time() gives a stamp of fixed shape whose day and month names stay English
 * whatever locale the C library uses. The second test finds an installed locale of another
 * language or builds one, switches the process to it, takes the stamp and switches back before
 * judging it. Locale and LOCPATH belong to the whole process, so the order of these steps matters.
 */
#include "Shared/Base/date_time.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>
#include <ctime>

namespace {

// Tests the shape only: "Dim Jvr 05 09:07:00 2026" passes here and is caught by kEnglish alone.
const std::regex kDate("^[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$");
const std::regex kEnglish("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) .*");

// An installed locale of another language, or "" when there is none.
std::string otherLanguage()
{
    std::istringstream names(QuandorTest::runProgram({"locale", "-a"}));
    for (std::string name; std::getline(names, name);) {
        if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("en", 0) == 0)
            continue;
        // A name can be listed and still fail to load; std::locale then throws and the next name
        // is tried.
        try {
            std::locale probe(name);
        } catch (const std::exception&) {
            continue;
        }
        return name;
    }
    return "";
}

// A private locale whose day and month names are not English, built with localedef when no
// other language is installed; "" when that cannot be done.
std::string privateLanguage(const QuandorTest::TempDir& dir)
{
    {
        std::ofstream source(dir / "names.src");
        source << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                  "LC_TIME\n"
                  "abday \"Dim\";\"Lun\";\"Mar\";\"Mer\";\"Jeu\";\"Ven\";\"Sam\"\n"
                  "day \"Dimanche\";\"Lundi\";\"Mardi\";\"Mercredi\";\"Jeudi\";\"Vendredi\";\"Samedi\"\n"
                  "abmon \"Jvr\";\"Fvr\";\"Mrs\";\"Avr\";\"Mai\";\"Jin\";\"Jlt\";\"Aot\";\"Spt\";\"Otb\";\"Nvb\";\"Dcb\"\n"
                  "mon \"Jvr\";\"Fvr\";\"Mrs\";\"Avr\";\"Mai\";\"Jin\";\"Jlt\";\"Aot\";\"Spt\";\"Otb\";\"Nvb\";\"Dcb\"\n"
                  "d_t_fmt \"%a %d %b %Y %T\"\nd_fmt \"%d.%m.%Y\"\nt_fmt \"%T\"\nam_pm \"\";\"\"\nt_fmt_ampm \"\"\n"
                  "END LC_TIME\n";
    }
    QuandorTest::runProgram({"localedef", "--quiet", "-c", "-i", (dir / "names.src").string(), "-f",
                             "ANSI_X3.4-1968", (dir / "nameslocale").string()});
    // Must be set before setlocale, which searches this directory for the new locale. It stays set
    // on both returns, so the caller has to unset it.
    setenv("LOCPATH", dir.str().c_str(), 1);
    // The exit status of localedef is not looked at; a failed build shows up here as a null
    // result.
    if (!std::setlocale(LC_ALL, "nameslocale"))
        return "";
    std::setlocale(LC_ALL, "C");
    return "nameslocale";
}

} // namespace

TEST(DateTime, FormatMatchesTheStampPattern)
{
    const std::string text = date_time();
    EXPECT_TRUE(std::regex_match(text, kDate)) << text;
    EXPECT_TRUE(std::regex_match(text, kEnglish)) << text;
}

TEST(DateTime, NamesStayEnglishUnderAnotherLanguage)
{
    // Declared at test scope so that a privately built locale's files exist for as long as the
    // locale is in use.
    QuandorTest::TempDir dir;
    std::string name = otherLanguage();
    if (name.empty())
        name = privateLanguage(dir);
    if (name.empty()) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no other language installed";
    }
    // Copied into a string because a later setlocale call may overwrite the returned text.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, name.c_str());
    // The C library's own names now differ from English: the stamp must not follow them.
    char native[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(native, sizeof native, "%a %b", std::localtime(&now));
    const std::string text = date_time();
    std::setlocale(LC_ALL, previousC.c_str());
    unsetenv("LOCPATH");
    // Proves that the switch took effect, without which the checks below would show nothing. The "
    // x" supplies the blank that kEnglish wants after the month, as in "Dim Jvr x".
    EXPECT_FALSE(std::regex_match(std::string(native) + " x", kEnglish)) << native;
    EXPECT_TRUE(std::regex_match(text, kDate)) << name << ": " << text;
    EXPECT_TRUE(std::regex_match(text, kEnglish)) << name << ": " << text;
}
