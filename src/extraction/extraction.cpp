#include "extraction/extraction.h"
// Placeholder until the extraction lands.
DeviceValues find_device_values(const std::string&) { return {}; }
void print_found_values(DeviceValues&) {}
void extract_device_labels(std::string, std::string, std::string, std::string) {}
