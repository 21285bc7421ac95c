// The three import actions of the uphole manager, each through its dialog as a user answers it,
// and the information box that tells what an import skipped or that it read nothing.

#include "UpholeFixture.h"

#include "FileDialogAnswers.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Shared/ColorLabel.h"
#include "Shared/FileSelectorWidget_Grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace UpholeTest;
namespace fs = std::filesystem;

namespace {

// The simple-format dialog answered with a file and a content choice.
void answerSimple(ModalDriver& driver, const fs::path& file, int content)
{
    // The answer runs later, while the dialog is open inside the click, so file and content are
    // captured by value; references would outlive this function's parameters.
    driver.press("Import uphole information", "OK", [file, content](QWidget* d) {
        auto* selector = d->findChild<FileSelectorWidget_Grid*>();
        ASSERT_NE(selector, nullptr);
        selector->m_edit->setText(QString::fromStdString(file.string()));
        auto* combo = d->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        // Index 0 is the content used for depth and time pairs, index 1 the one for interval
        // velocities.
        combo->setCurrentIndex(content);
    });
}

// The next box titled "Import uphole information": its text is kept.
void expectBox(ModalDriver& driver, QString& text)
{
    // The box is answered after this function has returned, so the caller's text must live until
    // driver.finish() and is still empty before the import has run.
    driver.expect("Import uphole information", [&text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        ModalDriver::clickButton(box, "OK");
    });
}

// Names come in the order of m_locations with duplicates kept, so comparing the list also checks
// the order and the number of locations.
std::vector<std::string> names(const UpholeSurvey& s)
{
    std::vector<std::string> out;
    for (const auto& l : s.m_locations)
        out.push_back(l->m_name);
    return out;
}

// Contents of the survey's folder under root A; taken before and after an import, it tells whether
// the import wrote to the survey at all.
std::map<std::string, std::string> surveyFiles(const Roots& r, const std::string& name)
{
    return folderFiles((fs::path(r.a) / "UpholeSurveys" / name).string());
}

} // namespace

