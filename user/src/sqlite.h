#pragma once

/// A small RAII layer over the SQLite C API: a connection, prepared statements with bound
/// values, a transaction guard, and the schema synchronisation of the profile databases. SQL
/// text is built only from the constant identifiers of the schemas; every value is bound.

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta::platform::sqlite {

/// A failure of SQLite, carrying its own text (such as "no such table: profiles").
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How long an operation waits for a database that another process holds locked.
inline constexpr int busy_timeout_ms = 5000;

class Statement;

/// One connection, opened read-write (creating the file when missing, as every storage
/// operation does) and closed with the object.
class Connection {
public:
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs SQL without values (schema statements, transaction control).
    void execute(const char* sql);
    Statement prepare(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    sqlite3* handle() const noexcept { return db_; }

    [[noreturn]] void fail() const;

private:
    sqlite3* db_ = nullptr;
};

/// A prepared statement. Parameters count from 1; columns from 0.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::uint64_t value);  ///< stored with the same bits, as signed
    Statement& bind(int index, std::int32_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind_blob(int index, std::span<const std::uint8_t> value);

    /// Advances to the next row; false when the statement is done.
    bool step();
    /// Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    void reset();

    std::int64_t column_int64(int column) const;
    std::uint64_t column_uint64(int column) const { return static_cast<std::uint64_t>(column_int64(column)); }
    std::int32_t column_int32(int column) const { return static_cast<std::int32_t>(column_int64(column)); }
    bool column_bool(int column) const { return column_int64(column) != 0; }
    std::string column_text(int column) const;
    std::vector<std::uint8_t> column_blob(int column) const;
    /// The blob's bytes, valid until the next step.
    std::span<const std::uint8_t> column_blob_view(int column) const;

private:
    Connection* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

/// BEGIN at construction; ROLLBACK when left without `commit`.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

/// One column of a table as the schema declares it; every column is NOT NULL.
struct Column {
    std::string name;
    std::string type;           ///< "INTEGER", "TEXT" or "BLOB"
    bool primary_key = false;
    std::string default_value;  ///< SQL literal; empty: no default
};

struct Table {
    std::string name;
    std::vector<Column> columns;
};

struct Index {
    std::string name;
    bool unique = false;
    std::string table;
    std::vector<std::string> columns;
};

struct Schema {
    std::vector<Table> tables;
    std::vector<Index> indexes;
};

/// "CREATE TABLE ..." for `table` under `name`.
std::string create_table_sql(const Table& table, std::string_view name);

/// Brings the database in line with `schema`, keeping rows: creates missing tables and indexes,
/// adds missing columns that have a default, and rebuilds a table whose columns differ otherwise
/// (copying the columns both have; a new column without default gets its type's zero). A
/// column's default counts as present or absent; its value is not compared.
void synchronise_schema(Connection& connection, const Schema& schema);

}  // namespace korvanta::platform::sqlite
