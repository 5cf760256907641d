/*
 * Holds the one Settings object and sets the companion database name from the source.
 */
#include "console/settings.h"

Settings settings;

void select_source_database(const std::string& source_database) {
  settings.source_database = source_database;
  settings.vesked_database = vesked_database_prefix + source_database;
}
