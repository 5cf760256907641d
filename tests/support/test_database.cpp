#include "test_database.h"

#include "console/settings.h"

#include <gtest/gtest.h>
#include <mysql.h>

namespace {

// An empty name passes nullptr, so no default database is selected. On failure the handle is
// closed and nullptr returned, and every caller returns early on that.
MYSQL* connect_as_root(const std::string& database) {
  MYSQL* connection = mysql_init(nullptr);
  if (mysql_real_connect(connection, "127.0.0.1", "root", "", database.empty() ? nullptr : database.c_str(),
                         3306, nullptr, 0) == nullptr) {
    ADD_FAILURE() << "cannot reach the test database server: " << mysql_error(connection);
    mysql_close(connection);
    return nullptr;
  }
  return connection;
}

}  // namespace

// For example, a`b becomes `a``b`.
std::string quoted_sql_name(const std::string& name) {
  std::string text = "`";
  for (char byte : name) {
    text += byte;
    if (byte == '`') text += '`';
  }
  return text + "`";
}

void run_sql(const std::string& statement, const std::string& database) {
  MYSQL* connection = connect_as_root(database);
  if (connection == nullptr) return;
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) {
    ADD_FAILURE() << "statement failed: " << statement << ": " << mysql_error(connection);
  } else {
    // Drain every result so that multi-result statements leave nothing behind.
    do {
      // mysql_store_result returns null for a statement without a result set. The loop continues
      // while mysql_next_result returns 0, meaning another result follows.
      if (MYSQL_RES* result = mysql_store_result(connection)) mysql_free_result(result);
    } while (mysql_next_result(connection) == 0);
  }
  mysql_close(connection);
}

std::vector<SqlRow> query_rows(const std::string& statement, const std::string& database) {
  std::vector<SqlRow> rows;
  MYSQL* connection = connect_as_root(database);
  if (connection == nullptr) return rows;
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) {
    ADD_FAILURE() << "query failed: " << statement << ": " << mysql_error(connection);
  } else if (MYSQL_RES* result = mysql_store_result(connection)) {
    unsigned int columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      // The lengths let a cell keep embedded zero bytes, which a terminator would cut.
      unsigned long* lengths = mysql_fetch_lengths(result);
      SqlRow cells;
      for (unsigned int i = 0; i < columns; ++i) {
        if (row[i] == nullptr) {
          cells.emplace_back(std::nullopt);
        } else {
          cells.emplace_back(std::string(row[i], lengths[i]));
        }
      }
      rows.push_back(std::move(cells));
    }
    mysql_free_result(result);
  }
  mysql_close(connection);
  return rows;
}

// Dropping first means a database left over from an earlier run starts empty again.
void recreate_database(const std::string& name) {
  drop_database(name);
  run_sql("CREATE DATABASE `" + name + "`");
}

void drop_database(const std::string& name) {
  run_sql("DROP DATABASE IF EXISTS `" + name + "`");
}

std::vector<std::string> table_names(const std::string& database) {
  std::vector<std::string> names;
  // A NULL name would become an empty string.
  for (const SqlRow& row : query_rows("SHOW TABLES", database)) names.push_back(row.at(0).value_or(""));
  return names;
}

void reset_settings() {
  settings = Settings{};
}
