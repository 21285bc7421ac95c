/*
 * Keeps the editors of a stream in running order, stores and restores them, and runs a gather
 * through them. Two binary forms share one header of magic, version and item count: serialize()
 * writes every item under its editor's class name together with its switch, while serialize_STL()
 * writes only the switched-on items under their type names, for building a StreamItemSequence.
 * unserialize() reads the first form. Changes inside an editor are passed on as
 * sequenceModified(); adding, moving, switching and deleting emit nothing, so the caller must
 * announce them.
 */
#include "Stream/StreamItemSequence_UI.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_List.h"

#include <utility>

namespace Velmora {

StreamItemSequence_UI::StreamItemSequence_UI() : QObject(nullptr) {}

StreamItemSequence_UI::~StreamItemSequence_UI() = default;

void StreamItemSequence_UI::connectEditor(const std::shared_ptr<StreamItem_UI>& editor)
{
    connect(editor.get(), SIGNAL(parametersModified()), this, SLOT(handleParametersModified()));
}

// A null editor is ignored. The connection is made before the move, which leaves the local pointer
// empty.
void StreamItemSequence_UI::add(std::shared_ptr<StreamItem_UI> editor)
{
    if (!editor)
        return;
    connectEditor(editor);
    m_items.push_back(std::move(editor));
}

std::shared_ptr<StreamItem_UI> StreamItemSequence_UI::item(int index)
{
    if (!indexValid(index)) {
        Errors::handle("bad count", __LINE__, __FILE__);
        // After the report the caller gets a fresh AGC editor, not null. It is not in m_items, so
        // changes to it do not reach the stream.
        return std::make_shared<StreamItem_UI_AGC>(nullptr, nullptr);
    }
    return m_items[index];
}

void StreamItemSequence_UI::toggle(int index)
{
    if (!indexValid(index)) {
        Errors::handle("bad index", __LINE__, __FILE__);
        return;
    }
    m_items[index]->m_enabled = !m_items[index]->m_enabled;
}

// Valid from 1 to count() - 1, since row 0 has nothing above it. In A, B, C, index 2 gives A, C,
// B. Only the pointers are swapped, so editors keep their forms and connections; the caller's
// selected index does not follow the item.
void StreamItemSequence_UI::moveSelectedUp(int index)
{
    if (index < 1 || index >= count()) {
        Errors::handle("bad index", __LINE__, __FILE__);
        return;
    }
    std::swap(m_items[index - 1], m_items[index]);
}

// Valid from 0 to count() - 2. With a single item the upper limit is -1, so every index is
// refused.
void StreamItemSequence_UI::moveSelectedDown(int index)
{
    if (index < 0 || index > count() - 2) {
        Errors::handle("bad index", __LINE__, __FILE__);
        return;
    }
    std::swap(m_items[index], m_items[index + 1]);
}

void StreamItemSequence_UI::deleteSelected(int index)
{
    if (!indexValid(index)) {
        Errors::handle("bad index", __LINE__, __FILE__);
        return;
    }
    // This gives up the list's share of the editor, which lives on while someone else holds it.
    // Later items move down by one, so an index kept by the caller now names the next item, or
    // none if the last was deleted.
    m_items.erase(m_items.begin() + index);
}

void StreamItemSequence_UI::updateWidgets()
{
    for (const auto& editor : m_items)
        editor->updateWidgets();
}

void StreamItemSequence_UI::clearEditorWidgetParent()
{
    for (const auto& editor : m_items)
        editor->clearEditorWidgetParent();
}

// Switched-off items are included, so entry i belongs to m_items[i].
std::vector<std::string> StreamItemSequence_UI::descriptions()
{
    std::vector<std::string> titles;
    for (const auto& editor : m_items)
        titles.push_back(editor->m_item->m_title);
    return titles;
}

// There is one entry per item whose flag is set, in stream order; two items writing the same
// column list it twice.
std::vector<std::string> StreamItemSequence_UI::pick_modifiedList()
{
    std::vector<std::string> columns;
    for (const auto& editor : m_items)
        if (editor->m_item->m_picksModified)
            columns.push_back(editor->m_item->m_pickName);
    return columns;
}

void StreamItemSequence_UI::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(count());
    for (const auto& editor : m_items) {
        buffer->putStdString(editor->className());
        // The switch travels in a child of the item's stored options (not in the options the item
        // reads), so that files of either form read everywhere.
        auto stored = editor->m_parameters->clone();
        auto state = DataStore::instance();
        state->value_putBool(EnabledKey, editor->m_enabled);
        // unserialize() removes this child again before it builds the editor, so the switch lives
        // in m_enabled and not among the item's options.
        stored->tree_put(StateKey, state);
        stored->serialize(buffer);
    }
}

