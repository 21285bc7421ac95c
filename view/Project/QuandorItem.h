#pragma once

// One cell of the data tree: its node type, the data root and name it stands for and its text.
// Every cell of a row carries the row's type, root and name, so a click on any cell acts on the row.

#include <QStandardItem>

#include <string>

namespace Velmora {

class QuandorItem : public QStandardItem {
public:
    QuandorItem(const std::string& path, const std::string& name, const std::string& text, int type, int iconType);
    ~QuandorItem() override;

    int m_type;
    int m_iconType;
    std::string m_path;
    std::string m_name;
    std::string m_text;
};

} // namespace Velmora
