// The results as the three strings of each that a user meets: title and summary in the
// Windows-1252 of the console, the address as it came.
#pragma once
#include <string>
#include <vector>

#include "app/search.h"
#include "platform/spoken_text.h"

inline std::vector<std::string> ResultStrings(const app::ResultList& results) {
  std::vector<std::string> strings;
  for (const app::SearchResult& result : results) {
    strings.push_back(platform::Utf8ToSpokenCp1252(result.title));
    strings.push_back(platform::Utf8ToSpokenCp1252(result.summary));
    strings.push_back(result.url);
  }
  return strings;
}
