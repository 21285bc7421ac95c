#pragma once

#include <QSplitter>

#include <memory>
#include <string>

class QMenu;
class QPushButton;

namespace Velmora {

class SingleChildWidget;
class StreamEditorControlWidget;
class StreamItemSequence;
class StreamItemSequence_UI;
class StreamItem_UI_List;
class StreamSharedData;

// The processing-stream panel windows embed: open and save stream files, add items from the
// category menu, reorder, switch and delete them, and edit the selected item's form. Every
// confirmed edit reaches changed() and the stream file, except a file that did not load whole:
// that one is written only when the user presses "Save" or "Save as".
class StreamEditorWidget : public QSplitter {
    Q_OBJECT
public:
    StreamEditorWidget();
    ~StreamEditorWidget() override;

    void setFileName(const std::string& path);
    void add(const QString& className, bool send_event);
    std::shared_ptr<StreamItemSequence> stream_STL();

    std::shared_ptr<StreamSharedData> m_sharedData;
    std::shared_ptr<StreamItemSequence_UI> m_sequence;
    // The one registry of the panel: the add menu, the item rows and every file read use it.
    std::shared_ptr<StreamItem_UI_List> m_registry;
    StreamEditorControlWidget* m_controlWidget = nullptr;
    SingleChildWidget* m_editorArea = nullptr;
    std::string m_fileName;

    QPushButton* m_addButton = nullptr;
    QMenu* m_addMenu = nullptr;
    // The file named by m_fileName did not load whole: automatic saves leave it alone.
    bool m_fileNotLoaded = false;

signals:
    void changed();

public slots:
    void open();
    void save();
    void saveAs();
    void newStream();
    void handleAdd();
    void applyEdits();
    void handleChanged();
    void toggle_selected();
    void delete_all();

private:
    // Reads the file into the stream, selects row 0 and refreshes the rows.
    void loadFile(const std::string& path);
    void writeFile();
};

} // namespace Velmora
