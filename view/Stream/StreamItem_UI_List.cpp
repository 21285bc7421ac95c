/*
 * Builds one prototype of each editor and hands out clones of them. The constructor passes each
 * prototype to add, which files it in an ordered list and in two maps, one keyed by class name and
 * one by operator title. The lookups search a map and clone what they find over the caller's
 * store, so callers get their own editor instead of the shared prototype. The menu queries walk
 * the ordered list, because the maps sort by key and would lose the registration order.
 */
#include "Stream/StreamItem_UI_List.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_AmpSquared.h"
#include "Stream/StreamItem_UI_AmplitudeRange.h"
#include "Stream/StreamItem_UI_BruteStack.h"
#include "Stream/StreamItem_UI_ApplyStatics.h"
#include "Stream/StreamItem_UI_EdgeDetector.h"
#include "Stream/StreamItem_UI_ElevationStatics.h"
#include "Stream/StreamItem_UI_FFT_2D.h"
#include "Stream/StreamItem_UI_FlipPolarity.h"
#include "Stream/StreamItem_UI_NLAMP.h"
#include "Stream/StreamItem_UI_PickShift.h"
#include "Stream/StreamItem_UI_Filter_BandPass.h"
#include "Stream/StreamItem_UI_Filter_FrequencyDespike.h"
#include "Stream/StreamItem_UI_KillNoisyTraces.h"
#include "Stream/StreamItem_UI_AmpOnset.h"
#include "Stream/StreamItem_UI_EnergyOnset.h"
#include "Stream/StreamItem_UI_LMO.h"
#include "Stream/StreamItem_UI_MoveoutAANS.h"
#include "Stream/StreamItem_UI_MoveoutDelayTime.h"
#include "Stream/StreamItem_UI_MoveoutDelayTime_Branch.h"
#include "Stream/StreamItem_UI_MoveoutTrend.h"
#include "Stream/StreamItem_UI_MoveoutVNS.h"
#include "Stream/StreamItem_UI_OutlierFix.h"
#include "Stream/StreamItem_UI_PickAverage.h"
#include "Stream/StreamItem_UI_PickerQC.h"
#include "Stream/StreamItem_UI_PickerSetValue.h"
#include "Stream/StreamItem_UI_PickerTAP.h"
#include "Stream/StreamItem_UI_PickerTimeZero.h"
#include "Stream/StreamItem_UI_SnapToEvent.h"
#include "Stream/StreamItem_UI_TimeWindow.h"
#include "Stream/StreamItem_UI_RMS.h"
#include "Stream/StreamItem_UI_SimpleEnvelope.h"
#include "Stream/StreamItem_UI_Sorvane_Block.h"
#include "Stream/StreamItem_UI_Sorter_SingleHeader.h"
#include "Stream/StreamItem_UI_Sorter_TwoHeader.h"
#include "Stream/StreamItem_UI_TraceSQL.h"
#include "Stream/StreamItem_UI_TraceMixer.h"
#include "Stream/StreamItem_UI_TraceSelector_Header.h"
#include "Stream/StreamItem_UI_WhiteNoise.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_PatternRecognition_V1_UI.h"
#include "Stream/Stream_UI_Synthetic.h"

#include <algorithm>
#include <atomic>

