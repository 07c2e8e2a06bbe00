// Result browsing and page opening.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/search.h"

namespace app {

// The browser program when NAVEGADOR (section TAVIREL) is empty: navelo beside tavirel's own
// executable (build tree and installed tree alike), otherwise navelo found on PATH.
constexpr std::string_view kDefaultNavelo = "navelo";
std::string DefaultNaveloProgram();
// The directory searched for navelo first; empty (the start) means tavirel's own. For tests.
void SetNaveloDirectory(std::string_view dir);

// The browsing dialogue over the results of one search: the titles as a spoken menu, the
// chosen result's opening text written and spoken, and Enter (the system browser), Ctrl+Enter
// (the default browser) or another key; ends on Esc in the menu or after a result.
void BrowseResults(const std::string& query, const ResultList& results);

// Opens the url in the browser of NAVEGADOR and waits until the user is back; says "Erro ao
// chamar o navegador." when it cannot be started.
void OpenInNavelo(const std::string& url);
// Says "Abrindo navegador..." and opens the url in the desktop's default browser, waiting until
// the console is in front (launcher::OpenInDefaultBrowser). Without a browser for web pages,
// or when it fails to open, says which at once and returns.
void OpenInDefaultBrowser(const std::string& url);

// The rows an opening text is written in: at most 80 characters each. A text that fits on a row
// stays whole; a longer one is cut after the last blank that lets the row hold at most 80 (a
// word longer than 80 characters is cut at 80), what is left trimmed.
std::vector<std::string> ContentRows(std::string_view content);

}  // namespace app
