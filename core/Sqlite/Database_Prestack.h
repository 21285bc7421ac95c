#pragma once

#include <memory>
#include <string>

namespace Velmora {

class Gather;
class Table;

// A prestack database seen as gathers by index plus its geometry tables and text settings.
// Only the operations that Dataset_PSDB reads are declared.
class Database_Prestack {
public:
    virtual ~Database_Prestack() = default;

    virtual std::shared_ptr<Gather> gather(int index) = 0;
    virtual std::shared_ptr<Table> table(const std::string& name) = 0;
    virtual std::string text(const std::string& key, const std::string& defaultValue) = 0;
};

} // namespace Velmora
