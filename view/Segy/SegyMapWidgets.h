#pragma once

#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class Segy;
class SegyDictionary;
class SegyDictionaryEntry;

// The button at the head of a map row: removes the row's entry, or adds one in the row after the
// last entry.
class SegyMapStatusButton : public QPushButton {
    Q_OBJECT
public:
    SegyMapStatusButton(const QIcon& icon, int index, QWidget* parent);
    int m_index = 0;
signals:
    void clicked(int index);
public slots:
    void handleClicked();
};

// The header-word map as a grid form: one row per entry (table, column, byte, type on disk,
// database type, conversion, scalar) with the values it yields for the open file's first five
// traces, and one add row. Edits the shared map in place and announces each change.
class SegyMapWidgets : public QWidget {
    Q_OBJECT
public:
    SegyMapWidgets(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> dictionary);
    ~SegyMapWidgets() override;

    void placeWidgets();
    void getInfoFromWidgets(bool announce);
    int rowCount() const { return static_cast<int>(m_status.size()); }

    static constexpr int InitialRows = 50;

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    QIcon m_rowIcon;
    QIcon m_addIcon;
    std::vector<SegyMapStatusButton*> m_status;
    std::vector<ComboStringList*> m_operation, m_column, m_table, m_database, m_headerType;
    std::vector<QLineEdit*> m_byte, m_scalar;
    std::vector<std::vector<QLabel*>> m_values; // five per row
    std::vector<ColorLabel*> m_headers;
    bool m_updating = false;
    // Entries added by the add button whose byte and type the user has not set: choosing a
    // table and column with a standard SEG-Y place moves them to that byte and word type.
    std::set<std::shared_ptr<SegyDictionaryEntry>> m_fresh;

signals:
    void modified();
    // After every refill of the form, so that what is shown beside it follows the map and file.
    void valuesShown();

public slots:
    void handleStatusButton(int index);
    void handleEdits();
    void handleComboEdit(const QString& text);
    void updateWidgets();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The values of the n entries for the file's first five traces.
    void showValues(int n);
    void addRow();
    ComboStringList* addCombo(const QStringList& items, std::vector<ComboStringList*>& row, bool editable);
    QLineEdit* addLineEdit(std::vector<QLineEdit*>& row, const QString& text);
};

} // namespace Velmora
