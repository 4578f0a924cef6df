// The page's compare view, for compare.js: the addresses of its screens' pages.
#include <emscripten.h>

#include <string>
#include <vector>

#include "host/core/dump_json.h"
#include "host/web/compare_screens.h"

extern "C" {

// The queries of the compared screens' pages as a JSON list, left to right; an empty list when
// the address asks for no comparison or refuses a setting.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_compare(const char* query) {
  static std::string json;
  json = "[";
  for (const std::string& screen : CompareScreenQueries(query)) {
    json += (json.size() > 1 ? "," : "") + JsonString(screen);
  }
  json += "]";
  return json.c_str();
}

}  // extern "C"
