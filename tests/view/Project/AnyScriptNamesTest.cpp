// Names in any script in the project window, the data tree and the model history: a data root, a
// merge and a delay-time model under one name of the table are listed as that name, open that
// object, are made by the "Create new" dialogs with exactly its bytes and deleted alone.

#include "AnyScriptNames.h"
#include "Capture.h"
#include "CreationFormDriving.h"
#include "FileContents.h"
#include "ReceiverPort.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/BasicQuandorAppWidget.h"
#include "Project/ModelHistoryWidget.h"
#include "Project/QuandorItem.h"
#include "Project/QuandorTreeWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The line of the shared fixture under the name (data root, merge and model), a model history
// line naming it, and two other merges beside it: "keep" and the Latin-1 misreading of the name.
class AnyScriptNames : public ::testing::TestWithParam<AnyScriptName> {
protected:
    // Each test starts from this order: the fixture is checked, the names derived from it are
    // built, the extra merges are written to disk, and only then is the data root registered. A
    // failed ASSERT here makes GoogleTest skip the test body, so the tests may rely on all of
    // these members.
    void SetUp() override
    {
        receiverPort();
        ASSERT_TRUE(fixture.ok()) << fixture.built.out;
        // The temporary folder is ASCII: the only letters beyond it are the name's.
        for (const char c : fixture.dir.str())
            ASSERT_LT(static_cast<unsigned char>(c), 0x80) << fixture.dir.str();
        root = fixture.root;
        // The expected text of the root is put together from the ASCII temporary folder and the
        // shown form of the name. It does not come from converting the bytes of `root`, so a wrong
        // conversion in a window cannot also appear in the expectation.
        shownRoot = QString::fromLatin1(fixture.dir.str().c_str()) + "/" + name().shown();
        writeText(fixture.modelPath() + "/History.txt", "made for " + name().bytes + "\n");
        others = {"keep"};
        // For a plain ASCII name the misreading equals the name itself, and adding it would make
        // the merge its own neighbour. For a name such as é (UTF-8 bytes C3 A9) the misreading is
        // Ã©, a separate folder that a window decoding names wrongly would confuse with it.
        if (name().latin1Misreading() != name().bytes)
            others.insert(name().latin1Misreading());
        for (const std::string& other : others) {
            fs::create_directories(fs::path(root) / "Merges" / other);
            auto description = DataStore::instance();
            description->value_put(WG::DatasetMethod, "DatasetMethod_PDS");
            QuandorFileSystem::singleton().dataStore_save(root + "/Merges/" + other + "/Description.file", description);
        }
        // Emplaced last, because the root is known only here and the merges should be on disk
        // before a window looks for them. As the last member declared it is also destroyed first,
        // while the fixture's folder still exists.
        only.emplace(root);
    }

    const AnyScriptName& name() const { return GetParam(); }
    QString history() const { return "made for " + name().shown(); }
    std::set<std::string> mergeFolders() const { return entryNames(fs::path(root) / "Merges"); }
    // `others` never holds the name under test, so the result has two entries for an ASCII name
    // ("keep" and the name) and three for one whose misreading differs.
    std::set<std::string> allMerges() const
    {
        std::set<std::string> all = others;
        all.insert(name().bytes);
        return all;
    }

    // GoogleTest sets the parameter before it constructs the test object, so GetParam() may be
    // used in a member initializer. The fixture is therefore complete before SetUp runs, which has
    // only to check ok().
    SyntheticMergeFixture fixture{SyntheticSurvey{}, true, GetParam().bytes};
    std::string root;
    QString shownRoot;
    std::set<std::string> others;
    std::optional<OnlyDataRoot> only;
};

// Queued menu slots run once the menu has closed: the test lets them run.
void answerAll(ModalDriver& driver, int steps)
{
    // An EXPECT and not an ASSERT: after a timeout of 8 seconds the driver must still be finished.
    // The processEvents call lets work that was queued by the last answer run before the caller
    // looks at the disk or the table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= steps; }, 8000));
    QApplication::processEvents();
    driver.finish();
}

void contextClick(QWidget* viewport, const QPoint& point)
{
    // The event carries both positions: the view finds the item from the viewport point, and the
    // global point is where a menu would be placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &event);
}

// The same for the text of an item view's cell (the rectangle in its viewport), in the view's font.
void expectTextDrawn(const QImage& image, QWidget* window, QAbstractItemView* view, const QRect& rect,
                     const QString& text)
{
    // `rect` is in viewport coordinates while the picture is of the whole window, so it is mapped
    // first. The pixel one step in from the cell's corner serves as the background colour, which
    // holds only while no text or frame reaches that corner.
    const QRect inWindow(view->viewport()->mapTo(window, rect.topLeft()), rect.size());
    expectDrawn(image, inWindow, image.pixelColor(inWindow.topLeft() + QPoint(1, 1)));
    expectTextShown(image, window, view->viewport(), rect, text, view->fontMetrics());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Table, AnyScriptNames, ::testing::ValuesIn(anyScriptNames()), AnyScriptLabel());

