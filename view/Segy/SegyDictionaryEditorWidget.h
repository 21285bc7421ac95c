#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QPushButton;

namespace Velmora {

class ColorLabel;
class Segy;
class SegyDictionary;
class SegyMapWidgets;

// Binds the window's header-word map to a "segy_csv" file: open, new (the default pre-stack
// map), save, save as, the five time-of-recording words, and the map form. Once bound, every
// form change is written to the file at once.
class SegyDictionaryEditorWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SegyDictionaryEditorWidget(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary);
    ~SegyDictionaryEditorWidget() override;

    static constexpr const char* Suffix = "segy_csv";

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::string m_fileName;
    ColorLabel* m_fileLabel = nullptr;
    // The time of the first sample that the import will give the open file's first trace, and
    // the header word it comes from.
    ColorLabel* m_firstSampleLabel = nullptr;
    // Beside it, where the first trace holds a lag time A the map does not read while its delay
    // recording time is 0: what the words hold, and the one action that maps lag time A.
    ColorLabel* m_lagNotice = nullptr;
    QPushButton* m_useLagTimeA = nullptr;
    SegyMapWidgets* m_form = nullptr;
    // Set by a failed write: later form changes stay in memory, unwritten and unreported, until
    // a save, open or new succeeds.
    bool m_writeFailed = false;

public slots:
    void handleFileNameChanged();
    void newMap();
    void open();
    void save();
    void saveAs();
    void add_time_entries();
    // The "Save" button: without a file it asks for a name as "Save as" does.
    void saveButton();
    void showFirstSample();
    // Adds the lag time A entry at its standard place and saves the map as any edit does.
    void useLagTimeA();

private:
    // Writes the map to the current file; shows a failure in the label.
    bool write();
    QString askName();
};

} // namespace Velmora
