#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QToolButton;

namespace Velmora {

class ColorLabel;
class StreamItemSequence_UI;
class StreamItem_UI_List;
class StreamSharedData;

// The item rows of the stream editor: per item an on/off button, its title (click selects it),
// move up and down, delete and the hot-key lock. Rows are placed by hand on every resize; more
// rows are made when the stream outgrows them, so no item is ever left out. New items are cloned
// from the panel's registry (one is built here when none is given).
class StreamEditorControlWidget : public QWidget {
    Q_OBJECT
public:
    StreamEditorControlWidget(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<StreamItemSequence_UI> sequence,
                              int rowCount, std::shared_ptr<StreamItem_UI_List> itemList = nullptr);
    ~StreamEditorControlWidget() override;

    void placeWidgets();
    int rowCount() const { return static_cast<int>(m_rowLabels.size()); }

    int m_selected = 0;
    std::shared_ptr<StreamSharedData> m_sharedData;
    std::shared_ptr<StreamItemSequence_UI> m_sequence;
    std::shared_ptr<StreamItem_UI_List> m_itemList;
    std::string m_iconOn = ":Images/79.png";
    std::string m_iconOff = ":Images/20.png";
    std::string m_iconLocked = ":Images/Unlock.png";
    std::string m_iconUnlocked = ":Images/Open lock.png";
    std::vector<QToolButton*> m_moveUpButtons;
    std::vector<QToolButton*> m_moveDownButtons;
    std::vector<QToolButton*> m_toggleButtons;
    std::vector<QToolButton*> m_deleteButtons;
    std::vector<QToolButton*> m_lockButtons;
    std::vector<ColorLabel*> m_rowLabels;

signals:
    void changed();

public slots:
    void handleAddStreamItem(const QString& title);
    void handleAddStreamItem_ClassName(const QString& className, bool send_event);
    void kill();
    void moveUp();
    void moveDown();
    void toggle();
    void lock_status();
    void toggle_selected();
    void handleColorLabelMousePressed();
    void resetWidgets();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow();
    // Rows for every item: grown on demand.
    void ensureRows();
    // The row among [first, last] whose widget in the list sent the current signal, or -1.
    template <class W> int senderRow(const std::vector<W*>& widgets, int first, int last);
    void setToggleIcon(int row);
};

} // namespace Velmora
