// The neural picking item editor against the stand-in service on 127.0.0.1: what a reload offers,
// what choosing stores, and that the stored model and workers survive every write-back until the
// lists can show them.

#include "ViewTest.h"

#include "Capture.h"
#include "SorvaneFixture.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI_Sorvane_Block.h"
#include "Stream/StreamSharedData.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Texts = std::vector<std::string>;

// A store as a stream file gives it: the user's earlier choices.
std::shared_ptr<DataStore> chosenBefore()
{
    // Holds every kind of choice the form can keep: pick column, endpoint, model and two workers.
    // The three lists run in parallel, so entry 0 of each describes the first worker (g1, h1, a1)
    // and they must keep the same length and order.
    auto store = DataStore::instance();
    store->value_put("Pick", "Pick_NN");
    store->value_put("m_leIP", "127.0.0.1:1");
    store->value_put("Model_Name", "edge2");
    store->value_put("Model_Moveout", "1");
    store->list_put("listName", {"g1", "g2"});
    store->list_put("listHost", {"h1", "h2"});
    store->list_put("listAddress", {"a1", "a2"});
    return store;
}

void expectChoicesOfBefore(const std::shared_ptr<DataStore>& store)
{
    // The pick column and the endpoint are left out, because the form can show those two without a
    // reload and writes them straight back. Model and workers depend on lists that are empty until
    // a reload.
    EXPECT_EQ(store->value_get("Model_Name"), "edge2");
    EXPECT_EQ(store->value_get("Model_Moveout"), "1");
    EXPECT_EQ(store->list_get("listName"), (Texts{"g1", "g2"}));
    EXPECT_EQ(store->list_get("listHost"), (Texts{"h1", "h2"}));
    EXPECT_EQ(store->list_get("listAddress"), (Texts{"a1", "a2"}));
}

QPushButton* button(QWidget* form, const QString& text)
{
    // Searches the whole widget tree by caption, so nesting does not matter, but changing a
    // button's text breaks the tests that click it. Returns null when no caption matches.
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(StreamItemSorvaneEditor, FormShowsStoredPickAndEndpointAndKeepsChoicesUntilAReload)
{
    auto store = chosenBefore();
    // Differs from the listed name in case only. The form must still find the entry, and the
    // write-back then stores the list's spelling, "Pick_User".
    store->value_put("Pick", "pick_user");
    StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
    EXPECT_EQ(editor.m_item->m_typeName, "Stream_Sorvane_Block");
    EXPECT_EQ(editor.m_item->m_category, "Picking");
    EXPECT_EQ(editor.m_item->m_title, "Sorvane - pick");
    EXPECT_EQ(editor.m_item->m_options, store);

    // A whole-sequence write-back while the form was never shown changes nothing.
    editor.getParametersFromWidgets();
    expectChoicesOfBefore(store);

    editor.editorWidget();
    EXPECT_EQ(editor.m_cmbPick->currentText(), "Pick_User");
    EXPECT_EQ(editor.m_leIP->text(), "127.0.0.1:1");
    // Both lists are empty until a reload. The write-back triggered below must not take that for
    // "nothing chosen", or the stored model and workers would be lost.
    EXPECT_EQ(editor.m_cmbModel->count(), 0);
    EXPECT_EQ(editor.m_listGPUs->count(), 0);
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    QTest::mouseClick(button(editor.m_editorWidget, "Apply all options"), Qt::LeftButton);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("Pick"), "Pick_User");
    expectChoicesOfBefore(store);

    // A pick column no list names stays listed and selected, so picks go where they went before.
    auto custom = DataStore::instance();
    // Matches no listed column, so the form has to add it. Falling back to a listed one would send
    // the picks elsewhere at the next write-back.
    custom->value_put("Pick", "Pick_Sorvane7");
    StreamItem_UI_Sorvane_Block other(std::make_shared<StreamSharedData>(), custom);
    other.editorWidget();
    EXPECT_EQ(other.m_cmbPick->currentText(), "Pick_Sorvane7");
    other.getParametersFromWidgets();
    EXPECT_EQ(custom->value_get("Pick"), "Pick_Sorvane7");

    // Over an empty store: the neural pick column and the installation's endpoint (unset here).
    auto empty = DataStore::instance();
    StreamItem_UI_Sorvane_Block fresh(std::make_shared<StreamSharedData>(), empty);
    fresh.editorWidget();
    // Showing over an empty store records the pick column and the endpoint; the write-back below
    // then gives the moveout flag its "0".
    EXPECT_EQ(empty->value_get("Pick"), "Pick_NN");
    EXPECT_EQ(empty->value_get("m_leIP"), Sorvane::defaultAddress());
    fresh.getParametersFromWidgets();
    EXPECT_EQ(empty->value_get("Model_Name"), "");
    EXPECT_EQ(empty->value_get("Model_Moveout"), "0");
    EXPECT_TRUE(empty->list_get("listName").empty());
}

