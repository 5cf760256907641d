#include "store/store.h"
// Placeholder until the store lands.
std::string normalise_table_name(std::string table_name) { return table_name; }
bool is_book_vesked(std::string) { return false; }
void create_vesked_table(std::string) {}
void insert_vesked_row(std::string, std::string, std::string, DeviceValues) {}
