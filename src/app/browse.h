// Result browsing and page opening.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/search.h"

namespace app {

// The browser program when NAVEGADOR (section TAVIREL) is empty: navelo, found on PATH.
constexpr std::string_view kDefaultNavelo = "navelo";

// The browsing dialogue over the results of one search: the titles as a spoken menu, the
// chosen result's opening text written and spoken, and Enter (the system browser), Ctrl+Enter
// (the default browser) or another key; ends on Esc in the menu or after a result.
void BrowseResults(const std::string& query, const ResultList& results);

// Opens the url in the browser of NAVEGADOR and waits until the user is back; says "Erro ao
// chamar o navegador." when it cannot be started.
void OpenInNavelo(const std::string& url);
// Opens the url in the desktop's default browser and waits until the console is in front.
void OpenInDefaultBrowser(const std::string& url);
// The program the desktop opens .htm files with (asked with a temporary htmpl.htm in the
// user's temporary directory, removed again); empty when there is none.
std::string FindDefaultBrowser();

// The rows an opening text is written in: at most 80 characters each, cut after the last blank
// within the first 80 (a word longer than 80 characters is cut at 80), what is left trimmed.
std::vector<std::string> ContentRows(std::string_view content);

}  // namespace app
