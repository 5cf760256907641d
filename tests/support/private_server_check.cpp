// Linked into every test binary that uses the database server. Those tests create and
// drop databases with the library's own names ("literature", "vesked_literature", ...),
// so they must never run against a server that holds somebody's books: they run only when
// the server on 127.0.0.1:3306 keeps its data in the folder that VESK_TEST_DATADIR names,
// which scripts/test sets for the private server it starts.
#include "test_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// What keeps the tests from this server, or nothing when it is the private test server.
std::string why_the_server_is_not_private() {
  const char* expected = std::getenv("VESK_TEST_DATADIR");
  if (expected == nullptr || *expected == '\0') {
    return "VESK_TEST_DATADIR is not set: the database tests run only through scripts/test, against the "
           "private server it starts";
  }
  std::vector<SqlRow> rows = query_rows("SELECT @@datadir");
  if (rows.size() != 1) return "cannot ask the server on 127.0.0.1:3306 for its data folder";
  std::string datadir = rows[0].at(0).value_or("");
  if (without_trailing_slashes(datadir) != without_trailing_slashes(expected)) {
    return "the server on 127.0.0.1:3306 keeps its data in " + datadir + ", not in " + expected +
           ": it is not the private test server, and no database test runs against it";
  }
  return "";
}

class PrivateServerCheck : public testing::Environment {
 public:
  void SetUp() override {
    std::string problem = why_the_server_is_not_private();
    if (problem.empty()) return;
    std::fprintf(stderr, "%s\n", problem.c_str());
    // A failure here would only mark the tests skipped, which CTest counts as passed.
    std::exit(1);
  }
};

testing::Environment* const private_server_check = testing::AddGlobalTestEnvironment(new PrivateServerCheck);

}  // namespace
