// The process-wide settings: where the two servers are, how to log in, which
// source and companion databases are current, and which model to ask for.
// They start from the defaults below and live in memory only.
#pragma once

#include <string>

struct Settings {
  std::string mysql_hostname = "127.0.0.1";  // TCP on mysql_port; "localhost" would mean a socket
  std::string mysql_username = "root";
  std::string mysql_password;                // empty until typed in the settings menu
  std::string source_database = "literature";
  std::string vesked_database = "vesked_literature";  // always vesked_database_prefix + source_database
  std::string llm_server_url = "http://127.0.0.1:11436/api/generate";  // used whole as the request URL
  std::string llm_server_username = "Corvan";  // shown and changed only; no request carries it
  std::string llm_server_password;             // shown masked; no request carries it
  std::string llm_model = "llama3.3:latest";
};

// The one Settings of the process.
extern Settings settings;

// Prefix that turns a source database name into its companion database name.
inline constexpr const char* vesked_database_prefix = "vesked_";

// TCP port of every database connection. In a namespace of its own because the
// MySQL client library already declares a global of that name.
namespace vesk {
inline constexpr unsigned int mysql_port = 3306;
}

// Sets source_database and, with it, vesked_database.
void select_source_database(const std::string& source_database);
