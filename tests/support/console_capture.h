// Points the console at string streams for the life of one test.
#pragma once

#include "console/console.h"

#include <sstream>
#include <string>

struct ConsoleCapture {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  ConsoleStreams saved = console;

  explicit ConsoleCapture(const std::string& typed = "") : in(typed) {
    console = ConsoleStreams{&in, &out, &err};
  }
  ~ConsoleCapture() { console = saved; }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
};
