// The result store: the companion tables that hold the vesked books, one row per
// annotated paragraph, in the current companion database.
#pragma once

#include "extraction/devices.h"

#include <string>
#include <string_view>

// `table_name` with white space turned into "_" and A to Z lower-cased, byte for byte.
std::string normalise_table_name(std::string table_name);

// Whether the companion database lists the book's normalised table name.
bool is_book_vesked(std::string table_name);

// The CREATE TABLE statement of a companion table named `table_name`, its backticks doubled.
std::string create_vesked_table_statement(std::string_view table_name);

// The prepared INSERT of one row into `table_name`, with one "?" for each of the 53 columns.
std::string insert_vesked_row_statement(std::string_view table_name);

// Creates the book's companion table with its 53 text columns unless it exists.
void create_vesked_table(std::string table_name);

// Writes one error line saying that a row of `table_name` in the companion database was not stored, and why.
void report_row_not_stored(const std::string& table_name, const std::string& reason);

// Appends one row: chapter, paragraph number and the 51 device values.
void insert_vesked_row(std::string table_name, std::string chapter, std::string paragraph_number,
                       DeviceValues device_values);
