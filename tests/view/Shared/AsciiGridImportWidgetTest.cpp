// The four-corner grid form: the file chosen in its dialog, its lines and the fitted corners, the
// separator, files of three and of six lines, a wrong separator, and the fit against NumPy.

#include "Capture.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/AsciiGridImportWidget.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Four corners of a rotated 25 × 30 m grid; the last one is moved 0.7 m so that the fit is not
// exact.
const char* const kCorners = "1000,2000,500000.0,6000000.0\n"
                             "1100,2000,502165.06,6001250.0\n"
                             "1000,2200,497000.0,6005196.15\n"
                             "1100,2200,499165.76,6006446.15\n";

std::string write(const TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = (dir / name).string();
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before the path is returned to a caller that reads it at once.
    std::ofstream(path) << text;
    return path;
}

// Picks the file through the form's own file dialog, as a user does.
void choose(AsciiGridImportWidget& form, const std::string& path)
{
    // The button is known by its tooltip alone. ASSERT needs a function returning void, and its
    // failure ends only this helper: the calling test goes on and fails at its own checks.
    QToolButton* button = nullptr;
    for (auto* b : form.findChildren<QToolButton*>())
        if (b->toolTip() == "Select file")
            button = b;
    ASSERT_NE(button, nullptr);
    ModalDriver driver;
    // Registered before the click, since the click opens the modal dialog and does not return
    // until it is answered.
    driver.expect("ASCII file", answerWith(QString::fromStdString(path), "Open"));
    QTest::mouseClick(button, Qt::LeftButton);
    driver.finish();
}

std::vector<QString> listed(const AsciiGridImportWidget& form)
{
    std::vector<QString> lines;
    for (int i = 0; i < form.m_lines->count(); ++i)
        lines.push_back(form.m_lines->item(i)->text());
    return lines;
}

} // namespace