TEST(StreamItemSorvaneEditor, ReloadOffersPickingModelsAndWorkersAndChoosingStoresThem)
{
    SorvaneSettingsGuard guard;
    // A model answer holds a name and a moveout flag on separate lines, a worker answer four
    // lines. Some end with a newline and some do not, and both forms must be read alike.
    RunningStandIn standIn(answering({"edge3\nTrue", "FB_Probability2\nFalse", "near\nFalse\n"},
                                     {"n\nh\na\nx\n", "m\nhost2\naddr2\ny"}));
    auto store = chosenBefore();
    StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    editor.m_leIP->setText(QString::fromStdString(standIn->brokerAddress()));
    QTest::mouseClick(button(editor.m_editorWidget, "Reload models and GPU information"), Qt::LeftButton);
    // One click makes exactly two requests, first for the models and then for the workers.
    EXPECT_EQ(standIn->brokerRequests(), (std::vector<Texts>{{"models"}, {"gpus"}}));

    // Three models are answered but two are offered: the probability model is filtered out. Its
    // neighbours move up, so a position in the list is not a position in the answer.
    ASSERT_EQ(editor.m_cmbModel->count(), 2);
    EXPECT_EQ(editor.m_cmbModel->itemText(0), "edge3 - moveout required");
    EXPECT_EQ(editor.m_cmbModel->itemText(1), "near - moveout NOT required");
    ASSERT_EQ(editor.m_listGPUs->count(), 2);
    EXPECT_EQ(editor.m_listGPUs->item(0)->text(), "n - h - a - x");
    // The reload itself stores nothing.
    expectChoicesOfBefore(store);

    // Goes to the second entry and back, so that an actual change of index takes place whichever
    // entry the reload had selected.
    editor.m_cmbModel->setCurrentIndex(1);
    editor.m_cmbModel->setCurrentIndex(0);
    // Several workers may be chosen; a click toggles a row.
    QListWidget* list = editor.m_listGPUs;
    // Clicks go to the viewport, since that is the widget receiving a list's mouse events, and
    // visualItemRect gives its result in the same coordinates.
    auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // The form is sized and shown before the clicks, because the row positions they aim at come
    // from the layout.
    editor.m_editorWidget->resize(420, 420);
    editor.m_editorWidget->show();
    // Row 1 is clicked twice and ends unselected, row 0 once and ends selected. With single
    // selection, the last click would have decided alone.
    clickRow(1);
    clickRow(0);
    clickRow(1);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    editor.applyOptions();
    EXPECT_EQ(store->value_get("Model_Name"), "edge3");
    EXPECT_EQ(store->value_get("Model_Moveout"), "1");
    // The first three parts of the chosen worker go into the three lists; the fourth, "x", is
    // shown in the row but not checked in the store.
    EXPECT_EQ(store->list_get("listName"), (Texts{"n"}));
    EXPECT_EQ(store->list_get("listHost"), (Texts{"h"}));
    EXPECT_EQ(store->list_get("listAddress"), (Texts{"a"}));
    EXPECT_EQ(store->value_get("m_leIP"), standIn->brokerAddress());

    const QImage image = showAndGrab(editor.m_editorWidget, "StreamItem_UI_Sorvane_Block");
    expectDrawn(image, QRect(0, 0, 400, 120), editor.m_editorWidget->palette().color(QPalette::Window));
    editor.m_editorWidget->hide();

    // A worker list with none chosen stores empty lists.
    list->clearSelection();
    // The list has rows now, so an empty selection is the user's decision and clears the stored
    // workers. A list without rows leaves them alone.
    editor.getParametersFromWidgets();
    EXPECT_TRUE(store->list_get("listName").empty());
}

