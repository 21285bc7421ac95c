#pragma once

// What the stream editor tests share: a store's values as a map, a table row per editor kind, and
// the add menu's entries.

#include "Shared/Base/DataStore.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamSharedData.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace QuandorTest {

using Values = std::map<std::string, std::string>;

inline Values values(const std::shared_ptr<Velmora::DataStore>& store)
{
    Values v;
    for (const auto& key : store->value_keys())
        v[key] = store->value_get(key);
    return v;
}

using MakeEditor = std::function<std::shared_ptr<Velmora::StreamItem_UI>(std::shared_ptr<Velmora::StreamSharedData>,
                                                                         std::shared_ptr<Velmora::DataStore>)>;

template <class E> MakeEditor make()
{
    return [](auto shared, auto store) { return std::make_shared<E>(shared, store); };
}

// One editor kind: its class name, its operator's type name, category and title, and what the
// store holds once the form was shown over an empty store.
struct EditorRow {
    MakeEditor make;
    std::string className, typeName, category, title;
    Values defaults;
    bool registered = true;
    // The untouched form writes back what it recorded (not so where numbers are re-formatted or
    // where the form records nothing).
    bool writeBackKeeps = true;
};

// The editor of the row owns its operator over the very store it is given; its first form records
// the row's defaults without telling the panel; clones share the shared data and nothing else.
inline void expectEditorRow(const EditorRow& row, const std::shared_ptr<Velmora::StreamSharedData>& shared)
{
    SCOPED_TRACE(row.className);
    auto store = Velmora::DataStore::instance();
    auto editor = row.make(shared, store);
    EXPECT_EQ(editor->className(), row.className);
    ASSERT_TRUE(editor->m_item);
    EXPECT_EQ(editor->m_item->m_typeName, row.typeName);
    EXPECT_EQ(editor->m_item->m_category, row.category);
    EXPECT_EQ(editor->m_item->m_title, row.title);
    EXPECT_EQ(editor->m_item->m_options, store);
    EXPECT_EQ(editor->m_parameters, store);
    EXPECT_EQ(editor->m_sharedData, shared);
    EXPECT_TRUE(editor->m_enabled);
    EXPECT_TRUE(editor->m_hotKeyLocked);

    // Before the form exists the write-back changes nothing.
    editor->getParametersFromWidgets();
    editor->updateWidgets();
    EXPECT_TRUE(values(store).empty());

    QSignalSpy modified(editor.get(), SIGNAL(parametersModified()));
    QWidget* form = editor->editorWidget();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(values(store), row.defaults);
    EXPECT_EQ(editor->editorWidget(), form);
    EXPECT_EQ(values(store), row.defaults);

    editor->getParametersFromWidgets();
    if (row.writeBackKeeps) {
        EXPECT_EQ(values(store), row.defaults);
    }
    EXPECT_EQ(modified.count(), 0);

    auto a = editor->clone(nullptr);
    auto b = editor->clone(Velmora::DataStore::instance());
    EXPECT_EQ(a->className(), row.className);
    EXPECT_EQ(a->m_sharedData, shared);
    EXPECT_EQ(b->m_sharedData, shared);
    EXPECT_NE(a->m_parameters, b->m_parameters);
    EXPECT_NE(a->m_item, b->m_item);
    EXPECT_NE(a->m_item, editor->m_item);
    EXPECT_EQ(a->m_item->m_typeName, row.typeName);
    EXPECT_EQ(a->m_item->m_options, a->m_parameters);
    a->m_parameters->value_put("Seen", "a");
    EXPECT_FALSE(b->m_item->m_options->value_exists("Seen"));
}

// The entry of the add menu under the category, or null.
inline QAction* menuEntry(QMenu* menu, const QString& category, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == category)
            for (QAction* entry : a->menu()->actions())
                if (entry->text() == title)
                    return entry;
    return nullptr;
}

} // namespace QuandorTest
