/*
 * Forwards a common set of table, column and index calls to one of two Velmora classes, adding no
 * SQL, checks or error handling of its own. A test holds an Access pointer and calls it without
 * knowing which class answers. One adapter passes its stored path along with every call to a
 * singleton, the other keeps a wrapper object for its whole life. bothAccesses builds one of each
 * on separate files, so what a case writes through one is not seen through the other.
 */
#pragma once

// One face for both access classes, so that a table of cases runs once through SqliteShared (by
// path) and once through a SqliteWrapper connection on the same kind of file.

#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// A call added here needs an override in both adapters below, or they become abstract and
// bothAccesses no longer compiles.
class Access {
public:
    // Needed because bothAccesses hands the adapters out as unique_ptr<Access>, which deletes them
    // through this base.
    virtual ~Access() = default;
    // Tells the two adapters apart, for example in the message of a failed check.
    virtual const char* name() const = 0;
    virtual bool runUpdate(const std::string& sql) = 0;
    virtual std::vector<std::string> columns(const std::string& t) = 0;
    virtual bool hasColumn(const std::string& t, const std::string& c) = 0;
    virtual void addColumn(const std::string& t, const std::string& c, int32_t type) = 0;
    virtual void confirmColumn_Float64(const std::string& t, const std::string& c, double d) = 0;
    virtual void createIndex(const std::string& t, const std::string& c) = 0;
    virtual void dropIndex(const std::string& t, const std::string& c) = 0;
    virtual int64_t rowCount(const std::string& t) = 0;
    virtual int32_t getColumnMax(const std::string& t, const std::string& c) = 0;
    virtual std::vector<std::string> columns_intersection(const std::string& a, const std::string& b) = 0;
    virtual void createTable(std::shared_ptr<Velmora::Table> table, bool includeKilled) = 0;
    virtual void appendTable(std::shared_ptr<Velmora::Table> table, bool includeKilled) = 0;
    virtual std::shared_ptr<Velmora::Table> extractData(const std::string& n, const std::string& q) = 0;
    // Three neighbouring parameters are plain strings, so swapped arguments still compile; keep
    // the order t, v, k in both overrides.
    virtual void updateColumn(std::shared_ptr<Velmora::Table> table, const std::string& t, const std::string& v,
                              const std::string& k) = 0;
    // The count parameter is a non-const reference, so an override can hand back a second number
    // beside the returned double.
    virtual double computeAverage(const std::vector<std::string>& tables, const std::string& c, bool skip,
                                  double lo, double hi, int32_t& count) = 0;
};

// Holds nothing but the path, so creating or destroying one neither opens nor closes anything
// itself.
class SharedAccess : public Access {
public:
    // The path is taken by value and moved into the member, which spares a copy when the caller
    // passes a temporary such as dir + "/shared.db".
    explicit SharedAccess(std::string path) : m_path(std::move(path)) {}
    const char* name() const override { return "SqliteShared"; }
    // Every SharedAccess object reaches the same instance, so whatever state that instance keeps
    // is common to all of them; only the path separates their calls.
    Velmora::SqliteShared& s() { return Velmora::SqliteShared::singleton(); }
    bool runUpdate(const std::string& sql) override { return s().runUpdate(m_path, sql); }
    std::vector<std::string> columns(const std::string& t) override { return s().columns(m_path, t); }
    bool hasColumn(const std::string& t, const std::string& c) override { return s().hasColumn(m_path, t, c); }
    void addColumn(const std::string& t, const std::string& c, int32_t type) override { s().addColumn(m_path, t, c, type); }
    void confirmColumn_Float64(const std::string& t, const std::string& c, double d) override
    {
        s().confirmColumn_Float64(m_path, t, c, d);
    }
    void createIndex(const std::string& t, const std::string& c) override { s().createIndex(m_path, t, c); }
    void dropIndex(const std::string& t, const std::string& c) override { s().dropIndex(m_path, t, c); }
    int64_t rowCount(const std::string& t) override { return s().rowCount(m_path, t); }
    int32_t getColumnMax(const std::string& t, const std::string& c) override { return s().getColumnMax(m_path, t, c); }
    std::vector<std::string> columns_intersection(const std::string& a, const std::string& b) override
    {
        return s().columns_intersection(m_path, a, b);
    }
    // The flag k, here and in appendTable, is the one the base class calls includeKilled.
    void createTable(std::shared_ptr<Velmora::Table> table, bool k) override { s().createTable(m_path, table, k); }
    void appendTable(std::shared_ptr<Velmora::Table> table, bool k) override { s().appendTable(m_path, table, k); }
    std::shared_ptr<Velmora::Table> extractData(const std::string& n, const std::string& q) override
    {
        return s().extractData(m_path, n, q);
    }
    void updateColumn(std::shared_ptr<Velmora::Table> table, const std::string& t, const std::string& v,
                      const std::string& k) override
    {
        s().updateColumn(m_path, table, t, v, k);
    }
    double computeAverage(const std::vector<std::string>& tables, const std::string& c, bool skip, double lo,
                          double hi, int32_t& count) override
    {
        return s().computeAverage(m_path, tables, c, skip, lo, hi, count);
    }

private:
    // Set once by the constructor and passed as the first argument of each forwarded call.
    std::string m_path;
};

