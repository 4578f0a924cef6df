// The page's compare view, for compare.js: the addresses of its screens' pages.
#include <emscripten.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/core/dump_json.h"
#include "host/web/compare_screens.h"
#include "host/web/page_settings.h"

extern "C" {

// The comparison an address asks for, as JSON: "compare", its compare= value in lower case, and
// "screens", the queries of its screens' pages, left to right; no screens when the address asks
// for no comparison or refuses a setting.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_compare(const char* query) {
  static std::string json;
  const std::vector<std::string> screens = CompareScreenQueries(query);
  const PageSettingsOutcome read = ReadPageQuery(query);
  const PageCompare compare = read.own ? read.own->compare : PageCompare::kNone;
  json = "{\"compare\":";
  json += compare == PageCompare::kPhases   ? "\"phases\""
          : compare == PageCompare::kModels ? "\"models\""
                                            : "\"\"";
  json += ",\"screens\":[";
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (i) json += ',';
    json += JsonString(screens[i]);
  }
  json += "]}";
  return json.c_str();
}

}  // extern "C"
