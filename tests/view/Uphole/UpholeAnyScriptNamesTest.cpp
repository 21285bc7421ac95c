// Names in any script in the uphole manager: a data root and a survey under one name of the table
// are listed as that name, the survey chosen opens with its locations drawn, and "Create new uphole
// survey" makes the folder of exactly that name.

#include "AnyScriptNames.h"
#include "UpholeFixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace UpholeTest;
namespace fs = std::filesystem;

namespace {

// A data root of the name beside one named "other" (so that a chooser has something else to
// choose), the root of the name listed first.
class UpholeAnyScriptNames : public AnyScriptRootTest {
protected:
    void SetUp() override
    {
        AnyScriptRootTest::SetUp();
        ColorScaleManager::singleton().generate_defaults();
    }
    std::vector<std::string> roots() const override { return {root, other}; }

    std::string other = (dir / "other").string();
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Table, UpholeAnyScriptNames, ::testing::ValuesIn(anyScriptNames()), AnyScriptLabel());

TEST_P(UpholeAnyScriptNames, TheSurveyOfThatNameIsListedOpenedAndDrawn)
{
    makeSurvey(root, name().bytes, {{1000, 1000}, {3000, 2000}}, {{0, 0}, {10, 5}, {20, 9}});
    Manager m;
    UpholeManagerWidget& w = *m.w;
    EXPECT_EQ(comboItems(w.m_pathCombo), (QStringList{shownRoot, QString::fromStdString(other)}));
    capture([&] { w.m_pathCombo->setCurrentIndex(1); });
    capture([&] { w.m_pathCombo->setCurrentIndex(0); });
    EXPECT_EQ(comboItems(w.m_upholeCombo), QStringList{name().shown()});
    capture([&] { w.m_upholeCombo->setCurrentIndex(0); });
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_EQ(w.m_upholeSurvey->m_name, name().bytes);
    EXPECT_EQ(w.m_upholeSurvey->m_projectPath, root);
    ASSERT_EQ(w.m_upholeSurvey->m_locations.size(), 2u);

    const QImage picture = showAndGrab(m.window.get(), std::string("uphole_manager_") + name().label);
    const QPoint map = m.inWindow(w.m_basemap).topLeft();
    for (auto [x, y] : {std::pair{1000.0, 1000.0}, {3000.0, 2000.0}}) {
        const QPoint at = map + Manager::pixel(w.m_basemap, x, y);
        // The location's black ring.
        EXPECT_GT(countColour(picture, QRect(at.x() - 6, at.y() - 6, 13, 13), QColor(0, 0, 0)), 8) << x;
    }
}

TEST_P(UpholeAnyScriptNames, CreateNewUpholeSurveyMakesExactlyThatFolder)
{
    Manager m;
    UpholeManagerWidget& w = *m.w;
    ModalDriver driver;
    driver.press("Create new uphole survey", "OK", [&](QWidget* d) {
        auto* roots = d->findChild<ComboStringList*>();
        ASSERT_NE(roots, nullptr);
        EXPECT_EQ(comboItems(roots), (QStringList{shownRoot, QString::fromStdString(other)}));
        roots->setCurrentIndex(0);
        d->findChild<QLineEdit*>()->setText(name().shown());
    });
    capture([&] { w.newUpholeSurvey(); });
    driver.finish();
    EXPECT_EQ(entryNames(fs::path(root) / "UpholeSurveys"), std::set<std::string>{name().bytes});
    EXPECT_EQ(entryNames(dir.path()), (std::set<std::string>{name().bytes, "other"}));
    EXPECT_TRUE(fs::exists(fs::path(root) / "UpholeSurveys" / name().bytes / "Description.file"));
    EXPECT_EQ(w.m_upholeCombo->currentText(), name().shown());
    ASSERT_TRUE(w.m_upholeSurvey);
    EXPECT_EQ(w.m_upholeSurvey->m_name, name().bytes);
}