// Covers the whole path in the project window: the row is found by its shown text, the picture is
// checked for it, the manager is launched with the raw bytes, and the merge is then deleted. The
// launch part comes first because the last part removes the row it needs.
TEST_P(AnyScriptNames, TheProjectWindowListsOpensAndDeletesTheMergeOfThatName)
{
    BasicQuandorAppWidget window;
    window.resize(1100, 700);
    SimpleTableWidget* table = window.mergeTableWidget();
    ASSERT_EQ(table->rowCount(), static_cast<int>(allMerges().size()));
    // Where the merge stands among its neighbours depends on how its script sorts, so the row is
    // searched by text. It stays -1 when nothing matches, and the ASSERT below stops the test
    // before -1 is used as a row.
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == name().shown())
            row = r;
    ASSERT_GE(row, 0) << "the merge is not listed as " << name().bytes;
    EXPECT_EQ(table->item(row, 1)->text(), shownRoot);
    const QImage image = showAndGrab(&window, std::string("project_window_") + name().label);
    const QRect cell(table->columnViewportPosition(0), table->rowViewportPosition(row), table->columnWidth(0),
                     table->rowHeight(row));
    expectTextDrawn(image, &window, table, cell, name().shown());
    const QPoint at(20, table->rowViewportPosition(row) + table->rowHeight(row) / 2);

    // The merge manager opens for this merge under this root, byte for byte.
    {
        // The recorder lives only in this block, so the start is caught and counted here and the
        // deletion below runs without it. The wait is for the start and not for the menu, because
        // the menu's slot runs after the menu has closed.
        RecordingStarter starter;
        ModalDriver driver;
        driver.triggerMenu("Merge manager window");
        contextClick(table->viewport(), at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !starter.starts().empty(); }, 8000));
        driver.finish();
        // The request is read back from the file under the root and compared with `bytes`, not
        // with the shown text: a name that was converted on its way to the launched program would
        // differ here.
        auto store = QuandorFileSystem::singleton().dataStore_read(root + "/execution.data");
        ASSERT_TRUE(store);
        EXPECT_EQ(store->value_get(WG::Merge_Name), name().bytes);
        EXPECT_EQ(store->value_get(WG::QuandorPath), root);
    }

    // Deleting it removes that folder and no other.
    ModalDriver driver;
    driver.triggerMenu("Delete this merge")
        .press("About to delete merge", "OK")
        .press("Delete merge", "Yes", [&](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("delete " + name().shown() + "?"))
                << ModalDriver::titleOrText(box).toStdString();
        });
    capture([&] { contextClick(table->viewport(), at); });
    answerAll(driver, 3);
    // Comparing the whole set of folders shows two things at once: the named merge is gone, and
    // neither "keep" nor the misread neighbour went with it.
    EXPECT_EQ(mergeFolders(), others);
    EXPECT_EQ(table->rowCount(), static_cast<int>(others.size()));
}

