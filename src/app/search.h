// The search request and the result list.
#pragma once
#include <string>
#include <vector>

namespace app {

// Three strings per result: title, content, url.
using ResultList = std::vector<std::string>;

// Fetches `level` pages of results for query into results.
void FetchResults(const std::string& query, int level, ResultList& results);

}  // namespace app
