#include "model/exchange.h"

#include "console/console.h"
#include "console/settings.h"

#include <curl/curl.h>

#include <string>

std::size_t append_reply_chunk(char* data, std::size_t size, std::size_t count, void* reply) {
  std::size_t byte_count = size * count;
  // No exception may cross the transport's C code; taking 0 bytes ends the transfer with a
  // write error instead, and a failed append leaves the reply as it was.
  try {
    static_cast<std::string*>(reply)->append(data, byte_count);
  } catch (...) {
    return 0;
  }
  return byte_count;
}

std::string post_generate_request(std::string generate_request_body) {
  std::string reply;
  curl_slist* header_list = curl_slist_append(nullptr, "Content-Type: application/json");
  CURL* handle = curl_easy_init();
  if (handle == nullptr) {
    curl_slist_free_all(header_list);
    return reply;
  }
  // The URL is read now so that a change in the settings menu counts from the next request.
  std::string url = settings.llm_server_url;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, generate_request_body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(generate_request_body.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_reply_chunk);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list);
  // A typed URL such as file:///... must not make the tool read local files into a stored row.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    report_error(std::string("curl_easy_perform() failed: ") + curl_easy_strerror(code));
  }
  curl_easy_cleanup(handle);
  curl_slist_free_all(header_list);
  return reply;
}
