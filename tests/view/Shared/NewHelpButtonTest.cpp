// The help button of the project windows: its menu, its tutorial links and the switch that turns
// the suggestion pop-ups back on.

#include "ViewTest.h"

#include "Shared/NewHelpButton.h"
#include "Shared/Project/QuandorAppData.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out << (action->isSeparator() ? QString("-") : action->text());
    return out;
}

QAction* find(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = find(action->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

TEST(NewHelpButton, MenuLinksAndSuggestions)
{
    NewHelpButton button(nullptr, "Help");
    const QImage picture = showAndGrab(&button, "NewHelpButton");
    expectDrawn(picture, QRect(QPoint(0, 0), picture.size()), button.palette().color(QPalette::Button));

    QMenu* menu = button.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (QStringList{"Video (opens link in YouTube)", "-", "Show suggestions/hints"}));
    const QStringList entries{"Quandor main application window",
                              "Brenlow pick import",
                              "Brenlow seismic import",
                              "Using Quandor graphics tools",
                              "Delay time analysis",
                              "Variable node spacing (VNS) tomography",
                              "Adaptive node spacing (AANS) tomography",
                              "Surface waveform inversion (MASW)"};
    ASSERT_NE(menu->actions()[0]->menu(), nullptr);
    EXPECT_EQ(texts(menu->actions()[0]->menu()), entries);

    // Each entry opens its own link; an entry without one opens nothing.
    QSettings settings;
    for (int i = 0; i < entries.size(); ++i)
        settings.setValue(NewHelpButton::linkKey(entries[i]), QString("https://videos.example/v%1").arg(i));
    settings.remove(NewHelpButton::linkKey(entries[3]));
    UrlRecorder urls;
    for (const QString& entry : entries)
        find(menu, entry)->trigger();
    std::vector<QUrl> expected;
    for (int i : {0, 1, 2, 4, 5, 6, 7})
        expected.push_back(QUrl(QString("https://videos.example/v%1").arg(i)));
    EXPECT_EQ(urls.urls(), expected);
    settings.remove("TutorialLinks");

    QuandorAppData::singleton().suggestions_set(false);
    ASSERT_FALSE(QuandorAppData::singleton().suggestions_on());
    find(menu, "Show suggestions/hints")->trigger();
    EXPECT_TRUE(QuandorAppData::singleton().suggestions_on());
}