TEST(UpholeImports, SimpleFormatAppendsAndTellsWhatItSkipped)
{
    Roots r;
    // With empty lists the survey is saved without a location, which is enough for the manager to
    // open it below without a pick.
    makeSurvey(r.a, "s", {}, {});
    // A block opens with its x,y line, depth,time lines follow, and the blank line ends it. The
    // first block has its own sample at depth 0, the second starts at depth 5.
    writeText(r.dir / "two.csv", "100,200\n0,4\n10,9\n\n300,400\n5,3\n");
    Manager m;
    UpholeManagerWidget& w = *m.w;
    ASSERT_TRUE(w.m_upholeSurvey);
    {
        // Nothing skipped: no box (an unanswered one would fail the test).
        ModalDriver driver;
        answerSimple(driver, r.dir / "two.csv", 0);
        capture([&] { QTest::mouseClick(w.m_importV1Button, Qt::LeftButton); });
        driver.finish();
    }
    EXPECT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"Uphole_1", "Uphole_2"}));
    // The sample 0,4 stays as entered: depth 0 keeps its time of 4 and gets no second sample at 0.
    EXPECT_EQ(w.m_upholeSurvey->m_locations[0]->m_depth, (std::vector<double>{0, 10}));
    EXPECT_EQ(w.m_upholeSurvey->m_locations[0]->m_time_corrected, (std::vector<double>{4, 9}));
    // The file gives only depth 5 here, so a sample at depth 0 is put in front of it.
    EXPECT_EQ(w.m_upholeSurvey->m_locations[1]->m_depth, (std::vector<double>{0, 5}));
    // One renderable stands for the whole survey, so two locations still give a size of 1.
    EXPECT_EQ(w.m_basemap->m_painter->m_ImageWrapper->m_Base.size(), 1u) << "the left map shows them";
    EXPECT_EQ(w.m_table->rowCount(), 0) << "the single-uphole view waits for a click";
    {
        ModalDriver driver;
        answerSimple(driver, r.dir / "two.csv", 0);
        capture([&] { QTest::mouseClick(w.m_importV1Button, Qt::LeftButton); });
        driver.finish();
    }
    // The second import starts its numbering at Uphole_1 again, so names can repeat within a
    // survey and don't identify a location.
    EXPECT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"Uphole_1", "Uphole_2", "Uphole_1", "Uphole_2"}));

    // Interval velocities; a one-number line inside a block is passed over; "12,abc" is skipped
    // and named with its line.
    writeText(r.dir / "v.csv", "1,1\n10,1000\n700\n30,2000\n12,abc\n");
    QString text;
    {
        ModalDriver driver;
        answerSimple(driver, r.dir / "v.csv", 1);
        // Registered before the click, because the box opens while the click is still being
        // handled.
        expectBox(driver, text);
        capture([&] { QTest::mouseClick(w.m_importV1Button, Qt::LeftButton); });
        driver.finish();
    }
    // Four locations from the two earlier imports and one from v.csv.
    ASSERT_EQ(w.m_upholeSurvey->m_locations.size(), 5u);
    const auto& v = *w.m_upholeSurvey->m_locations.back();
    EXPECT_EQ(v.m_depth, (std::vector<double>{0, 10, 30}));
    EXPECT_EQ(v.m_time_corrected, (std::vector<double>{0, 10, 20}));
    EXPECT_TRUE(text.contains(QString::fromStdString((r.dir / "v.csv").string()))) << text.toStdString();
    EXPECT_TRUE(text.contains("1 line skipped")) << text.toStdString();
    EXPECT_TRUE(text.contains("line 5")) << text.toStdString();
    std::unique_ptr<UpholeSurvey> reopened;
    // A second object reads the survey from its files, which shows that the import saved it and
    // did not just change the open one.
    capture([&] { reopened = std::make_unique<UpholeSurvey>(r.a, "s"); });
    EXPECT_EQ(reopened->m_locations.size(), 5u);

    // The depth-velocity location in the single-uphole view: entered velocities, times derived.
    capture([&] { click(w.m_basemap->m_painter, Manager::pixel(w.m_basemap, 1, 1)); });
    // The click went to (1, 1), the position in the first line of v.csv. Pointers are compared
    // because names repeat.
    ASSERT_EQ(w.m_upholeSurvey->selected(), w.m_upholeSurvey->m_locations.back());
    EXPECT_EQ(w.m_infoLabel->text(), "<font color=red>Times computed from vint/depth</font>");
    ASSERT_EQ(w.m_table->rowCount(), 3);
    // Row 2 is depth 30: column 1 holds the derived time, column 3 the velocity as entered.
    EXPECT_EQ(w.m_table->item(2, 1)->text(), "20");
    EXPECT_EQ(w.m_table->item(2, 3)->text(), "2000");
}

TEST(UpholeImports, QuorveReplacesOnlyWhenItReadsAndEscapesFileNames)
{
    Roots r;
    makeSurvey(r.a, "q", {{1, 2}}, {{0, 0}, {5, 3}});
    Manager m;
    UpholeManagerWidget& w = *m.w;
    const auto before = surveyFiles(r, "q");

    // No label line: nothing read, files byte-identical, the box says so.
    const fs::path odd = r.dir / "<i>odd.csv";
    writeText(odd, "1,2,3\n4,5,6\n");
    QString text;
    {
        ModalDriver driver;
        // The file dialog comes first and the box follows it, both within the one click below.
        driver.expect("Select CSV file", answerWith(QString::fromStdString(odd.string()), "Open"));
        expectBox(driver, text);
        capture([&] { QTest::mouseClick(w.m_importQuorveButton, Qt::LeftButton); });
        driver.finish();
    }
    EXPECT_TRUE(text.contains("No uphole locations were read; the survey is unchanged.")) << text.toStdString();
    EXPECT_EQ(surveyFiles(r, "q"), before);
    EXPECT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"Hole 1"}));
    // A message box may take text with tags for rich text; unescaped, the <i> in the file name
    // would vanish from what the user reads.
    EXPECT_TRUE(text.contains("&lt;i&gt;odd.csv")) << "outside text escaped: " << text.toStdString();

    // A file with a label: the survey's locations are replaced and saved.
    const fs::path good = r.dir / "good.csv";
    // The label line starts a location and loses its hyphen in the name; the line after it begins
    // with the x of the location, -5.0.
    writeText(good, "UH-123\n-5.0, 7.5, 2\n10, 5, 4\n");
    {
        ModalDriver driver;
        // No box is expected this time, since nothing in the file is skipped.
        driver.expect("Select CSV file", answerWith(QString::fromStdString(good.string()), "Open"));
        capture([&] { QTest::mouseClick(w.m_importQuorveButton, Qt::LeftButton); });
        driver.finish();
    }
    ASSERT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"UH123"}));
    EXPECT_EQ(w.m_upholeSurvey->m_locations[0]->m_x, -5.0);
    // The folder differs from the snapshot, so the replacement reached the files without a
    // separate save.
    EXPECT_NE(surveyFiles(r, "q"), before);
}

