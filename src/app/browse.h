// Result browsing and page opening.
#pragma once
#include <string>

#include "app/search.h"

namespace app {

void BrowseResults(const std::string& query, const ResultList& results);

}  // namespace app
