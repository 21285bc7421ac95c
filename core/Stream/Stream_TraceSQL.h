#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class SqliteWrapper;

// Sets one trace header column of each gather with the user's SQL update ("update trace set
// column = ..."), run on copies of the gather's Trace, Shot and Station tables in the item's own
// in-memory database, which cannot attach or write other database files (Shot and Station are
// copied only for a statement that can read them). The column is then treated as a pick column
// (flagged modified, recorded as a temporary pick).
class Stream_TraceSQL : public StreamItem {
public:
    Stream_TraceSQL(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    ~Stream_TraceSQL() override;

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    std::shared_ptr<SqliteWrapper> m_db;
    // A statement that failed is not run again until "SQL" changes: the gathers of one run share
    // their header names, so it would only fail (and be reported) once per gather.
    std::string m_failedSql;

private:
    void dropTables();
};

} // namespace Velmora
