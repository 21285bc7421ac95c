#pragma once

#include <memory>
#include <string>

namespace Velmora {

class Database_Prestack;
class Gather;
class Table;

// A dataset view over a prestack database: its gathers with the shot and station geometry
// applied from tables fetched once at construction.
class Dataset_PSDB {
public:
    explicit Dataset_PSDB(std::shared_ptr<Database_Prestack> database);

    std::shared_ptr<Gather> gather(int index);

    std::shared_ptr<Database_Prestack> m_database;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::string m_order;
};

} // namespace Velmora
