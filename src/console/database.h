// Database helpers shared by the console, the runs and the result store.
#pragma once

#include <mysql.h>

#include <string>
#include <string_view>

// Statement that lists the tables of the connection's database.
inline constexpr const char* show_tables_query = "SHOW TABLES;";

// Opens a new connection to `database_name` with the current host, user and
// password on mysql_port; nullptr when that fails, with the server's reason in
// `failure_reason` when it is given. Nothing is left allocated on failure.
MYSQL* open_mysql_connection(const std::string& database_name, std::string* failure_reason = nullptr);

// Writes one error line saying that `database_name` on the current host could not be reached, and why.
void report_connection_failure(const std::string& database_name, const std::string& reason);

// Opens a connection like open_mysql_connection and reports a failure with report_connection_failure.
MYSQL* open_mysql_connection_or_report(const std::string& database_name);

// Runs `statement` and fetches its whole result; nullptr when the statement fails or yields none.
MYSQL_RES* query_whole_result(MYSQL* connection, std::string_view statement);

// Column `index` of a fetched row, up to its first zero byte; empty when absent or NULL.
std::string column_text(MYSQL_ROW row, const unsigned long* lengths, unsigned int column_count, unsigned int index);

// `table_name` between backticks, each backtick in it doubled.
std::string quoted_table_name(std::string_view table_name);
