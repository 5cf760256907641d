// Points the console at string streams for the life of one test.
#pragma once

#include "console/console.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

// A stream buffer that keeps the first `capacity` bytes written to it and drops the rest.
struct CappedTextBuffer : std::streambuf {
  explicit CappedTextBuffer(std::size_t kept_bytes) : capacity(kept_bytes) {}
  std::string text;
  std::size_t capacity;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()) && text.size() < capacity) {
      text.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, std::min(capacity - text.size(), static_cast<std::size_t>(n)));
    return n;
  }
};

struct ConsoleCapture {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  CappedTextBuffer capped_out_text{0};
  std::ostream capped_out{&capped_out_text};
  ConsoleStreams saved = console;

  explicit ConsoleCapture(const std::string& typed = "") : in(typed) {
    console = ConsoleStreams{&in, &out, &err};
  }
  // Standard output goes to capped_out instead of out and keeps at most `kept_out_bytes` bytes,
  // so that code which loops writing ends by the test's time limit instead of using up memory.
  ConsoleCapture(const std::string& typed, std::size_t kept_out_bytes)
      : in(typed), capped_out_text(kept_out_bytes) {
    console = ConsoleStreams{&in, &capped_out, &err};
  }
  ~ConsoleCapture() { console = saved; }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
};
