#include "app/browse.h"

namespace app {

// Placeholder until result browsing is written.
void BrowseResults(const std::string&, const ResultList&) {}

}  // namespace app
