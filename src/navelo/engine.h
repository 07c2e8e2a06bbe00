// Pages drawn by their scripts, read through a real browser engine: Debian's headless
// Chromium, started once when the first page needs it and kept for the session, driven by the
// DevTools protocol over a pipe. The engine's DOM, once its scripts have run, is read as any
// page is (walk, article, forms, layout).
#pragma once
#include <string>

#include "navelo/fetch.h"
#include "net/http.h"

namespace navelo {

// F9's "Páginas com JavaScript": read through the engine when a page is judged drawn by
// scripts, every web page, or never. Kept as [NAVELO] JAVASCRIPT = AUTOMATICO, SEMPRE, NUNCA.
enum class EngineUse { kAutomatic, kAlways, kNever };
EngineUse EngineSetting();

// The engine's binary: [NAVELO] MOTOR when set, else Debian's. The binary itself, not the
// /usr/bin wrapper, which does not exec and would leave the browser behind when ended.
std::string EngineProgram();
bool EngineInstalled();

// Said after "this page needs JavaScript" when the engine is not installed.
extern const char kEngineMissing[];

// The page at a web address read through the engine: navigation, its load, late scripts run
// within a budget of virtual time, then the DOM. The wait is heard and Esc gives it up; a
// wall-clock limit of our own ends a wait for a server that never answers.
PageResult FetchThroughEngine(const std::string& address, const net::HttpWait& wait);
// Clicks the n-th button that only runs a script (0-based, in the order of the page) on the
// page the engine read last, and reads that page again.
PageResult ClickInEngine(int button, const net::HttpWait& wait);
// True while the engine's page is the one at address (a click there means something).
bool EngineShows(const std::string& address);

// The wall-clock limit of one page in the engine (the tests shorten it).
void SetEngineLimit(int milliseconds);
// Ends the engine, if it runs: Browser.close, then its whole process group.
void EndEngine();

}  // namespace navelo
