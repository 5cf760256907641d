// Cutting an answer into the 51 device values, printing the found ones and
// handing the row to the result store.
#pragma once

#include "extraction/devices.h"

#include <string>

// The 51 values that the header passes find in `answer_text`; unfound ones stay empty.
DeviceValues find_device_values(const std::string& answer_text);

// Writes the empty line and one line per found value, and puts missing_value_text in every empty value.
void print_found_values(DeviceValues& values);

// Finds, prints and stores the values of one paragraph's answer.
void extract_device_labels(std::string table_name, std::string chapter, std::string paragraph_number,
                           std::string answer_text);
