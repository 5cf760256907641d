// The two vesking runs: one picked book, and every book of the current source
// database that the result store does not report as vesked.
#pragma once

#include <string>

// Sends every row of `table_name` to the model server, printing each row, and stores the answers.
void vesk_book(std::string table_name);

// Vesks every book of the current source database that is not yet vesked.
void vesk_remaining_books();
