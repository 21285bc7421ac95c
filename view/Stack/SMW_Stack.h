#pragma once

// One stack panel of the stack comparison window: a stack of the merge, one of its versions, the
// node nearest to the window's map location and that node's inline and crossline sections, run
// through the window's stream. It emits changed() after a reload only while its radio button is
// checked, so a panel that is not selected redraws nothing.

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QRadioButton;

namespace Velmora {

class ComboStringList;
class Gather;
class PR_Wiggles;
class Program_Merge;
class Stack_Old;
class StreamEditorWidget;

class SMW_Stack : public QObject {
    Q_OBJECT
public:
    SMW_Stack(std::shared_ptr<Program_Merge> merge, StreamEditorWidget* streamEditor, int index);
    ~SMW_Stack() override;

    // Drops the sections, snaps the location to the stack's nearest node (the stored location
    // becomes that node's position) and loads and processes that node's sections.
    void setWorldLocation(double x, double y);

    std::shared_ptr<Program_Merge> m_merge;
    StreamEditorWidget* m_streamEditor = nullptr;
    bool m_initialising = false;
    int32_t m_index = 0;
    std::shared_ptr<Stack_Old> m_stack;
    std::string m_versionName;
    ComboStringList* m_comboStack = nullptr;
    ComboStringList* m_comboVersion = nullptr;
    QRadioButton* m_radio = nullptr;
    double m_x = 0;
    double m_y = 0;
    int32_t m_ix = 0;
    int32_t m_iy = 0;
    std::shared_ptr<Gather> m_inline;
    std::shared_ptr<Gather> m_inlineProcessed;
    std::shared_ptr<Gather> m_crossline;
    std::shared_ptr<Gather> m_crosslineProcessed;
    std::shared_ptr<PR_Wiggles> m_inlineWiggles;
    std::shared_ptr<PR_Wiggles> m_crosslineWiggles;

signals:
    void changed(int index);
    void radio(int index);

public slots:
    void processInputGathers();
    void handleReloadComboStack();
    void handleComboStack();
    void handleComboVersion();
    void handleRadio();
};

} // namespace Velmora