TEST(AsciiGridImportWidget, BuildingImportsNothingAndAChosenFileShowsItsCorners)
{
    TempDir dir;
    std::unique_ptr<AsciiGridImportWidget> form;
    // The form is built inside capture() so that anything reported during construction is counted,
    // and held by a pointer so that it outlives the lambda.
    const Captured built = capture([&] { form = std::make_unique<AsciiGridImportWidget>(); });
    EXPECT_EQ(built.reports, 0) << "no import of the empty path";
    EXPECT_FALSE(form->m_grid->m_fitTable);
    EXPECT_EQ(form->title(), "Import four corner ASCII grid file");
    EXPECT_EQ(form->m_separator->currentText(), "comma");

    const std::string path = write(dir, "corners.csv", kCorners);
    choose(*form, path);
    EXPECT_EQ(form->m_file->m_edit->text().toStdString(), path);
    ASSERT_EQ(form->m_lines->count(), 4);
    // The list shows the file's text as it stands: the trailing zero of 6001250.0 would be lost if
    // the line were printed from parsed numbers.
    EXPECT_EQ(form->m_lines->item(1)->text(), "1100,2000,502165.06,6001250.0");
    EXPECT_TRUE(form->m_grid->m_valid);
    ASSERT_EQ(form->m_corners->rowCount(), 4);
    ASSERT_EQ(form->m_corners->columnCount(), 5);
    const char* headers[] = {"Inline", "Crossline", "CdpX", "CdpY", "Error"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form->m_corners->horizontalHeaderItem(c)->text(), headers[c]);
    EXPECT_EQ(form->m_corners->item(3, 0)->text(), "1100");
    // The four X values miss a common plane by 499165.76 - 502165.06 - 497000.0 + 500000.0 = 0.70
    // m. Least squares spreads this evenly, 0.70 / 4 = 0.175 m at each corner, while the Y values
    // fit exactly, so the misfit lies well above the 0.01 asked for.
    EXPECT_GT(form->m_corners->item(3, 4)->text().toDouble(), 0.01) << "the moved corner misfits";
    form->resize(500, 600);
    showAndGrab(form.get(), "GridForm");

    // A comma file read as blank-separated: the lines, but no corners.
    Captured c = capture([&] { form->m_separator->setCurrentIndex(1); });
    // Split at blanks, a line such as "1000,2000,500000.0,6000000.0" stays one field instead of
    // four, which is what the report names.
    EXPECT_TRUE(c.has("list.size != 4")) << c.out;
    EXPECT_EQ(form->m_lines->count(), 4);
    EXPECT_EQ(form->m_corners->rowCount(), 0);
    // The earlier good fit must not linger: a failed import clears the corner table and the grid's
    // valid flag together.
    EXPECT_FALSE(form->m_grid->m_valid);
    // Back to commas: the separator change alone re-runs the import.
    c = capture([&] { form->m_separator->setCurrentIndex(0); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(form->m_corners->rowCount(), 4);
}

TEST(AsciiGridImportWidget, ThreeLinesFitExactlyAndSixUseTheFirstFour)
{
    TempDir dir;
    AsciiGridImportWidget form;
    // The lines are taken from kCorners so that the tests share one set of numbers. getline()
    // drops the newlines, so they are put back when the file is written.
    std::istringstream in(kCorners);
    std::string l1, l2, l3, l4;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    std::getline(in, l4);
    choose(form, write(dir, "three.csv", l1 + "\n" + l2 + "\n" + l3 + "\n"));
    ASSERT_EQ(form.m_corners->rowCount(), 3);
    // A plane has three coefficients, so three corners determine it completely and only rounding
    // is left in the error column.
    for (int r = 0; r < 3; ++r)
        EXPECT_LT(form.m_corners->item(r, 4)->text().toDouble(), 1e-3) << "three corners fit exactly";

    const std::string six = std::string(kCorners) + "1200,2000,504330.13,6002500.0\n1200,2200,501330.13,6007696.15\n";
    choose(form, write(dir, "six.csv", six));
    // All six lines are listed although just four are fitted. The fourth row's crossline of 2200
    // tells the file's fourth line from its fifth, which has 2000.
    EXPECT_EQ(listed(form).size(), 6u);
    EXPECT_EQ(form.m_corners->rowCount(), 4);
    EXPECT_EQ(form.m_corners->item(3, 1)->text(), "2200");

    // Blank-separated files with the separator "space".
    form.m_separator->setCurrentIndex(1);
    std::string blanks = kCorners;
    std::replace(blanks.begin(), blanks.end(), ',', ' ');
    choose(form, write(dir, "blanks.txt", blanks));
    // Changing the separator re-imports the comma file still chosen, which gives no corners when
    // read with blanks. The four rows counted here therefore come from the new file.
    EXPECT_EQ(form.m_corners->rowCount(), 4);
}

TEST(AsciiGridImportWidget, FitAgreesWithNumPyLeastSquares)
{
    // Starts as a failure, so the test is skipped rather than run if the probe leaves the status
    // untouched.
    int status = -1;
    runProgram({"/usr/bin/python3", "-c", "import numpy"}, &status);
    if (status != 0)
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    TempDir dir;
    AsciiGridImportWidget form;
    const std::string path = write(dir, "corners.csv", kCorners);
    choose(form, path);
    ASSERT_TRUE(form.m_grid->m_valid);

    // The fitted values of the four planes at the corners: X and Y from inline and crossline, and
    // inline and crossline from X and Y.
    const std::string script = R"(
import numpy as np
d = np.loadtxt(")" + path + R"(", delimiter=",")
il, xl, x, y = d[:, 0], d[:, 1], d[:, 2], d[:, 3]
for value, a, b in ((x, il, xl), (y, il, xl), (il, x, y), (xl, x, y)):
    A = np.column_stack([np.ones(len(a)), a, b])
    print(*[repr(v) for v in A @ np.linalg.lstsq(A, value, rcond=None)[0]])
)";
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream numbers(out);
    // Reading stops at the first token that is no number, so the count of 16, four planes at four
    // corners, also catches stray output from the script.
    std::vector<double> v;
    for (double a; numbers >> a;)
        v.push_back(a);
    ASSERT_EQ(v.size(), 16u);
    const Grid3D& g = *form.m_grid;
    auto& t = *g.m_fitTable;
    for (size_t c = 0; c < 4; ++c) {
        const double il = t.getDouble(c, 0), xl = t.getDouble(c, 1), x = t.getDouble(c, 2), y = t.getDouble(c, 3);
        // X and Y are asked of the grid's methods, inline and crossline are worked out from its
        // coefficients as origin plus slope times coordinate, so both directions of the fit are
        // checked.
        const double fitted[] = {g.worldX(il, xl), g.worldY(il, xl),
                                 g.m_inlineOrigin + g.m_inlinePerX * x + g.m_inlinePerY * y,
                                 g.m_crosslineOrigin + g.m_crosslinePerX * x + g.m_crosslinePerY * y};
        // The script prints one line per plane with the corners in file order, hence p * 4 + c:
        // plane 1 at corner 2 is v[6], the Y of the third corner. The tolerance grows with the
        // value, 0.001 for an inline of 1000, and never falls below 1e-6.
        for (size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(fitted[p], v[p * 4 + c], 1e-6 * std::max(1.0, std::fabs(v[p * 4 + c]))) << p << " " << c;
    }
}
