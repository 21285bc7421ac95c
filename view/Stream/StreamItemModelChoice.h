#pragma once

#include <QObject>

#include <string>

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class DataStore;
class MergeModelSelectionWidget;
class StreamSharedData;

// A model chooser of the stream's merge (delay time, VNS or AANS) over one name key of an item
// store. A stored name the merge no longer lists is kept, with a red note, until the user
// chooses another model; an empty stored name takes the chooser's first model.
class StreamItemModelChoice : public QObject {
    Q_OBJECT
public:
    enum Kind { DelayTime, VNS, AANS };

    // Adds the chooser and its note to the form, selects the stored name and sends the user's
    // choices to the receiver's handleEditor(). Emits nothing itself.
    void build(BoxLayoutWidget* form, Kind kind, const QString& title, StreamSharedData& shared, DataStore& store,
               const std::string& key, QObject* receiver);
    void put(DataStore& store) const;

    MergeModelSelectionWidget* m_chooser = nullptr;
    ColorLabel* m_missing = nullptr;
    std::string m_key;
    // The stored name the chooser cannot show; empty once the user has chosen.
    std::string m_kept;

public slots:
    void handleChosen();
};

} // namespace Velmora
