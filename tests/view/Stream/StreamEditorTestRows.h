#pragma once

// What the stream editor tests share: a store's values as a map, a table row per editor kind, and
// the add menu's entries.

#include "Shared/Base/DataStore.h"
#include "Stream/StreamItem_UI.h"

#include <QAction>
#include <QMenu>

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
