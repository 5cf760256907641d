// Talking to the private test server as root, for fixtures that create, fill,
// read and drop their own databases.
#pragma once

#include <optional>
#include <string>
#include <vector>

using SqlCell = std::optional<std::string>;
using SqlRow = std::vector<SqlCell>;

// `name` between backticks, each backtick in it doubled: the test's own quoting of a table name.
std::string quoted_sql_name(const std::string& name);

// Runs one statement as root on the test server (in `database` when not empty); fails the test on error.
void run_sql(const std::string& statement, const std::string& database = "");

// Runs one query as root and returns all its rows, NULL cells as nullopt.
std::vector<SqlRow> query_rows(const std::string& statement, const std::string& database = "");

// Drops `name` if it exists and creates it empty.
void recreate_database(const std::string& name);

// Drops `name` if it exists.
void drop_database(const std::string& name);

// The table names of `database`, as SHOW TABLES lists them.
std::vector<std::string> table_names(const std::string& database);

// Puts the settings back to their defaults, which reach the test server as root.
void reset_settings();
