#include "console/database.h"

#include "console/console.h"
#include "console/settings.h"

#include <cstring>

MYSQL* open_mysql_connection(const std::string& database_name, std::string* failure_reason) {
  MYSQL* connection = mysql_init(nullptr);
  if (connection == nullptr) {
    if (failure_reason) *failure_reason = "out of memory for a client handle";
    return nullptr;
  }
  if (mysql_real_connect(connection, settings.mysql_hostname.c_str(), settings.mysql_username.c_str(),
                         settings.mysql_password.c_str(), database_name.c_str(), vesk::mysql_port, nullptr,
                         0) == nullptr) {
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
  if (connection == nullptr) report_connection_failure(database_name, reason);
  return connection;
}

std::string first_column_text(MYSQL_ROW row, const unsigned long* lengths, unsigned int column_count) {
  if (column_count == 0 || row[0] == nullptr) return {};
  const char* text = row[0];
  return std::string(text, strnlen(text, lengths[0]));
}