TEST(UpholeImports, VkqNamesEverySkippedFileAndKeepsTheSurveyWhenNoneIsRead)
{
    Roots r;
    makeSurvey(r.a, "k", {{1, 2}}, {{0, 0}, {5, 3}});
    auto vkq = [&](const std::string& name, const std::string& line9, const std::string& line11,
                   const std::vector<std::string>& samples) {
        std::string text;
        for (int i = 1; i <= 12; ++i)
            text += i == 4 ? "Hole " + name + "\n" : i == 9 ? line9 + "\n" : i == 11 ? line11 + "\n" : "h\n";
        for (const auto& s : samples)
            text += s + "\n";
        writeText(r.dir / name, text);
        return "\"" + (r.dir / name).string() + "\"";
    };
    // The count of 3 matches the samples, which are given deepest first.
    const std::string good = vkq("good", "X100 Y200", "N: 3", {"30 12", "20 9", "10 5"});
    // Announces one sample, but the file ends with its header of twelve lines.
    const std::string twelve = vkq("twelve", "X1 Y2", "N: 1", {});
    const std::string token = vkq("token", "X1", "N: 1", {"1 1"});
    // Announces four samples and holds one.
    const std::string above = vkq("above", "X1 Y2", "N: 4", {"1 1"});
    // The count is not a number.
    const std::string letter = vkq("letter", "X1 Y2", "N: x", {"1 1"});
    Manager m;
    UpholeManagerWidget& w = *m.w;
    const auto before = surveyFiles(r, "k");

    QString text;
    {
        ModalDriver driver;
        driver.expect("Select VKQ files",
                      answerWith(QString::fromStdString(twelve + " " + token + " " + above + " " + letter), "Open"));
        expectBox(driver, text);
        capture([&] { QTest::mouseClick(w.m_importVKQButton, Qt::LeftButton); });
        driver.finish();
    }
    EXPECT_TRUE(text.contains("No uphole locations were read; the survey is unchanged.")) << text.toStdString();
    // The slash ties the match to the file name at the end of a path.
    for (const char* name : {"twelve", "token", "above", "letter"})
        EXPECT_TRUE(text.contains(QString("/") + name + ": file skipped")) << name << " " << text.toStdString();
    EXPECT_EQ(surveyFiles(r, "k"), before);
    EXPECT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"Hole 1"}));

    // Cleared so that the checks below can't pass on the text of the first box.
    text.clear();
    {
        ModalDriver driver;
        driver.expect("Select VKQ files", answerWith(QString::fromStdString(good + " " + token), "Open"));
        expectBox(driver, text);
        capture([&] { QTest::mouseClick(w.m_importVKQButton, Qt::LeftButton); });
        driver.finish();
    }
    EXPECT_FALSE(text.contains("No uphole locations")) << text.toStdString();
    EXPECT_TRUE(text.contains("token: file skipped")) << text.toStdString();
    // One readable file is enough to replace the survey's locations, even when another file of the
    // same choice is skipped.
    ASSERT_EQ(names(*w.m_upholeSurvey), (std::vector<std::string>{"Hole good"}));
    // The samples 30, 20, 10 come out in rising order, with depth 0 put in front.
    EXPECT_EQ(w.m_upholeSurvey->m_locations[0]->m_depth, (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(w.m_upholeSurvey->m_locations[0]->m_x, 0.0 + 100);
}