void StreamItemSequence_UI::serialize_STL(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    // The count comes before the records, so the switched-on items are counted first. Both loops
    // must skip the same items: five items with two off give a count of 3 and three records.
    int32_t enabled = 0;
    for (const auto& editor : m_items)
        enabled += editor->m_enabled ? 1 : 0;
    buffer->putInt32(MagicRunnable);
    buffer->putInt32(Version);
    buffer->putInt32(enabled);
    for (const auto& editor : m_items) {
        if (!editor->m_enabled)
            continue;
        buffer->putStdString(editor->m_item->m_typeName);
        editor->m_parameters->serialize(buffer);
    }
}

// The whole buffer is parsed into a local list first, so damage found at any point leaves the
// present stream as it was. Without a registry or buffer nothing changes, m_readWhole included.
void StreamItemSequence_UI::unserialize(std::shared_ptr<Buffer> buffer, std::shared_ptr<StreamItem_UI_List> registry)
{
    if (!registry || !buffer)
        return;
    Buffer& in = *buffer;
    const auto refuse = [&](const std::string& message) {
        Errors::handle(message, __LINE__, __FILE__);
        m_readWhole = false;
    };
    // The header is three 32-bit numbers, 12 bytes, and must be complete before the first is read.
    if (record_bytesLeft(in) < 12) {
        refuse("BAD MAGIC");
        return;
    }
    const int32_t magic = in.getInt32();
    const int32_t version = in.getInt32();
    const int32_t itemCount = in.getInt32();
    if (magic != Magic) {
        refuse("BAD MAGIC");
        return;
    }
    if (version != Version) {
        refuse("BAD VERSION");
        return;
    }
    std::vector<std::shared_ptr<StreamItem_UI>> items;
    std::vector<std::string> unknown;
    for (int32_t i = 0; i < itemCount; ++i) {
        int64_t length = 0;
        // Checked before getStdString() reads the name, so a record cut short or with an
        // impossible length is refused rather than read.
        if (record_stringField(in, in.m_position, length) != RecordField::Fits) {
            refuse("stream file damaged at item " + std::to_string(i));
            return;
        }
        const std::string className = in.getStdString();
        // The store reader ends the process on a foreign record, so a damaged one is stopped here.
        if (!DataStore::record_isStore(buffer)) {
            refuse("stream file damaged in the options of " + className);
            return;
        }
        auto store = DataStore::instance(buffer, true);
        // A file written before items kept their switch has every item on.
        bool enabled = true;
        if (store->tree_exists(StateKey)) {
            enabled = store->tree_get(StateKey)->value_getBool(EnabledKey, true);
            store->tree_remove(StateKey);
        }
        // The item's store has been read by now even if its class is unknown, so the buffer stands
        // at the next record and the loop can go on.
        auto editor = registry->getUsingClassName(className, store);
        if (editor) {
            editor->m_enabled = enabled;
            items.push_back(std::move(editor));
        } else {
            unknown.push_back(className);
        }
    }
    // Only now are the old editors replaced. add() also connects each new one, which a plain
    // assignment of the list would miss.
    m_items.clear();
    for (auto& editor : items)
        add(std::move(editor));
    // Known items are loaded even when others are not, but the stream then counts as incomplete.
    // This keeps the panel's automatic saves from dropping the unknown items from the file.
    m_readWhole = unknown.empty();
    if (!unknown.empty()) {
        std::string names;
        for (const auto& name : unknown)
            names += (names.empty() ? "" : ", ") + name;
        Errors::handle("stream items of unknown kind left out: " + names, __LINE__, __FILE__);
    }
}

