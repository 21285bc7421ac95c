#pragma once

#include <QColor>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class DataStore;
class HeaderSelectorWidget_Grid;

// Binds one control of an options form to one key of a store: getFromStorage fills the control
// (the store's readers insert a missing key with its default), saveToStorage writes it back.
// A null store does nothing. A connector does not own its control and is always held by a
// shared pointer made for its concrete kind, so it is destroyed as what it is.
class ParameterConnector {
public:
    virtual void getFromStorage(std::shared_ptr<DataStore> store) = 0;
    virtual void saveToStorage(std::shared_ptr<DataStore> store) = 0;

protected:
    ParameterConnector() = default;
    ~ParameterConnector() = default;
};

class PC_CheckBox final : public ParameterConnector {
public:
    PC_CheckBox(QCheckBox* box, const std::string& key, bool def) : m_box(box), m_key(key), m_default(def) {}
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    QCheckBox* m_box;
    std::string m_key;
    bool m_default;
};

class PC_LE_Text final : public ParameterConnector {
public:
    PC_LE_Text(QLineEdit* edit, const std::string& key, const std::string& def)
        : m_edit(edit), m_key(key), m_default(def)
    {
    }
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    QLineEdit* m_edit;
    std::string m_key;
    std::string m_default;
};

// An out-of-range stored index leaves the combo's selection alone.
class PC_ComboBox final : public ParameterConnector {
public:
    PC_ComboBox(QComboBox* combo, const std::string& key, int def) : m_combo(combo), m_key(key), m_default(def) {}
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    QComboBox* m_combo;
    std::string m_key;
    int m_default;
};

// Reads and writes clamp into [minimum, maximum]; the write also rewrites the edit.
class PC_LE_Int final : public ParameterConnector {
public:
    PC_LE_Int(QLineEdit* edit, const std::string& key, int def, int minimum, int maximum)
        : m_edit(edit), m_key(key), m_default(def), m_min(minimum), m_max(maximum)
    {
    }
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    QLineEdit* m_edit;
    std::string m_key;
    int m_default;
    int m_min;
    int m_max;
};

class PC_LE_Double final : public ParameterConnector {
public:
    PC_LE_Double(QLineEdit* edit, const std::string& key, double def, double minimum, double maximum)
        : m_edit(edit), m_key(key), m_default(def), m_min(minimum), m_max(maximum)
    {
    }
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    QLineEdit* m_edit;
    std::string m_key;
    double m_default;
    double m_min;
    double m_max;
};

// Uses the keys "red", "green" and "blue"; the key given is not used.
class PC_ColorPicker final : public ParameterConnector {
public:
    PC_ColorPicker(ColorPicker* picker, const std::string& key, QColor def)
        : m_picker(picker), m_key(key), m_default(def)
    {
    }
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    ColorPicker* m_picker;
    std::string m_key;
    QColor m_default;
};

// Uses the keys "Table" and "Column" whatever key it was given, so two header selectors on one
// store share them.
class PC_HeaderSelector final : public ParameterConnector {
public:
    PC_HeaderSelector(HeaderSelectorWidget_Grid* selector, const std::string& key, const std::string& table,
                      const std::string& column)
        : m_selector(selector), m_key(key), m_table(table), m_column(column)
    {
    }
    void getFromStorage(std::shared_ptr<DataStore> store) override;
    void saveToStorage(std::shared_ptr<DataStore> store) override;

    HeaderSelectorWidget_Grid* m_selector;
    std::string m_key;
    std::string m_table;
    std::string m_column;
};

} // namespace Velmora