namespace Velmora {

namespace {

// Counts constructor runs across the whole process. It is atomic so that registries built on
// different threads are all counted.
std::atomic<int> g_builds{0};

} // namespace

// Every prototype is given the same shared data, and clones made later carry it on. Adding an
// editor kind takes an include above and one add call here; without that call neither lookup finds
// the kind and the menu queries omit it.
StreamItem_UI_List::StreamItem_UI_List(std::shared_ptr<StreamSharedData> sharedData) : m_sharedData(std::move(sharedData))
{
    // Counted before any prototype is made, so a build that ends in an exception is included too.
    ++g_builds;
    // A null argument is reported and then replaced by a fresh object, so the prototypes below are
    // constructed with a non-null pointer.
    if (!m_sharedData) {
        Errors::handle("bad flow", __LINE__, __FILE__);
        m_sharedData = std::make_shared<StreamSharedData>();
    }
    // Registration order is the order of the add menu.
    add(std::make_shared<StreamItem_UI_TraceSQL>(m_sharedData, DataStore::instance()));
    // The store passed here serves the prototype alone. An editor obtained through a lookup works
    // on the store that the lookup's caller passes to clone.
    add(std::make_shared<StreamItem_UI_AGC>(m_sharedData, DataStore::instance()));
    // RMS is obtained through its own factory function, the same one getUsingDescription uses for
    // its fallback.
    add(StreamItem_UI_RMS::instance(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_AmplitudeRange>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_EdgeDetector>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_NLAMP>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_AmpSquared>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_SimpleEnvelope>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_FlipPolarity>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_OutlierFix>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_SnapToEvent>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickerTAP>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickerTimeZero>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_AmpOnset>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickerQC>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickerSetValue>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_EnergyOnset>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_Sorvane_Block>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickAverage>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_TimeWindow>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_LMO>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_MoveoutTrend>(m_sharedData, DataStore::instance()));
    // Declared together with StreamItem_UI_MoveoutTrend in StreamItem_UI_MoveoutTrend.h, which is
    // why it has no include of its own.
    add(std::make_shared<StreamItem_UI_MoveoutTrendAzimuth>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_MoveoutDelayTime>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_MoveoutDelayTime_Branch>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_MoveoutVNS>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_MoveoutAANS>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_ApplyStatics>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_PickShift>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_ElevationStatics>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_Filter_BandPass>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_KillNoisyTraces>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_FFT_2D>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_Filter_FrequencyDespike>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_TraceMixer>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_WhiteNoise>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_BruteStack>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_TraceSelector_Header>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_Sorter_SingleHeader>(m_sharedData, DataStore::instance()));
    add(std::make_shared<StreamItem_UI_Sorter_TwoHeader>(m_sharedData, DataStore::instance()));
    add(std::make_shared<Stream_PatternRecognition_V1_UI>(m_sharedData, DataStore::instance()));
    add(std::make_shared<Stream_UI_Synthetic>(m_sharedData, DataStore::instance()));
}

// Builds a new registry on each call and keeps no copy, so this is not a singleton. Two calls give
// two independent registries and raise buildCount by two; a caller that wants to share one has to
// hold on to the returned pointer.
std::shared_ptr<StreamItem_UI_List> StreamItem_UI_List::instance(std::shared_ptr<StreamSharedData> sharedData)
{
    return std::make_shared<StreamItem_UI_List>(std::move(sharedData));
}

int StreamItem_UI_List::buildCount()
{
    return g_builds.load();
}

// Files one prototype under three views that share its ownership. The editor must already have its
// m_item, because the title is read from it here and the category later; the editor constructors
// set it for that reason.
void StreamItem_UI_List::add(std::shared_ptr<StreamItem_UI> editor)
{
    // A null editor is skipped, so the loops over m_items can dereference without a check.
    if (!editor)
        return;
    m_items.push_back(editor);
    // Class names and titles have to be unique. A second editor with the same key replaces the
    // first in the map, while m_items keeps both, so a repeated title could show twice in
    // processors yet give the later editor each time.
    m_byClassName[editor->className()] = editor;
    // The title is copied as the key at this moment; changing m_title afterwards would not move
    // the entry.
    m_byDescription[editor->m_item->m_title] = editor;
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_List::getUsingClassName(const std::string& className,
                                                                     std::shared_ptr<DataStore> parameters)
{
    // Uses find because operator[] would insert a null editor for an unknown name.
    auto it = m_byClassName.find(className);
    // An unknown name is not reported here, unlike an unknown title below, so the caller has to
    // test for null.
    if (it == m_byClassName.end())
        return nullptr;
    // The prototype stays in the map untouched; its clone method decides the concrete type of the
    // result.
    return it->second->clone(std::move(parameters));
}

// The match is exact, including case and spaces, so the text has to be a title as processors
// returns it.
std::shared_ptr<StreamItem_UI> StreamItem_UI_List::getUsingDescription(const std::string& description,
                                                                       std::shared_ptr<DataStore> parameters)
{
    auto it = m_byDescription.find(description);
    if (it != m_byDescription.end())
        return it->second->clone(std::move(parameters));
    Errors::handle("Bad desc", __LINE__, __FILE__);
    // The parameters argument plays no part on this path: the caller gets an editor that is not
    // tied to the store it passed in.
    return StreamItem_UI_RMS::instance(m_sharedData, DataStore::instance());
}

// Collects the distinct categories by searching the result so far. Editors with categories A, B, A
// give A, B: the third finds A already there and adds nothing. A sorted set would remove
// duplicates too, but would lose the menu order.
std::vector<std::string> StreamItem_UI_List::categories()
{
    std::vector<std::string> result;
    for (const auto& editor : m_items) {
        const std::string& category = editor->m_item->m_category;
        if (std::find(result.begin(), result.end(), category) == result.end())
            result.push_back(category);
    }
    return result;
}

// An unknown category gives an empty list rather than an error. The strings returned are the keys
// that getUsingDescription expects.
std::vector<std::string> StreamItem_UI_List::processors(const std::string& category)
{
    std::vector<std::string> result;
    // Goes over m_items rather than m_byDescription, since the map would return the titles
    // alphabetically.
    for (const auto& editor : m_items)
        if (editor->m_item->m_category == category)
            result.push_back(editor->m_item->m_title);
    return result;
}

} // namespace Velmora
