#pragma once

// What the VNS and AANS analysis window tests both read: the menu entries of the button row, the
// keys of a job store, the choices of a wizard page, and the cluster run the update wizard's MPI
// choice prepares; and what a copy whose save is refused leaves.

#include "Capture.h"
#include "FailingSave.h"
#include "FileContents.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <QWizard>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QuandorTest {

using StoreValues = std::map<std::string, std::string>;

// The row's menu buttons in order, each as "[title]" followed by its entries ("---" for a
// separator); buttons with a text in skip are left out.
inline std::vector<std::string> menuEntries(QWidget* row, const std::set<QString>& skip = {})
{
    std::vector<std::string> seen;
    for (auto* button : row->findChildren<QPushButton*>()) {
        if (!button->menu() || button->parent() != row || skip.count(button->text()))
            continue;
        seen.push_back("[" + button->text().toStdString() + "]");
        for (QAction* action : button->menu()->actions())
            seen.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    }
    return seen;
}

// Every key of the store with its text; empty for no store.
inline StoreValues storeValues(const std::shared_ptr<Velmora::DataStore>& store)
{
    StoreValues v;
    if (store)
        for (const auto& key : store->value_keys())
            v[key] = store->value_get(key);
    return v;
}

// The radio button of the window with that text; a failure when there is none.
inline QRadioButton* radioWithText(QWidget* window, const QString& text)
{
    for (auto* r : window->findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Opens the update wizard, accepts it with the MPI choice, declines the MPI job, asks for the
// Slurm job and cancels its options after checking the job name they offer. Checks that no job
// was started and gives the keys of the prepared cluster run.
inline StoreValues preparedClusterRun(const QString& wizardTitle, const QString& mpiChoice, const QString& jobName,
                                      const std::function<void()>& openWizard)
{
    RecordingStarter starter;
    ModalDriver driver;
    driver.expect(wizardTitle, [mpiChoice](QWidget* window) {
        if (QRadioButton* choice = radioWithText(window, mpiChoice))
            choice->setChecked(true);
        qobject_cast<QWizard*>(window)->accept();
    });
    driver.press("Do you want to prepare to run an MPI job?", "No");
    driver.press("Do you want to prepare to run a Slurm job?", "Yes");
    driver.press("Slurm options", "Cancel", [jobName](QWidget* dialog) {
        bool named = false;
        for (auto* e : dialog->findChildren<QLineEdit*>())
            named = named || e->text() == jobName;
        EXPECT_TRUE(named) << jobName.toStdString();
    });
    capture(openWizard);
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
    return storeValues(Velmora::QuandorFileSystem::singleton().dataStore_read(
        Velmora::QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data"));
}

// A copy ("Create new model") whose save the disk refuses, in a VNS or AANS analysis window's
// fixture `b` whose model is `model` under the merge's `kind` folder: the window says why, nothing
// of the copy stays (no folder to be listed or opened later), and the window's own model is as it
// was.
template <class Bar>
void expectARefusedCopyLeavesNothing(Bar& b, const std::string& model, const std::string& kind)
{
    const auto original = b.w.snapshot();
    const auto folders = folderFiles(b.w.f.merge->path_sub(kind));
    b.bar->createNewModelWidget("SetLayer")->deleteLater();
    const std::string copyName = model + "_SetLayer";
    bool made = true;
    {
        FailingSave failing(0);
        ModalDriver driver;
        driver.press(QString::fromStdString("Model " + copyName + " could not be saved"), "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot create new model"));
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("could not write")) << ModalDriver::titleOrText(box).toStdString();
        });
        capture([&] { made = b.bar->getUpdateModel() != nullptr; });
        driver.finish();
        EXPECT_TRUE(failing.m_failed);
    }
    EXPECT_FALSE(made);
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath(copyName)));
    EXPECT_EQ(folderFiles(b.w.f.merge->path_sub(kind)), folders);
    EXPECT_EQ(b.w.snapshot(), original);
    EXPECT_EQ(b.bar->m_model->m_options->value_get("Name"), model);
}

} // namespace QuandorTest
