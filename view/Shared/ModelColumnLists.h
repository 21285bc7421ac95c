#pragma once

// What the three model column selectors share: the listed models of a merge folder, the geometry
// tables of a merge or model folder (read only where a table is stored, so that browsing never
// creates a folder; a model's as one save left them) and the column list of the chosen tables.

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace Velmora {

class ModelOpenNotice;
class Table;

// The model families in the order of the model-type choices; the codes are the choosers'
// indices, so they never change.
namespace ModelFamily {
enum Code : int {
    DelayTime = 0,
    VNS = 1,
    AANS = 2,
};
} // namespace ModelFamily

class ModelColumnLists {
public:
    // The model-type and tables choices.
    static void fillModelTypes(QComboBox* combo);
    static void fillTableChoices(QComboBox* combo);
    // The folder of a model family under the merge folder; another code gives the delay-time one.
    static std::string modelFolder(const std::string& mergeFolder, int type);
    // Sub-folders holding a non-empty "Description.file", sorted.
    static std::vector<std::string> models(const std::string& folder);
    // The table ("Shot" or "Station") stored in the folder; null when none is stored there.
    static std::shared_ptr<Table> readTable(const std::string& folder, const std::string& name);
    // A model's two tables, as one save of the model left them (see ModelFolderReader): null
    // where none is stored, or where the model cannot be read (the user is told why, in a box
    // over parent). The reading waits for no other run: while one holds the folder, notice says
    // so and runs its chooser's reading again until the folder is free.
    static void readModelTables(QWidget* parent, ModelOpenNotice& notice, const std::string& modelFolder,
                                std::shared_ptr<Table>& shots, std::shared_ptr<Table>& stations);
    // The stored column names of a model's two tables, read the same way; empty where none.
    static void storedModelColumns(QWidget* parent, ModelOpenNotice& notice, const std::string& modelFolder,
                                   std::vector<std::string>& shots, std::vector<std::string>& stations);
    static constexpr const char* RefusalTitle = "Model columns";
    // Index 0: columns of both tables; 1: of the shot table; 2: of the station table.
    static std::vector<std::string> columns(int tables, const std::shared_ptr<Table>& shots,
                                            const std::shared_ptr<Table>& stations);
    // The names starting with the prefix (case-sensitive).
    static std::vector<std::string> startingWith(const std::vector<std::string>& names, const std::string& prefix);
};

} // namespace Velmora