TEST_P(AnyScriptNames, TheDataTreeListsTheMergeAndShowsTheModelsHistory)
{
    QuandorTreeWidget window;
    window.resize(1400, 800);
    QStandardItem* merges = window.model()->item(0);
    ASSERT_EQ(merges->rowCount(), static_cast<int>(allMerges().size()));
    QuandorItem* merge = nullptr;
    for (int r = 0; r < merges->rowCount(); ++r)
        if (merges->child(r, 0)->text() == name().shown())
            merge = dynamic_cast<QuandorItem*>(merges->child(r, 0));
    ASSERT_NE(merge, nullptr) << "the merge is not listed as " << name().bytes;
    // The item keeps two forms of the name: its text is for the eye, while m_name holds the bytes
    // of the folder on disk, from which paths can be built.
    EXPECT_EQ(merge->m_name, name().bytes);
    EXPECT_EQ(merges->child(merge->row(), 1)->text(), shownRoot);
    QStandardItem* delayTime = merge->child(0);
    ASSERT_EQ(delayTime->text(), "Delay time models");
    ASSERT_EQ(delayTime->rowCount(), 1);
    EXPECT_EQ(delayTime->child(0)->text(), name().shown());

    window.show();
    window.tree()->expandAll();
    // Making the model the current index is what fills the history list. SetUp wrote a single line
    // into the model's History.txt, so exactly one entry is expected.
    window.tree()->selectionModel()->setCurrentIndex(delayTime->child(0)->index(), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(window.m_historyList->count(), 1);
    EXPECT_EQ(window.m_historyList->item(0)->text(), history());
    const QImage image = showAndGrab(&window, std::string("data_tree_") + name().label);
    expectTextDrawn(image, &window, window.m_historyList,
                    window.m_historyList->visualItemRect(window.m_historyList->item(0)), history());
}

TEST_P(AnyScriptNames, TheDataTreeMakesSurveysAndProjectsOfExactlyThatNameAndDeletesOnlyThatMerge)
{
    QuandorTreeWidget window;
    window.resize(1400, 800);
    window.show();
    ModalDriver driver;
    // Both dialogs are scripted before the slots are called, because a modal dialog keeps its slot
    // from returning until it is answered. The steps are in the order of the two calls below.
    driver
        .press("Create new uphole survey", "OK", [&](QWidget* d) {
            auto* roots = d->findChild<ComboStringList*>();
            ASSERT_NE(roots, nullptr);
            ASSERT_EQ(roots->count(), 1);
            EXPECT_EQ(roots->itemText(0), shownRoot);
            field<QLineEdit>(d, "New uphole survey name")->setText(name().shown());
        })
        .press("Create new gravity project", "OK", [&](QWidget* d) {
            field<QLineEdit>(d, "Project name")->setText(name().shown());
            // The list of data roots is taken as the last list widget of the dialog. Its row has
            // to be selected by hand, unlike the uphole dialog's combo box, which already stands
            // on the only root.
            auto* roots = d->findChildren<QListWidget*>().back();
            ASSERT_EQ(roots->count(), 1);
            EXPECT_EQ(roots->item(0)->text(), shownRoot);
            roots->setCurrentRow(0);
        });
    capture([&] {
        window.uphole_newSurvey();
        window.gravity_new();
    });
    driver.finish();
    EXPECT_EQ(entryNames(fs::path(root) / "UpholeSurveys"), std::set<std::string>{name().bytes});
    EXPECT_EQ(entryNames(fs::path(root) / "GravityProjects"), std::set<std::string>{name().bytes});
    EXPECT_TRUE(fs::exists(fs::path(root) / "GravityProjects" / name().bytes / "Description.file"));
    window.reloadTree();
    // Rows 2 and 3 of the model are the uphole surveys and the gravity projects. Both hold one
    // entry after the reload, since the fixture had none before the dialogs made them.
    for (const int group : {2, 3}) {
        ASSERT_EQ(window.model()->item(group)->rowCount(), 1) << window.model()->item(group)->text().toStdString();
        EXPECT_EQ(window.model()->item(group)->child(0, 0)->text(), name().shown());
    }

    // "Delete this merge" on the merge's row, its datasets kept.
    window.tree()->expandAll();
    QStandardItem* merges = window.model()->item(0);
    QModelIndex index;
    for (int r = 0; r < merges->rowCount(); ++r)
        if (merges->child(r, 0)->text() == name().shown())
            index = merges->child(r, 0)->index();
    ASSERT_TRUE(index.isValid());
    const fs::path datasets = fs::path(fixture.datasetPath).parent_path();
    const std::set<std::string> datasetsBefore = entryNames(datasets);
    ModalDriver remove;
    remove.triggerMenu("Delete this merge")
        .press("Delete merge", "Yes", [&](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("delete " + name().shown() + "?"));
        })
        .press("Delete associated datasets", "No");
    // visualRect gives a usable rectangle only for a row that is in view, so the tree scrolls
    // there before the click point is computed.
    window.tree()->scrollTo(index);
    capture([&] { contextClick(window.tree()->viewport(), window.tree()->visualRect(index).center()); });
    answerAll(remove, 3);
    EXPECT_EQ(mergeFolders(), others);
    // The question about the datasets was answered with No, so their folder must be exactly as
    // before. The uphole survey checked next bears the same name as the deleted merge and has to
    // survive it.
    EXPECT_EQ(entryNames(datasets), datasetsBefore);
    EXPECT_EQ(entryNames(fs::path(root) / "UpholeSurveys"), std::set<std::string>{name().bytes});
}

TEST_P(AnyScriptNames, TheModelHistoryListsTheModelAndShowsItsHistory)
{
    ModelHistoryWidget widget(nullptr);
    widget.resize(700, 300);
    capture([&] { widget.set_merge(root, name().bytes); });
    // The label is rich text, so the expected path is escaped in the same way before it is set
    // between the font tags. A name holding & or < would otherwise not match.
    EXPECT_EQ(widget.m_label->text(),
              "<font color=blue>" + (shownRoot + "/" + name().shown()).toHtmlEscaped() + "</font>");
    ASSERT_EQ(widget.m_modelCombo->count(), 1);
    EXPECT_EQ(widget.m_modelCombo->itemText(0), name().shown());
    ASSERT_EQ(widget.m_list->count(), 1);
    EXPECT_EQ(widget.m_list->item(0)->text(), history());
    const QImage image = showAndGrab(&widget, std::string("model_history_") + name().label);
    expectTextDrawn(image, &widget, widget.m_list, widget.m_list->visualItemRect(widget.m_list->item(0)),
                    history());
}
