// Named sets of display options: the first set made on first use, new sets by name (and names
// that are refused), saving through the owner's slot and switching between sets.

#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/GuiOptionsSelectionWidget.h"
#include "Shared/Project/QuandorAppData.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Queues the answer for the next name dialog, so it has to be called before newOptions. The name
// is captured by value because the callback runs after this function has returned.
void typeName(ModalDriver& driver, const QString& name)
{
    driver.press("New options file", "OK", [name](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(name);
    });
}

} // namespace

TEST(GuiOptionsSelectionWidget, SetsAreMadeChosenSavedAndRead)
{
    const std::string folder = QuandorAppData::singleton().m_quandorPath + "/GuiOptions/Maps";
    // Starting without the folder makes the constructor create it together with the Default set.
    fs::remove_all(folder);
    GuiOptionsSelectionWidget bar("Maps");
    QSignalSpy changed(&bar, SIGNAL(changed()));
    QSignalSpy saving(&bar, SIGNAL(saveOptions()));
    EXPECT_TRUE(fs::is_regular_file(folder + "/Default"));
    EXPECT_EQ(bar.m_combo->currentText(), "Default");
    EXPECT_EQ(bar.m_currentFile, folder + "/Default");
    const QImage picture = showAndGrab(&bar, "GuiOptions");
    expectDrawn(picture, bar.m_combo->geometry(), bar.palette().color(QPalette::Window));

    ModalDriver driver;
    typeName(driver, "S");
    // A one-letter name adds no set, and no second dialog is queued for it, unlike the refused
    // names below.
    bar.newOptions();
    driver.finish();
    EXPECT_EQ(bar.m_combo->count(), 1);
    EXPECT_EQ(changed.count(), 0);

    // Each name needs two answers in this order: the name dialog, then the refusal, which carries
    // the same title. Both contain a path separator and could lead out of the folder; "../x" would
    // land beside Maps.
    for (const QString bad : {"../x", "a/b"}) {
        typeName(driver, bad);
        driver.press("New options file", "OK"); // the refusal
        bar.newOptions();
        driver.finish();
    }
    EXPECT_EQ(bar.m_combo->count(), 1);
    EXPECT_FALSE(fs::exists(folder + "/../x"));
    EXPECT_EQ(changed.count(), 0);

    typeName(driver, "Set2");
    bar.newOptions();
    driver.finish();
    EXPECT_EQ(bar.m_combo->count(), 2);
    EXPECT_EQ(bar.m_combo->currentText(), "Set2");
    EXPECT_EQ(changed.count(), 1);

    // The owner fills the store when asked; that key reaches the file.
    QObject::connect(&bar, &GuiOptionsSelectionWidget::saveOptions,
                     [&bar] { bar.m_options->value_put("LineWidth", "3"); });
    // The connected slot runs inside save, before the file is written, which is how its key gets
    // into Set2.
    bar.save();
    EXPECT_EQ(saving.count(), 1);
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(folder + "/Set2")->value_get("LineWidth"), "3");

    // Switching replaces the options with those read from the chosen file, so LineWidth does not
    // leak from Set2 into Default.
    bar.m_combo->setCurrentIndex(bar.m_combo->findText("Default"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(bar.m_options->value_exists("LineWidth"));
    bar.m_combo->setCurrentIndex(bar.m_combo->findText("Set2"));
    EXPECT_EQ(bar.m_options->value_get("LineWidth"), "3");
    EXPECT_EQ(changed.count(), 3);

    // A new bar starts with Default, although Set2 was the last choice.
    GuiOptionsSelectionWidget again("Maps");
    EXPECT_EQ(again.m_combo->currentText(), "Default");
}
