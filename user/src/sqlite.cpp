/*
 * Wraps SQLite handles in owning objects and brings a database's tables and indexes in line with a
 * declared schema. A Connection must outlive the use of its Statements and Transactions, which
 * reach SQLite's error text through it; failures surface as DatabaseError. Synchronising reads
 * each table's columns from SQLite, then creates the table, appends columns or rebuilds it through
 * a staging copy. Indexes come last, because a rebuild drops those of the old table.
 */
#include "sqlite.h"

#include <algorithm>

namespace korvanta::platform::sqlite {

namespace {

// Quoting lets a keyword such as index serve as a column name. The identifier goes in unescaped,
// so it must hold no double quote.
std::string quoted(std::string_view identifier) { return "\"" + std::string(identifier) + "\""; }

/// The value a rebuilt table's new column without a default takes in existing rows.
const char* zero_of(const std::string& type) {
    if (type == "TEXT") return "''";
    if (type == "BLOB") return "X''";
    return "0";
}

struct ExistingColumn {
    std::string name;
    std::string type;
    bool not_null;
    bool has_default;
    bool primary_key;
};

std::vector<ExistingColumn> existing_columns(Connection& connection, const std::string& table) {
    std::vector<ExistingColumn> columns;
    // A missing table gives no rows, and the empty result is how synchronise_table recognises it.
    // "pk" is the column's position within the primary key, counted from 1, with 0 for a column
    // outside it.
    Statement info(connection, "SELECT \"name\", \"type\", \"notnull\", \"dflt_value\" IS NOT NULL, \"pk\" FROM pragma_table_xinfo(?)");
    info.bind(1, table);
    while (info.step())
        columns.push_back({info.column_text(0), info.column_text(1), info.column_bool(2), info.column_bool(3), info.column_int64(4) != 0});
    return columns;
}

// Types are compared as exact text, and an existing nullable column never matches, since every
// declared column is NOT NULL.
bool same_column(const ExistingColumn& existing, const Column& wanted) {
    return existing.name == wanted.name && existing.type == wanted.type && existing.not_null &&
           existing.primary_key == wanted.primary_key && existing.has_default == !wanted.default_value.empty();
}

// For example, name "hash", type "INTEGER" and default "0" give "hash" INTEGER NOT NULL DEFAULT 0.
// The key is declared inline, so a table can have only one primary_key column.
std::string column_sql(const Column& column) {
    std::string sql = quoted(column.name) + " " + column.type;
    if (column.primary_key) sql += " PRIMARY KEY";
    sql += " NOT NULL";
    if (!column.default_value.empty()) sql += " DEFAULT " + column.default_value;
    return sql;
}

// Walks the declared columns only, so an existing column that is no longer declared is dropped
// with its data.
void rebuild_table(Connection& connection, const Table& table, const std::vector<ExistingColumn>& existing) {
    const std::string staging = table.name + "_new";
    std::string targets, sources;
    for (const Column& column : table.columns) {
        const bool kept = std::any_of(existing.begin(), existing.end(), [&](const ExistingColumn& e) { return e.name == column.name; });
        if (!kept && !column.default_value.empty()) continue;  // the default fills it
        if (!targets.empty()) targets += ", ", sources += ", ";
        targets += quoted(column.name);
        // COALESCE turns old NULLs into the type's zero, as the new table would reject them. With
        // "caption" TEXT kept and "hash" INTEGER new without a default, the SELECT list is
        // COALESCE("caption", ''), 0.
        sources += kept ? "COALESCE(" + quoted(column.name) + ", " + zero_of(column.type) + ")" : zero_of(column.type);
    }
    // SQLite's schema changes are transactional, so a throw at any step below restores the old
    // table.
    Transaction transaction(connection);
    connection.execute(("DROP TABLE IF EXISTS " + quoted(staging)).c_str());
    connection.execute(create_table_sql(table, staging).c_str());
    // The list is empty only when every declared column is new with a default, and INSERT does not
    // accept an empty list.
    if (!targets.empty())
        connection.execute(("INSERT INTO " + quoted(staging) + " (" + targets + ") SELECT " + sources + " FROM " + quoted(table.name)).c_str());
    // The old table must go first to free its name for the rename.
    connection.execute(("DROP TABLE " + quoted(table.name)).c_str());
    connection.execute(("ALTER TABLE " + quoted(staging) + " RENAME TO " + quoted(table.name)).c_str());
    transaction.commit();
}

void synchronise_table(Connection& connection, const Table& table) {
    const std::vector<ExistingColumn> existing = existing_columns(connection, table.name);
    if (existing.empty()) {
        connection.execute(create_table_sql(table, table.name).c_str());
        return;
    }
    // The existing columns must be the declared ones in order; what follows can be added when
    // each has a default. Anything else needs a rebuild.
    bool prefix = existing.size() <= table.columns.size();
    // The size test above keeps table.columns[i] in range, and the loop ends at the first
    // mismatch.
    for (std::size_t i = 0; prefix && i < existing.size(); ++i) prefix = same_column(existing[i], table.columns[i]);
    if (prefix) {
        // SQLite can add a NOT NULL column only with a default, and cannot add a primary key. When
        // nothing is missing the range is empty, all_of is true and the function returns without a
        // change.
        const bool addable = std::all_of(table.columns.begin() + static_cast<std::ptrdiff_t>(existing.size()), table.columns.end(),
                                         [](const Column& c) { return !c.default_value.empty() && !c.primary_key; });
        if (addable) {
            // Each ALTER commits by itself; if a later one fails, the next run finds a longer
            // prefix and continues from there.
            for (std::size_t i = existing.size(); i < table.columns.size(); ++i)
                connection.execute(("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + column_sql(table.columns[i])).c_str());
            return;
        }
    }
    rebuild_table(connection, table, existing);
}

}  // namespace

Connection::Connection(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message and has to be
        // closed; it is null when memory ran out. The text is copied before the close frees it,
        // and the destructor does not run after a throw here.
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(text);
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

// The v2 close waits for statements not yet finalized instead of refusing.
Connection::~Connection() { sqlite3_close_v2(db_); }

// Reports the latest failure on the handle, so call it before any other SQLite call on this
// connection.
void Connection::fail() const { throw DatabaseError(sqlite3_errmsg(db_)); }

void Connection::execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

Statement Connection::prepare(std::string_view sql) { return Statement(*this, sql); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

Statement::Statement(Connection& connection, std::string_view sql) : connection_(&connection) {
    // The length is passed, so sql needs no terminator. On failure SQLite sets the statement to
    // null, leaving nothing to finalize.
    if (sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
        connection.fail();
}

Statement::Statement(Statement&& other) noexcept : connection_(other.connection_), statement_(other.statement_) {
    // Finalizing null does nothing, so only the new owner releases the statement.
    other.statement_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) connection_->fail();
    return *this;
}

// The largest value, 2^64 - 1, is stored as -1, and SQL comparisons and sorting see that signed
// number.
Statement& Statement::bind(int index, std::uint64_t value) { return bind(index, static_cast<std::int64_t>(value)); }

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may end after the call.
    if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        connection_->fail();
    return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
    // A zero-length blob still binds as a blob, not as NULL.
    static const std::uint8_t empty = 0;
    // An empty span may hold a null pointer, which SQLite would bind as NULL and a NOT NULL column
    // would reject.
    const void* data = value.empty() ? &empty : value.data();
    if (sqlite3_bind_blob(statement_, index, data, static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        connection_->fail();
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_->fail();
}

// sqlite3_reset alone keeps the old values. After clearing, every parameter is NULL until bound
// again.
void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::column_text(int column) const {
    // The text is fetched before its size because the fetch may convert the value, which changes
    // the byte count. NULL becomes an empty string.
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

// NULL and a zero-length blob both give an empty span. A reset or the end of the statement also
// invalidates the view.
std::span<const std::uint8_t> Statement::column_blob_view(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::span(data, static_cast<std::size_t>(size)) : std::span<const std::uint8_t>();
}

std::vector<std::uint8_t> Statement::column_blob(int column) const {
    const auto view = column_blob_view(column);
    return {view.begin(), view.end()};
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.execute("BEGIN TRANSACTION"); }

Transaction::~Transaction() {
    // Calls SQLite directly because execute could throw out of the destructor.
    if (open_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    connection_.execute("COMMIT");
    // Cleared only after COMMIT succeeds, so a failed commit is still rolled back.
    open_ = false;
}

// The name is separate from table.name so that a rebuild can create the same columns under the
// staging name.
std::string create_table_sql(const Table& table, std::string_view name) {
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) sql += (i ? ", " : "") + column_sql(table.columns[i]);
    return sql + ")";
}

void synchronise_schema(Connection& connection, const Schema& schema) {
    // Each table is handled on its own, so a failure leaves the tables before it already
    // synchronised.
    for (const Table& table : schema.tables) synchronise_table(connection, table);
    for (const Index& index : schema.indexes) {
        std::string columns;
        for (const std::string& column : index.columns) columns += (columns.empty() ? "" : ", ") + quoted(column);
        // IF NOT EXISTS looks at the name alone: an index already present under that name stays as
        // it is. A unique index over duplicate rows fails and throws.
        connection.execute((std::string(index.unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " + quoted(index.name) +
                            " ON " + quoted(index.table) + " (" + columns + ")")
                               .c_str());
    }
}

}  // namespace korvanta::platform::sqlite
