/*
 * Checks the MySQL connection helpers against a live server. Each test recreates a scratch
 * database and resets the global settings, then drops the database and resets again. The tests
 * cover the default root login and a table listing, three kinds of refused connection with the
 * reason returned through the out parameter, and the message written by
 * open_mysql_connection_or_report.
 */
#include "console/console.h"
#include "console/database.h"
#include "console/settings.h"
#include "console_capture.h"
#include "test_database.h"

#include <gtest/gtest.h>

namespace {

class DatabaseHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    recreate_database("vesk_test_console_db");
  }
  void TearDown() override {
    drop_database("vesk_test_console_db");
    reset_settings();
  }
};

TEST_F(DatabaseHelperTest, DefaultsConnectAsRootAndListTables) {
  // A name with a capital and a blank comes back through show_tables_query and column_text exactly
  // as created.
  run_sql("CREATE TABLE `Book One` (a TEXT)", "vesk_test_console_db");
  MYSQL* connection = open_mysql_connection("vesk_test_console_db");
  ASSERT_NE(connection, nullptr);
  ASSERT_EQ(mysql_query(connection, show_tables_query), 0);
  MYSQL_RES* result = mysql_store_result(connection);
  ASSERT_NE(result, nullptr);
  MYSQL_ROW row = mysql_fetch_row(result);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(column_text(row, mysql_fetch_lengths(result), mysql_num_fields(result), 0), "Book One");
  mysql_free_result(result);
  mysql_close(connection);
}

TEST_F(DatabaseHelperTest, FailuresGiveNoConnectionAndTheServerReason) {
  struct Case {
    const char* what;
    const char* host;
    const char* user;
    const char* password;
    const char* database;
    const char* reason_part;
  };
  // One case each for a wrong password, a host with no server and an unknown database; the reason
  // must contain the server's wording.
  const Case cases[] = {
      {"wrong password", "127.0.0.1", "vesk_reader", "wrong", "vesk_test_console_db", "Access denied"},
      {"unreachable host", "127.0.0.2", "root", "", "vesk_test_console_db", "Can't connect"},
      {"missing database", "127.0.0.1", "root", "", "vesk_test_console_no_such_db", "Unknown database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.mysql_hostname = c.host;
    settings.mysql_username = c.user;
    settings.mysql_password = c.password;
    std::string reason;
    EXPECT_EQ(open_mysql_connection(c.database, &reason), nullptr);
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    // The form without a reason pointer also returns nullptr and does not crash.
    EXPECT_EQ(open_mysql_connection(c.database), nullptr);
  }
}

TEST_F(DatabaseHelperTest, TheRightPasswordLogsIn) {
  // The vesk_reader account with this password must already exist on the test server.
  settings.mysql_username = "vesk_reader";
  settings.mysql_password = "reader-password";
  MYSQL* connection = open_mysql_connection("vesk_test_console_db");
  ASSERT_NE(connection, nullptr);
  mysql_close(connection);
}

TEST_F(DatabaseHelperTest, AReportedFailureNamesDatabaseHostAndReason) {
  settings.mysql_hostname = "127.0.0.2";
  ConsoleCapture capture;
  EXPECT_EQ(open_mysql_connection_or_report("literature"), nullptr);
  const std::string line = capture.err.str();
  // rfind with position 0 tests for a prefix: database name, host, then the server's reason, all
  // on one line of standard error.
  EXPECT_EQ(line.rfind("Cannot connect to database \"literature\" on 127.0.0.2: ", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_TRUE(capture.out.str().empty());
}

}  // namespace