TEST(StreamItemSorvaneEditor, FailingReloadPrintsOneLineAndLeavesChoicesAlone)
{
    struct Case {
        std::string name;
        std::string endpoint; // "" : rejected before any request; "standin" : a short frame
        // When empty, the text is not compared and the case just requires that a single line is
        // printed.
        std::string line;
    };
    SorvaneSettingsGuard guard;
    // The answer has a name but no flag line, so it splits into one part where two are needed.
    RunningStandIn standIn(answering({"a"}, {}));
    const std::vector<Case> cases = {
        {"short frame", standIn->brokerAddress(), "Sorvane::Config::getModels strs.size()<2"},
        {"no endpoint", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = chosenBefore();
        StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
        editor.editorWidget();
        editor.m_leIP->setText(QString::fromStdString(c.endpoint));
        // Wraps the reload alone, so that output from building the form does not enter the line
        // count.
        const Captured out = capture([&] { editor.reloadModels(); });
        EXPECT_EQ(out.reports, 0);
        EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '\n'), 1) << out.out;
        if (!c.line.empty()) {
            EXPECT_TRUE(out.printed(c.line)) << out.out;
        }
        // After a failure the lists stay empty, which the following write-back treats like a form
        // never reloaded, and so the old choices survive.
        EXPECT_EQ(editor.m_cmbModel->count(), 0);
        EXPECT_EQ(editor.m_listGPUs->count(), 0);
        editor.applyOptions();
        expectChoicesOfBefore(store);
    }
}

// A reload offers the service's lists with the stored model and workers still chosen where the
// service offers them, so writing the form back keeps them; the form names them in words before
// any reload.
TEST(StreamItemSorvaneEditor, AReloadKeepsTheStoredModelAndWorkersChosen)
{
    SorvaneSettingsGuard guard;
    // The stored workers g1 and g2 come back in the opposite order and after an unknown g0, so
    // matching by position would select the wrong rows.
    RunningStandIn standIn(answering({"near\nFalse", "edge2\nTrue\n"},
                                     {"g0\nh0\na0\nx\n", "g2\nh2\na2\ny\n", "g1\nh1\na1\nz"}));
    auto store = chosenBefore();
    StreamItem_UI_Sorvane_Block editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    ASSERT_NE(editor.m_lblChosen, nullptr);
    EXPECT_EQ(editor.m_lblChosen->text(), "Chosen: model edge2, GPUs g1, g2");
    editor.m_leIP->setText(QString::fromStdString(standIn->brokerAddress()));
    capture([&] { editor.reloadModels(); });
    ASSERT_EQ(editor.m_cmbModel->count(), 2);
    // A combo box filled from empty selects its first entry by itself. Index 1 therefore shows
    // that the stored model was looked up and chosen again.
    EXPECT_EQ(editor.m_cmbModel->currentIndex(), 1);
    ASSERT_EQ(editor.m_listGPUs->count(), 3);
    EXPECT_FALSE(editor.m_listGPUs->item(0)->isSelected());
    EXPECT_TRUE(editor.m_listGPUs->item(1)->isSelected());
    EXPECT_TRUE(editor.m_listGPUs->item(2)->isSelected());
    editor.applyOptions();
    EXPECT_EQ(store->value_get("Model_Name"), "edge2");
    EXPECT_EQ(store->value_get("Model_Moveout"), "1");
    // In the service's order.
    EXPECT_EQ(store->list_get("listName"), (Texts{"g2", "g1"}));
    EXPECT_EQ(store->list_get("listHost"), (Texts{"h2", "h1"}));
    EXPECT_EQ(store->list_get("listAddress"), (Texts{"a2", "a1"}));
    // The label follows the write-back and names the workers in the newly stored order.
    EXPECT_EQ(editor.m_lblChosen->text(), "Chosen: model edge2, GPUs g2, g1");

}
