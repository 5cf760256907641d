/*
 * Reads every row of a book table in the source database, sends each paragraph's text to the model
 * server under a run-specific prompt, and passes the answer to extract_device_labels with the
 * book, chapter and paragraph number. vesk_book handles one named table: it prints each row and
 * keeps the answer as cut from the reply. vesk_remaining_books lists the tables through one
 * connection and reads each book that is_book_vesked rejects through a second, cleaning each
 * answer first. The database and the model name are read from the global settings at call time.
 */
#include "vesking/runs.h"

#include "console/console.h"
#include "console/database.h"
#include "console/settings.h"
#include "extraction/extraction.h"
#include "model/answer.h"
#include "model/exchange.h"
#include "store/store.h"
#include "vesking/prompts.h"

namespace {

// Every column of the book is selected; the name passes through quoted_table_name, so names with
// blanks or backticks, such as o`brien in the end-to-end tests, can be read.
std::string rows_statement(const std::string& table_name) {
  return "SELECT * FROM " + quoted_table_name(table_name) + ";";
}

// Asks the model about one paragraph and returns the answer text as cut from the reply.
std::string ask_model(std::string_view run_prompt, const std::string& paragraph_text) {
  // The prompt text is the run's prompt, the escaped paragraph, then an escaped line break; a
  // model name changed in the menus reaches the next request.
  std::string prompt_text = build_prompt_text(std::string(run_prompt), paragraph_text);
  std::string body = build_generate_request_body(settings.llm_model, std::move(prompt_text));
  return extract_response_text(post_generate_request(std::move(body)));
}

void print_book_row(const std::string& table_name, const SourceRow& row) {
  write_line(table_name);
  write_line("Chapter: " + row.chapter);
  write_line("Page Number: " + row.page_number);
  write_line("Paragraph: " + row.paragraph_number);
  write_line(row.paragraph_text);
}

// Gets its rows through the caller's second connection, because the caller is still fetching the
// table listing on its own connection.
void vesk_rows_of_whole_database_book(MYSQL* rows_connection, const std::string& table_name) {
  MYSQL_RES* rows = query_whole_result(rows_connection, rows_statement(table_name));
  // A failed query skips the book, and the caller goes on to the next table.
  if (rows == nullptr) return;
  unsigned int column_count = mysql_num_fields(rows);
  while (MYSQL_ROW fetched = mysql_fetch_row(rows)) {
    SourceRow row = read_source_row(fetched, mysql_fetch_lengths(rows), column_count);
    // Only this run cleans the answer; the end-to-end expectations show that the cleaning drops
    // backslashes, so an escaped line break is stored as "n".
    std::string answer = clean_answer_text(ask_model(database_run_prompt, row.paragraph_text));
    extract_device_labels(table_name, row.chapter, row.paragraph_number, std::move(answer));
  }
  mysql_free_result(rows);
}

}  // namespace

void vesk_book(std::string table_name) {
  MYSQL* connection = open_mysql_connection_or_report(settings.source_database);
  // A failed connection is reported by the helper, and nothing is printed, not even the title.
  if (connection == nullptr) return;
  write_line("TITLE: " + table_name);
  if (MYSQL_RES* rows = query_whole_result(connection, rows_statement(table_name))) {
    unsigned int column_count = mysql_num_fields(rows);
    while (MYSQL_ROW fetched = mysql_fetch_row(rows)) {
      SourceRow row = read_source_row(fetched, mysql_fetch_lengths(rows), column_count);
      print_book_row(table_name, row);
      // The answer is used uncleaned, so escapes such as \" stay in the stored values.
      std::string answer = ask_model(book_run_prompt, row.paragraph_text);
      extract_device_labels(table_name, row.chapter, row.paragraph_number, std::move(answer));
    }
    mysql_free_result(rows);
  }
  mysql_close(connection);
}

void vesk_remaining_books() {
  MYSQL* catalogue = open_mysql_connection_or_report(settings.source_database);
  if (catalogue == nullptr) return;
  // Opened before any table is listed; if it fails, the listing connection is closed before
  // returning.
  MYSQL* rows_connection = open_mysql_connection_or_report(settings.source_database);
  if (rows_connection == nullptr) {
    mysql_close(catalogue);
    return;
  }
  if (MYSQL_RES* listing = query_whole_result(catalogue, show_tables_query)) {
    unsigned int column_count = mysql_num_fields(listing);
    while (MYSQL_ROW fetched = mysql_fetch_row(listing)) {
      std::string table_name = column_text(fetched, mysql_fetch_lengths(listing), column_count, 0);
      // Books the store reports as vesked are skipped without a title or a request.
      if (is_book_vesked(table_name)) continue;
      write_line("TITLE: " + table_name);
      vesk_rows_of_whole_database_book(rows_connection, table_name);
    }
    mysql_free_result(listing);
  }
  mysql_close(catalogue);
  mysql_close(rows_connection);
}
