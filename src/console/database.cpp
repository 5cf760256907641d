/*
 * Opens MySQL connections with the host, user and password from the shared settings on
 * vesk::mysql_port. It can report a failed open as one error line. It runs a statement and fetches
 * its whole result, and reads a column of a fetched row as a string. It also quotes table names
 * for use in SQL text.
 */
#include "console/database.h"

#include "console/console.h"
#include "console/settings.h"

#include <cstring>

MYSQL* open_mysql_connection(const std::string& database_name, std::string* failure_reason) {
  // A null argument makes the client library allocate a new handle, which this function owns until
  // it returns it.
  MYSQL* connection = mysql_init(nullptr);
  if (connection == nullptr) {
    if (failure_reason) *failure_reason = "out of memory for a client handle";
    return nullptr;
  }
  // No socket path and no client flags; the host string decides how the library connects.
  if (mysql_real_connect(connection, settings.mysql_hostname.c_str(), settings.mysql_username.c_str(),
                         settings.mysql_password.c_str(), database_name.c_str(), vesk::mysql_port, nullptr,
                         0) == nullptr) {
    // The message is copied before mysql_close, since it lives in the handle that is about to be
    // freed.
    if (failure_reason) *failure_reason = mysql_error(connection);
    mysql_close(connection);
    return nullptr;
  }
  return connection;
}

void report_connection_failure(const std::string& database_name, const std::string& reason) {
  report_error("Cannot connect to database \"" + database_name + "\" on " + settings.mysql_hostname + ": " +
               reason);
}

MYSQL* open_mysql_connection_or_report(const std::string& database_name) {
  std::string reason;
  MYSQL* connection = open_mysql_connection(database_name, &reason);
  // Callers only check for nullptr; the report has already been written.
  if (connection == nullptr) report_connection_failure(database_name, reason);
  return connection;
}

MYSQL_RES* query_whole_result(MYSQL* connection, std::string_view statement) {
  // Passing the length lets statements contain zero bytes and need no terminator.
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) return nullptr;
  // Statements that produce no result set also give nullptr here, the same as a failed statement.
  return mysql_store_result(connection);
}

// Uses the fetched lengths when given, otherwise strlen. The value is then cut at its first zero
// byte, so "ab\0c" of length 4 gives "ab". A null row, an index past the column count or an SQL
// NULL all give an empty string.
std::string column_text(MYSQL_ROW row, const unsigned long* lengths, unsigned int column_count, unsigned int index) {
  if (row == nullptr || index >= column_count || row[index] == nullptr) return {};
  std::string_view value = lengths != nullptr ? std::string_view(row[index], lengths[index])
                                              : std::string_view(row[index], std::strlen(row[index]));
  return std::string(value.substr(0, value.find('\0')));
}

// Doubling each backtick keeps it inside the quotes, so "a`b" becomes "`a``b`".
std::string quoted_table_name(std::string_view table_name) {
  std::string quoted = "`";
  for (char byte : table_name) {
    quoted += byte;
    if (byte == '`') quoted += '`';
  }
  quoted += '`';
  return quoted;
}