void StreamItemSequence_UI::read(const std::string& path, std::shared_ptr<StreamItem_UI_List> registry)
{
    // Set first, so a missing file, or one of at most 10 bytes, counts as read whole and may be
    // written by automatic saves. A file of 11 bytes passes the check below and is refused by
    // unserialize().
    m_readWhole = true;
    QuandorFileSystem& files = QuandorFileSystem::singleton();
    if (!files.file_exists(path) || files.file_length(path) <= 10)
        return;
    auto buffer = files.buffer_read_file(path);
    if (!buffer)
        return;
    buffer->m_position = 0;
    unserialize(buffer, std::move(registry));
}

// Writes whatever m_items holds, without looking at m_readWhole; holding back after an incomplete
// read is up to the caller.
void StreamItemSequence_UI::save(const std::string& path)
{
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

// The sequence is built from bytes, not from the editors themselves. It gets the options as last
// collected in m_parameters, so values still only in a form are not included.
std::shared_ptr<StreamItemSequence> StreamItemSequence_UI::flowSequence_STL(std::shared_ptr<StreamSharedData> sharedData)
{
    auto buffer = Buffer::instance(5000);
    serialize_STL(buffer);
    // Writing left the position at the end, so it goes back to the start for the reader.
    buffer->m_position = 0;
    return std::make_shared<StreamItemSequence>(std::move(sharedData), buffer);
}

std::shared_ptr<Gather> StreamItemSequence_UI::processGather(std::shared_ptr<Gather> gather)
{
    // No gather clears the view: each editor gets an empty dictionary and the caller an empty
    // gather, not null. A gather without traces or dictionary also returns empty, but leaves the
    // editors as they were.
    if (!gather) {
        for (const auto& editor : m_items)
            editor->m_headerDictionary = std::make_shared<GatherDictionary>();
        return Gather::instance();
    }
    if (gather->traceCount() <= 0 || !gather->m_dictionary)
        return Gather::instance();
    std::shared_ptr<Gather> current = std::move(gather);
    for (const auto& editor : m_items) {
        StreamItem& op = *editor->m_item;
        // Cleared before the switch is looked at, so an item switched off does not keep the notes
        // of an earlier run.
        op.m_runNotes.clear();
        // A shown gather is a run: its traces left without a pick are said once, below.
        op.m_noPickSummarized = true;
        op.noPick_clear();
        // A copy taken before the item runs, so its editor sees the headers as they arrive,
        // without what this item or later ones change. Switched-off items get one too.
        editor->m_headerDictionary = current->m_dictionary ? current->m_dictionary->clone() : nullptr;
        if (!editor->m_enabled) {
            op.m_runNotes.push_back("Flow item switched off");
            continue;
        }
        // Collected before process(), so the run uses the values now in the form.
        editor->getParametersFromWidgets();
        op.m_runNotes.push_back(op.m_typeName);
        // Each result is the next item's input. With A on, B off and C on, C receives A's output.
        current = op.process(current);
        if (!current) {
            // Later items need the gather's dictionary, so the run cannot go on.
            Errors::handle("stream item returned no gather " + op.m_typeName, __LINE__, __FILE__);
            return Gather::instance();
        }
        // Asked for after process(), since noPick_clear() above emptied the record and this run
        // fills it anew.
        const std::string unpicked = op.noPickSummary();
        if (!unpicked.empty()) {
            op.m_runNotes.push_back(unpicked);
            Errors::printLine(unpicked);
        }
        // Refreshed after the run, when the form's values have already been collected and the
        // item's results are there.
        editor->updateWidgets();
    }
    return current;
}

void StreamItemSequence_UI::handleParametersModified()
{
    emit sequenceModified();
}

} // namespace Velmora
