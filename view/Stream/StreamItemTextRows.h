#pragma once

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QObject;

namespace Velmora {

class BoxLayoutWidget;
class DataStore;

// The text parameters of an item form: one labelled line edit per key in a grid (margin 3,
// spacing 3), showing the stored text (the default recorded when missing) and written back as
// typed. Return in any of them goes to the receiver's slot.
class StreamItemTextRows {
public:
    struct Row {
        const char* key;
        const char* label;
        const char* defaultText;
    };

    StreamItemTextRows(std::vector<Row> rows);

    void build(BoxLayoutWidget* form, DataStore& store, const QObject* receiver, const char* slot);
    // Writes every edit's text under its key, in row order; nothing before build.
    void put(DataStore& store) const;

    std::vector<Row> m_rows;
    std::vector<QLineEdit*> m_edits;
};

} // namespace Velmora
