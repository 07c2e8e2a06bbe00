#include "app/search.h"

namespace app {

// Placeholder until the search request is written: no page is fetched.
void FetchResults(const std::string&, int, ResultList&) {}

}  // namespace app
