#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class StreamItemSequence;
class StreamItem_UI;
class StreamItem_UI_List;
class StreamSharedData;

// The processing stream as the interface edits it: the item editors in stream order. It saves
// and reads the ".stream" file (every item's options and whether it is switched on), writes the
// runnable form the data library builds a sequence from (enabled items only), runs a gather
// through its own operators and offers index edits.
class StreamItemSequence_UI : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t Magic = 7888809;
    static constexpr int32_t MagicRunnable = 3343366;
    static constexpr int32_t Version = 1000;
    // The child store of an item's stored options that keeps the item's switch ("Enabled").
    static constexpr const char* StateKey = "StreamItem_State";
    static constexpr const char* EnabledKey = "Enabled";

    StreamItemSequence_UI();
    ~StreamItemSequence_UI() override;

    // A null editor is ignored.
    void add(std::shared_ptr<StreamItem_UI> editor);
    int count() const { return static_cast<int>(m_items.size()); }
    // A bad index reports "bad count" and gives a new AGC editor.
    std::shared_ptr<StreamItem_UI> item(int index);
    void toggle(int index);
    void moveSelectedUp(int index);
    void moveSelectedDown(int index);
    void deleteSelected(int index);
    void updateWidgets();
    void clearEditorWidgetParent();
    std::vector<std::string> descriptions();
    std::vector<std::string> pick_modifiedList();

    void serialize(std::shared_ptr<Buffer> buffer);
    void serialize_STL(std::shared_ptr<Buffer> buffer);
    // Reads a stream-file record at the cursor. The items are read into a new list, which
    // replaces the current one only when magic, version and every store are sound; an unknown
    // class name drops that item alone. Either fault is reported once and marks the record as
    // not read whole (readWhole()).
    void unserialize(std::shared_ptr<Buffer> buffer, std::shared_ptr<StreamItem_UI_List> registry);
    // Loads the file when it exists and holds more than 10 bytes; otherwise nothing changes (and
    // the file counts as read whole, since it holds nothing to lose).
    void read(const std::string& path, std::shared_ptr<StreamItem_UI_List> registry);
    void save(const std::string& path);
    std::shared_ptr<StreamItemSequence> flowSequence_STL(std::shared_ptr<StreamSharedData> sharedData);
    std::shared_ptr<Gather> processGather(std::shared_ptr<Gather> gather);

    // Whether the last record or file read loaded whole (true before any read).
    bool readWhole() const { return m_readWhole; }

    std::vector<std::shared_ptr<StreamItem_UI>> m_items;

signals:
    void sequenceModified();

public slots:
    void handleParametersModified();

private:
    bool indexValid(int index) const { return index >= 0 && index < count(); }
    void connectEditor(const std::shared_ptr<StreamItem_UI>& editor);

    bool m_readWhole = true;
};

} // namespace Velmora
