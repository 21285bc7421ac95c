#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class StreamItem_UI;
class StreamSharedData;

// Every editor kind a user can put into a processing stream: one prototype per kind, cloned by
// editor class name (stream files) or by operator title (the add menu). A build makes every
// prototype and its form data, which costs tens of milliseconds, so a panel builds one and shares it.
class StreamItem_UI_List {
public:
    explicit StreamItem_UI_List(std::shared_ptr<StreamSharedData> sharedData);
    static std::shared_ptr<StreamItem_UI_List> instance(std::shared_ptr<StreamSharedData> sharedData);
    // Registries built so far in this process, for checking that callers share theirs.
    static int buildCount();

    void add(std::shared_ptr<StreamItem_UI> editor);
    // A clone over the given store, or null for a class name no prototype has.
    std::shared_ptr<StreamItem_UI> getUsingClassName(const std::string& className, std::shared_ptr<DataStore> parameters);
    // A clone over the given store; an unknown title is reported and gives an RMS editor over a
    // new empty store.
    std::shared_ptr<StreamItem_UI> getUsingDescription(const std::string& description,
                                                       std::shared_ptr<DataStore> parameters);
    // The operators' categories, in registration order, each once.
    std::vector<std::string> categories();
    // The titles of the category (exact match), in registration order.
    std::vector<std::string> processors(const std::string& category);

    std::vector<std::shared_ptr<StreamItem_UI>> m_items;
    std::shared_ptr<StreamSharedData> m_sharedData;
    std::map<std::string, std::shared_ptr<StreamItem_UI>> m_byClassName;
    std::map<std::string, std::shared_ptr<StreamItem_UI>> m_byDescription;
};

} // namespace Velmora
