/*
 * Looks up and records a model's pick version in its options store. Reading falls through three
 * sources, while writing touches just the first of them, from inside a guarded save.
 */
#include "DelayTime/DelayTimePickVersion.h"

#include "DelayTime/Model_DT.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Utf8.h"

namespace Velmora {

namespace {

// The store's value of the key, or "" (value_get with a default would write the default).
std::string stored(DataStore& store, const char* key)
{
    return store.value_exists(key) ? store.value_get(key) : std::string();
}

} // namespace

std::string DelayTimePickVersion::current(const Model_DT& model)
{
    if (!model.m_options)
        return Fallback;
    DataStore& options = *model.m_options;
    std::string version = stored(options, Key);
    // An empty stored value counts as missing. With no "PickVersion" but a "Pick_Name" of "Pick_A"
    // in the subtree, the result is "Pick_A".
    if (version.empty() && options.tree_exists("GriddedAnalysisOptions"))
        version = stored(*options.tree_get("GriddedAnalysisOptions"), "Pick_Name");
    return version.empty() ? std::string(Fallback) : version;
}

bool DelayTimePickVersion::choose(Model_DT& model, const std::string& version, QWidget* parent)
{
    if (version.empty() || !model.m_options)
        return true;
    // Compares with the stored key, not with current(), so choosing a version that was so far just
    // a fallback still writes it down.
    if (model.m_options->value_exists(Key) && model.m_options->value_get(Key) == version)
        return true;
    return ModelEditSave::save(parent, model, [&] {
        model.m_options->value_put(Key, version);
        model.dataStore_save();
    });
}

void DelayTimePickVersion::select(ComboStringList* combo, const Model_DT* model)
{
    if (!combo)
        return;
    // Without a model the combo is set to the fallback name.
    combo->tryToSelect(Utf8::toQt(model ? current(*model) : std::string(Fallback)));
}

} // namespace Velmora