// Owns its wrapper by value, so the wrapper lives exactly as long as the adapter. Work that has to
// wait until the wrapper is gone must wait until the adapter is destroyed.
class WrapperAccess : public Access {
public:
    // The path is used only to construct the wrapper and is not kept, which is why the calls below
    // carry no path.
    explicit WrapperAccess(const std::string& path) : m_w(path) {}
    const char* name() const override { return "SqliteWrapper"; }
    bool runUpdate(const std::string& sql) override { return m_w.runUpdate(sql); }
    std::vector<std::string> columns(const std::string& t) override { return m_w.columns(t); }
    bool hasColumn(const std::string& t, const std::string& c) override { return m_w.hasColumn(t, c); }
    void addColumn(const std::string& t, const std::string& c, int32_t type) override { m_w.addColumn(t, c, type); }
    void confirmColumn_Float64(const std::string& t, const std::string& c, double d) override
    {
        m_w.confirmColumn_Float64(t, c, d);
    }
    void createIndex(const std::string& t, const std::string& c) override { m_w.createIndex(t, c); }
    void dropIndex(const std::string& t, const std::string& c) override { m_w.dropIndex(t, c); }
    int64_t rowCount(const std::string& t) override { return m_w.rowCount(t); }
    int32_t getColumnMax(const std::string& t, const std::string& c) override { return m_w.getColumnMax(t, c); }
    std::vector<std::string> columns_intersection(const std::string& a, const std::string& b) override
    {
        return m_w.columns_intersection(a, b);
    }
    void createTable(std::shared_ptr<Velmora::Table> table, bool k) override { m_w.createTable(table, k); }
    void appendTable(std::shared_ptr<Velmora::Table> table, bool k) override { m_w.appendTable(table, k); }
    std::shared_ptr<Velmora::Table> extractData(const std::string& n, const std::string& q) override
    {
        return m_w.extractData(n, q);
    }
    void updateColumn(std::shared_ptr<Velmora::Table> table, const std::string& t, const std::string& v,
                      const std::string& k) override
    {
        m_w.updateColumn(table, t, v, k);
    }
    // The order lo, hi, count matches the base; lo and hi are both double, so swapping them would
    // compile unnoticed.
    double computeAverage(const std::vector<std::string>& tables, const std::string& c, bool skip, double lo,
                          double hi, int32_t& count) override
    {
        return m_w.computeAverage(tables, c, skip, lo, hi, count);
    }

private:
    Velmora::SqliteWrapper m_w;
};

// Both access objects on their own new file in dir.
inline std::vector<std::pair<std::string, std::unique_ptr<Access>>> bothAccesses(const std::string& dir)
{
    // Each entry pairs the file's path with its adapter, so a test can also reach the file
    // directly. The shared adapter comes first, then the wrapper.
    std::vector<std::pair<std::string, std::unique_ptr<Access>>> list;
    // For a dir of "out" this gives out/shared.db, so dir is passed without a trailing slash.
    // Nothing here removes an existing file, so dir should hold neither name beforehand. The
    // entries are emplaced one by one because a unique_ptr cannot be copied out of an initializer
    // list.
    list.emplace_back(dir + "/shared.db", std::make_unique<SharedAccess>(dir + "/shared.db"));
    list.emplace_back(dir + "/wrapper.db", std::make_unique<WrapperAccess>(dir + "/wrapper.db"));
    return list;
}

} // namespace QuandorTest
