/*
 * Builds and runs the SQL for companion tables: one per book, with the 53 TEXT columns of
 * vesked_table_columns in order. create_vesked_table issues CREATE TABLE IF NOT EXISTS, then
 * insert_vesked_row binds chapter, paragraph number and the 51 device values to a prepared INSERT.
 * is_book_vesked lists the database's tables and compares each name with the normalised book name.
 * Each function that reaches the server opens and closes its own connection to
 * settings.vesked_database.
 */
#include "store/store.h"

#include "console/console.h"
#include "console/database.h"
#include "console/settings.h"

#include <mysql.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

// 53 columns, the size of the value, bind and length arrays below.
constexpr std::size_t column_count = vesked_table_columns.size();

// A value is stored up to its first zero byte.
std::string cut_at_zero_byte(std::string value) {
  // For "ab\0cd" the value stored is "ab"; a value with no zero byte is kept whole.
  std::size_t zero = value.find('\0');
  if (zero != std::string::npos) value.resize(zero);
  return value;
}

// Runs the prepared insert; the server's reason when it fails, empty when the row is stored.
std::string execute_insert(MYSQL* connection, const std::string& statement,
                           std::array<std::string, column_count>& values) {
  // Once a handle exists, every path below closes it before returning.
  MYSQL_STMT* prepared = mysql_stmt_init(connection);
  if (prepared == nullptr) return mysql_error(connection);
  std::string reason;
  std::array<MYSQL_BIND, column_count> binds;
  std::array<unsigned long, column_count> lengths;
  // Zeroing clears each bind field not set below, such as the NULL indicator.
  std::memset(binds.data(), 0, sizeof(MYSQL_BIND) * binds.size());
  for (std::size_t column = 0; column < column_count; ++column) {
    lengths[column] = static_cast<unsigned long>(values[column].size());
    binds[column].buffer_type = MYSQL_TYPE_STRING;
    // The binds point into `values` and `lengths`, so neither may change before the statement
    // runs.
    binds[column].buffer = values[column].data();
    binds[column].buffer_length = lengths[column];
    binds[column].length = &lengths[column];
  }
  if (mysql_stmt_prepare(prepared, statement.data(), statement.size()) != 0 ||
      mysql_stmt_bind_param(prepared, binds.data()) || mysql_stmt_execute(prepared) != 0) {
    reason = mysql_stmt_error(prepared);
    // An empty reason means success to the caller, so a failure without text still gets one.
    if (reason.empty()) reason = "the statement failed";
  }
  mysql_stmt_close(prepared);
  return reason;
}

}  // namespace

std::string create_vesked_table_statement(std::string_view table_name) {
  std::string statement = "CREATE TABLE IF NOT EXISTS " + quoted_table_name(table_name) + "(";
  for (std::size_t column = 0; column < column_count; ++column) {
    if (column > 0) statement += ", ";
    statement += '`';
    statement += vesked_table_columns[column];
    statement += "` TEXT";
  }
  statement += ");";
  return statement;
}

// The values travel as parameters, so no quoting or SQL mode of the server can let a
// value's text run as SQL.
std::string insert_vesked_row_statement(std::string_view table_name) {
  std::string statement = "INSERT INTO " + quoted_table_name(table_name) + "(";
  for (std::size_t column = 0; column < column_count; ++column) {
    if (column > 0) statement += ", ";
    statement += '`';
    statement += vesked_table_columns[column];
    statement += '`';
  }
  statement += ") VALUES(";
  // The first mark has no comma, giving "?, ?, ..., ?" with 53 marks in the column order that
  // insert_vesked_row fills.
  for (std::size_t column = 0; column < column_count; ++column) statement += column > 0 ? ", ?" : "?";
  statement += ");";
  return statement;
}

void report_row_not_stored(const std::string& table_name, const std::string& reason) {
  report_error("Row not stored in table \"" + table_name + "\" of database \"" + settings.vesked_database +
               "\" on " + settings.mysql_hostname + ": " + reason);
}

std::string normalise_table_name(std::string table_name) {
  for (char& byte : table_name) {
    const unsigned char value = static_cast<unsigned char>(byte);
    // '\t' to '\r' spans tab, line feed, vertical tab, form feed and carriage return. "Big Book\n"
    // becomes "big_book_"; bytes from 0x80 are kept.
    if (value == ' ' || (value >= '\t' && value <= '\r')) {
      byte = '_';
    } else if (value >= 'A' && value <= 'Z') {
      byte = static_cast<char>(value + ('a' - 'A'));
    }
  }
  return table_name;
}

bool is_book_vesked(std::string table_name) {
  const std::string normalised = normalise_table_name(std::move(table_name));
  std::string reason;
  MYSQL* connection = open_mysql_connection(settings.vesked_database, &reason);
  // A failed connection is reported and answers false, like a book with no table.
  if (connection == nullptr) {
    report_connection_failure(settings.vesked_database, reason);
    return false;
  }
  MYSQL_RES* listing = query_whole_result(connection, show_tables_query);
  if (listing == nullptr) {
    report_error("Cannot list the tables of database \"" + settings.vesked_database + "\" on " +
                 settings.mysql_hostname + ": " + mysql_error(connection));
    mysql_close(connection);
    return false;
  }
  bool found = false;
  const unsigned int fields = mysql_num_fields(listing);
  while (MYSQL_ROW row = mysql_fetch_row(listing)) {
    const unsigned long* lengths = mysql_fetch_lengths(listing);
    // Rows with no column or a NULL name are skipped; lengths are compared, so the whole name must
    // match byte for byte.
    if (fields == 0 || row[0] == nullptr) continue;
    if (lengths[0] == normalised.size() && std::memcmp(row[0], normalised.data(), normalised.size()) == 0) {
      found = true;
      break;
    }
  }
  mysql_free_result(listing);
  mysql_close(connection);
  return found;
}

void create_vesked_table(std::string table_name) {
  MYSQL* connection = open_mysql_connection(settings.vesked_database);
  // Returns at once on a failed connection; the insert that follows opens its own connection and
  // reports a failure.
  if (connection == nullptr) return;
  const std::string statement = create_vesked_table_statement(table_name);
  // A failure shows in the insert that always follows, which reports it.
  mysql_real_query(connection, statement.data(), statement.size());
  mysql_close(connection);
}

void insert_vesked_row(std::string table_name, std::string chapter, std::string paragraph_number,
                       DeviceValues device_values) {
  std::string reason;
  MYSQL* connection = open_mysql_connection(settings.vesked_database, &reason);
  if (connection == nullptr) {
    report_row_not_stored(table_name, reason);
    return;
  }
  // Slots 0 and 1 hold chapter and paragraph number, and slot device + 2 holds each device value,
  // the order of the INSERT's column list.
  std::array<std::string, column_count> values;
  values[0] = cut_at_zero_byte(std::move(chapter));
  values[1] = cut_at_zero_byte(std::move(paragraph_number));
  for (int device = 0; device < device_count; ++device) {
    values[device + 2] = cut_at_zero_byte(std::move(device_values[device]));
  }
  reason = execute_insert(connection, insert_vesked_row_statement(table_name), values);
  if (!reason.empty()) report_row_not_stored(table_name, reason);
  mysql_close(connection);
}
