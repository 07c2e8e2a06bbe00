// The DevTools protocol over a pipe: each message one JSON object ended by a NUL byte, our
// commands on the engine's descriptor 3, its replies and events on descriptor 4.
#include "navelo/engine.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "navelo/decode.h"
#include "platform/log.h"
#include "platform/piped_process.h"
#include "platform/process.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "ui/messages.h"

namespace navelo {

const char kEngineMissing[] =
    "Para ler p\xe1ginas assim, instale o motor de navegador: sudo apt install chromium-headless-shell";

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kDebianEngine = "/usr/lib/chromium/chromium-headless-shell";
// Late scripts (a fetch() after the load, a timer) run within this much virtual time.
constexpr int kScriptBudgetMs = 1000;
// How long the engine has to answer its first message after its start.
constexpr int kStartLimitMs = 10000;
// Where the engine's profiles are made: the user's runtime directory, "navelo/engine-<pid>-...".
constexpr const char* kProfileArea = "navelo";
constexpr const char* kProfilePrefix = "engine-";
// Browser.close is given this long before the process group is killed.
constexpr int kCloseGraceMs = 500;

struct EngineState {
  platform::PipedProcess process;
  std::string incoming;     // bytes read but not yet a whole message
  int nextId = 1;
  std::string profile;      // a profile directory of this session's own, removed at the end
  std::string targetId;     // the page the engine reads
  std::string sessionId;
  std::string shownAddress;  // the address whose DOM was read last
  int limitMs = 20000;
  bool exitHandlerSet = false;
};
EngineState Engine;

enum class Outcome { kOk, kTimeout, kCancelled, kEnded };

struct Waiter {
  const net::HttpWait& wait;
  Clock::time_point deadline;
  Clock::time_point nextSound;
  Outcome failure = Outcome::kOk;
};

Waiter MakeWaiter(const net::HttpWait& wait, int limitMs) {
  const Clock::time_point now = Clock::now();
  return Waiter{wait, now + std::chrono::milliseconds(limitMs), now + std::chrono::milliseconds(net::kFirstWaitingSoundMs)};
}

// The next whole message from the engine; nullopt when the wait ended without one (waiter.failure says why).
std::optional<json> NextMessage(Waiter& waiter) {
  for (;;) {
    const size_t end = Engine.incoming.find('\0');
    if (end != std::string::npos) {
      json message = json::parse(Engine.incoming.begin(), Engine.incoming.begin() + static_cast<std::ptrdiff_t>(end),
                                 nullptr, false);
      Engine.incoming.erase(0, end + 1);
      if (!message.is_discarded() && message.is_object()) return message;
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (now >= waiter.deadline) {
      waiter.failure = Outcome::kTimeout;
      return std::nullopt;
    }
    if (waiter.wait.cancelled && waiter.wait.cancelled()) {
      waiter.failure = Outcome::kCancelled;
      return std::nullopt;
    }
    if (waiter.wait.waitingSound && now >= waiter.nextSound) {
      waiter.wait.waitingSound();
      waiter.nextSound = now + std::chrono::milliseconds(net::kWaitingSoundEveryMs);
    }
    if (platform::ReadFromChild(Engine.process, Engine.incoming, 50) < 0) {
      waiter.failure = Outcome::kEnded;
      return std::nullopt;
    }
  }
}

int Send(const std::string& method, json params, bool inPage) {
  const int id = Engine.nextId++;
  json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (inPage) message["sessionId"] = Engine.sessionId;
  if (!platform::WriteToChild(Engine.process, message.dump() + std::string(1, '\0'), 2000)) return -1;
  return id;
}

// A command and its reply's result; events that come meanwhile are passed to onEvent.
template <typename OnEvent>
std::optional<json> Command(Waiter& waiter, const std::string& method, json params, bool inPage, OnEvent onEvent) {
  const int id = Send(method, std::move(params), inPage);
  if (id < 0) {
    waiter.failure = Outcome::kEnded;
    return std::nullopt;
  }
  while (std::optional<json> message = NextMessage(waiter)) {
    if (message->contains("id")) {
      if ((*message)["id"] != id) continue;
      if (message->contains("error")) return json{{"error", (*message)["error"]}};
      return message->value("result", json::object());
    }
    onEvent(*message);
  }
  return std::nullopt;
}

std::optional<json> Command(Waiter& waiter, const std::string& method, json params = json::object(), bool inPage = true) {
  return Command(waiter, method, std::move(params), inPage, [](const json&) {});
}

// Waits for an event of the page (with the method given); false when the wait ended first.
bool AwaitEvent(Waiter& waiter, const std::string& method) {
  while (std::optional<json> message = NextMessage(waiter)) {
    if (message->value("method", "") == method && message->value("sessionId", "") == Engine.sessionId) return true;
  }
  return false;
}

void RemoveProfile() {
  if (Engine.profile.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(Engine.profile, ignored);
  Engine.profile.clear();
}

void Stop() {
  if (Engine.process.pid > 0) {
    Send("Browser.close", json::object(), false);
    platform::EndPipedProcess(Engine.process, kCloseGraceMs);
  }
  EngineState fresh;
  fresh.profile = Engine.profile;
  fresh.limitMs = Engine.limitMs;
  fresh.exitHandlerSet = Engine.exitHandlerSet;
  Engine = std::move(fresh);
  RemoveProfile();
}

void StopAtExit() { Stop(); }

PageResult WaitFailure(Outcome outcome, const std::string& address, const std::string& step) {
  switch (outcome) {
    case Outcome::kCancelled: return Failure(ui::GetMessageText(ui::MessageKey::QBNVCANC), address, "engine: cancelled during " + step);
    case Outcome::kTimeout:
      return Failure(ui::GetMessageText(ui::MessageKey::QBNVDEMO), address, "engine: no answer in time during " + step);
    default: break;
  }
  return Failure("O motor de navegador parou de responder.", address, "engine: ended during " + step);
}

// Starts the engine and opens the page it reads; a failure's sentence, or empty.
std::string Start(const net::HttpWait& wait, std::string& cause) {
  if (Engine.process.pid > 0) return {};
  const std::string program = platform::Cp1252ToUtf8(EngineProgram());
  if (!EngineInstalled()) {
    cause = "engine: " + program + " is not installed";
    return std::string("Esta p\xe1gina precisa de JavaScript, e o motor de navegador n\xe3o est\xe1 instalado. ") +
           kEngineMissing;
  }
  // Profiles left by a navelo that was killed outright are removed before a new one is made.
  platform::RemoveDirectoriesOfEndedProcesses(kProfileArea, kProfilePrefix);
  Engine.profile = platform::MakeProcessDirectory(kProfileArea, kProfilePrefix);
  if (Engine.profile.empty()) {
    cause = "engine: no profile directory";
    return "N\xe3o consegui iniciar o motor de navegador.";
  }
  std::vector<std::string> arguments = {"--remote-debugging-pipe", "--enable-logging=stderr", "--log-level=3",
                                        "--user-data-dir=" + Engine.profile, "--no-first-run",
                                        "--disable-background-networking", "--disable-extensions",
                                        "--mute-audio", "--hide-scrollbars"};
  // The engine's sandbox cannot start as root; everyone else keeps it.
  if (platform::RunningAsRoot()) arguments.push_back("--no-sandbox");
  arguments.push_back("about:blank");
  Engine.process = platform::StartPipedProcess(program, arguments);
  if (Engine.process.pid <= 0) {
    RemoveProfile();
    cause = "engine: " + program + " could not be started";
    return "N\xe3o consegui iniciar o motor de navegador.";
  }
  if (!Engine.exitHandlerSet) {
    std::atexit(StopAtExit);
    Engine.exitHandlerSet = true;
  }
  Waiter waiter = MakeWaiter(wait, kStartLimitMs);
  // Downloads are refused: a page read through the engine never writes to the disk.
  std::optional<json> answer = Command(waiter, "Browser.setDownloadBehavior", {{"behavior", "deny"}}, false);
  std::optional<json> target;
  if (answer) target = Command(waiter, "Target.createTarget", {{"url", "about:blank"}}, false);
  std::optional<json> attached;
  if (target && target->contains("targetId")) {
    Engine.targetId = (*target)["targetId"];
    attached = Command(waiter, "Target.attachToTarget", {{"targetId", Engine.targetId}, {"flatten", true}}, false);
  }
  if (!attached || !attached->contains("sessionId")) {
    const Outcome outcome = waiter.failure;
    Stop();
    cause = "engine: no answer after its start";
    return outcome == Outcome::kCancelled ? ui::GetMessageText(ui::MessageKey::QBNVCANC) : "N\xe3o consegui iniciar o motor de navegador.";
  }
  Engine.sessionId = (*attached)["sessionId"];
  Command(waiter, "Page.enable");
  return {};
}

// Late scripts run within the virtual-time budget; then the DOM, its address and status.
PageResult ReadDom(Waiter& waiter, const std::string& address) {
  std::optional<json> budget = Command(waiter, "Emulation.setVirtualTimePolicy",
                                       {{"policy", "pauseIfNetworkFetchesPending"}, {"budget", kScriptBudgetMs}});
  if (budget && !budget->contains("error") && !AwaitEvent(waiter, "Emulation.virtualTimeBudgetExpired")) {
    return WaitFailure(waiter.failure, address, "scripts");
  }
  std::optional<json> answer = Command(
      waiter, "Runtime.evaluate",
      {{"expression",
        // What <noscript> holds is for browsers without scripts: left out of the copy read.
        "[(function() { var root = document.documentElement; if (!root) return '';"
        "   root = root.cloneNode(true); root.querySelectorAll('noscript').forEach(function(n) { n.remove(); });"
        "   return root.outerHTML; })(), location.href, document.contentType,"
        " (performance.getEntriesByType('navigation')[0] || {}).responseStatus || 0]"},
       {"returnByValue", true}});
  if (!answer) return WaitFailure(waiter.failure, address, "reading the page");
  const json value = answer->contains("result") ? (*answer)["result"].value("value", json()) : json();
  if (!value.is_array() || value.size() != 4 || !value[0].is_string()) {
    return Failure(ui::GetMessageText(ui::MessageKey::QBNVERRO), address, "engine: the page could not be read");
  }
  const std::string answered = WithoutFragment(value[1].get<std::string>());
  const long status = value[3].is_number() ? value[3].get<long>() : 0;
  if (status >= 400) {
    return Failure(FailureText(net::HttpError::kNone, status), answered, "engine: HTTP status " + std::to_string(status));
  }
  // A document of another kind (a PDF, an image) is fetched and told as always.
  const std::string type = value[2].is_string() ? value[2].get<std::string>() : "";
  if (type != "text/html" && type != "application/xhtml+xml") {
    PageResult other = Failure("", answered, "engine: not a page but " + type);
    other.notText = true;
    return other;
  }
  PageResult result;
  result.ok = true;
  result.address = answered;
  result.document = ParseHtmlPage(value[0].get<std::string>(), answered, "utf-8", true);
  Engine.shownAddress = answered;
  return result;
}

}  // namespace

EngineUse EngineSetting() {
  const std::string value = settings::ReadIniValue("NAVELO", "JAVASCRIPT");
  if (StartsWithNoCase(value, "sempre")) return EngineUse::kAlways;
  if (StartsWithNoCase(value, "nunca")) return EngineUse::kNever;
  return EngineUse::kAutomatic;
}

std::string EngineProgram() {
  const std::string configured = settings::ReadIniValue("NAVELO", "MOTOR");
  return configured.empty() ? std::string(kDebianEngine) : configured;
}

bool EngineInstalled() { return !platform::FindExecutable(EngineProgram()).empty(); }

void SetEngineLimit(int milliseconds) { Engine.limitMs = milliseconds; }

bool EngineShows(const std::string& address) {
  return Engine.process.pid > 0 && !Engine.shownAddress.empty() && WithoutFragment(address) == Engine.shownAddress;
}

PageResult FetchThroughEngine(const std::string& address, const net::HttpWait& wait) {
  const std::string target = WithoutFragment(address);
  // A page from the network is all the engine reads: never a file of this computer.
  if (!IsWebAddress(target)) return Failure(ui::GetMessageText(ui::MessageKey::QBNVNPAG), target, "engine: not a web address");
  std::string cause;
  const std::string failure = Start(wait, cause);
  if (!failure.empty()) return Failure(failure, target, cause);
  Engine.shownAddress.clear();
  Waiter waiter = MakeWaiter(wait, Engine.limitMs);
  // The budget of the page before left virtual time paused: this page's load runs on it again.
  Command(waiter, "Emulation.setVirtualTimePolicy", {{"policy", "advance"}});
  bool loaded = false;
  std::optional<json> navigated = Command(waiter, "Page.navigate", {{"url", target}}, true, [&](const json& event) {
    loaded |= event.value("method", "") == "Page.loadEventFired";
  });
  if (!navigated) {
    const Outcome outcome = waiter.failure;
    // A navigation still under way is left behind with a fresh engine page next time.
    Stop();
    return WaitFailure(outcome, target, "navigation");
  }
  if (navigated->contains("error") || !navigated->value("errorText", "").empty()) {
    const std::string error = navigated->contains("error") ? navigated->dump() : navigated->value("errorText", "");
    if (error.find("ERR_ABORTED") != std::string::npos) {
      // A download (a PDF, a file), which the engine refuses: fetched and read as always.
      PageResult other = Failure("", target, "engine: " + error);
      other.notText = true;
      return other;
    }
    const bool noServer = error.find("CONNECTION") != std::string::npos || error.find("NAME_NOT") != std::string::npos;
    return Failure(FailureText(noServer ? net::HttpError::kConnect : net::HttpError::kOther, 0), target, "engine: " + error);
  }
  if (!loaded && !AwaitEvent(waiter, "Page.loadEventFired")) {
    const Outcome outcome = waiter.failure;
    Stop();
    return WaitFailure(outcome, target, "load");
  }
  PageResult result = ReadDom(waiter, target);
  if (!result.ok && waiter.failure != Outcome::kOk) Stop();
  return result;
}

PageResult ClickInEngine(int button, const net::HttpWait& wait) {
  const std::string address = Engine.shownAddress;
  if (Engine.process.pid <= 0 || address.empty()) {
    return Failure("Este bot\xe3o precisa de JavaScript, e a p\xe1gina n\xe3o est\xe1 aberta no motor de navegador.",
                   address, "engine: no page to click on");
  }
  Waiter waiter = MakeWaiter(wait, Engine.limitMs);
  const std::string script =
      "(function(){var b=document.querySelectorAll('button[type=button i], input[type=button i]')[" +
      std::to_string(button) + "]; if(!b) return false; b.click(); return true;})()";
  std::optional<json> clicked = Command(waiter, "Runtime.evaluate", {{"expression", script}, {"returnByValue", true}});
  if (!clicked) {
    const Outcome outcome = waiter.failure;
    Stop();
    return WaitFailure(outcome, address, "click");
  }
  if (!clicked->contains("result") || (*clicked)["result"].value("value", false) != true) {
    return Failure("Este bot\xe3o n\xe3o foi encontrado na p\xe1gina.", address, "engine: button " + std::to_string(button) + " not found");
  }
  PageResult result = ReadDom(waiter, address);
  if (!result.ok && waiter.failure != Outcome::kOk) Stop();
  return result;
}

void EndEngine() { Stop(); }

}  // namespace navelo
