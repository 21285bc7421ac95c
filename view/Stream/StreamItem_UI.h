#pragma once

#include <QObject>

#include <memory>
#include <string>

class QWidget;

namespace Velmora {

class BoxLayoutWidget;
class DataStore;
class GatherDictionary;
class StreamItem;
class StreamSharedData;

// The editor of one processing-stream item: owns the data-library operator, the parameter store
// that operator reads (one object, never copied) and a parameter form built on first request.
// The editor owns its form: it can be shown in any container, which only detaches it.
class StreamItem_UI : public QObject {
    Q_OBJECT
public:
    StreamItem_UI(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);
    ~StreamItem_UI() override;

    // A new editor of the same class over this editor's shared data and the given store (a null
    // store gets a new empty one).
    virtual std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) = 0;
    // Called after the editor's operator has run; nothing happens while no form exists.
    virtual void updateWidgets() = 0;
    // Writes every control of the form into the store; nothing happens while no form exists.
    virtual void getParametersFromWidgets() = 0;
    // Builds the form on the first call; later calls return the same form.
    virtual QWidget* editorWidget() = 0;
    // The class name that stream files store.
    virtual std::string className() = 0;

    void clearEditorWidgetParent();
    std::string default_pick_event();

    bool m_enabled = true;
    bool m_hotKeyLocked = true;
    std::shared_ptr<StreamItem> m_item;
    std::shared_ptr<DataStore> m_parameters;
    std::shared_ptr<StreamSharedData> m_sharedData;
    BoxLayoutWidget* m_editorWidget = nullptr;
    std::shared_ptr<GatherDictionary> m_headerDictionary;

signals:
    void parametersModified();

public slots:
    void handleEditor();
    void handleEditorWidget(QWidget* sender);

protected:
    // Creates m_editorWidget: the vertical form (margin 2, spacing 2) the editors fill.
    BoxLayoutWidget* newEditorWidget();
};

} // namespace Velmora
