#include "app/search.h"

#include <unordered_set>

#include "app/messages.h"
#include "app/search_line_client.h"
#include "app/search_services.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "net/http.h"
#include "platform/log.h"
#include "platform/network_state.h"
#include "platform/text_encoding.h"
#include "speech/speak.h"

namespace app {
namespace {

// However the pages turn out (repeats, tiny pages), one search asks one service at most this
// often.
constexpr int kMostRequests = 10;

// The host part of an address ("https://user@host:443/path" gives "host").
std::string_view HostOf(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  address = address.substr(0, address.find_first_of("/?#"));
  const std::size_t user = address.rfind('@');
  if (user != std::string_view::npos) address.remove_prefix(user + 1);
  if (address.starts_with('[')) return address.substr(0, address.find(']') + 1);
  return address.substr(0, address.find(':'));
}

// A host on this machine, which answers with or without a network.
bool IsLocalHost(std::string_view host) {
  const std::string lower = console::LowerAscii(host);
  return lower == "localhost" || lower.ends_with(".localhost") || lower.starts_with("127.") || lower == "[::1]" ||
         lower == "::1";
}

std::string_view HostOf(SearchService service) {
  thread_local std::string address;
  address = service == SearchService::kGoogle ? ReadSearchServer().host : ReadServiceSettings(service).endpoint;
  return HostOf(address);
}

// A sentence of the catalogue whose first blank is the service: written with its name, said
// with its spoken form.
void SayNaming(SearchService service, MessageKey key, std::string_view rest = {}) {
  const settings::SearchServiceInfo& info = settings::ServiceInfo(service);
  SayFilled(key, {Blank{info.name, info.spoken}, Blank{rest}}, 1);
}

MessageKey FailureReason(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::kNoNetwork:
      return MessageKey::QBMOTNET;
    case ConnectFailure::kNoAnswer:
      break;
    case ConnectFailure::kCertificate:
      return MessageKey::QBMOTCER;
    case ConnectFailure::kNotHttps:
      return MessageKey::QBMOTHTS;
    case ConnectFailure::kBadAddress:
      return MessageKey::QBMOTEND;
  }
  return MessageKey::QBMOTRES;
}

// How SearXNG names an engine's trouble, in Portuguese where a user would not understand it.
std::string EngineReason(std::string_view reason) {
  static constexpr std::pair<std::string_view, MessageKey> kReasons[] = {
      {"timeout", MessageKey::QBMTEMPO},
      {"Suspended: access denied", MessageKey::QBMSUSAC},
      {"Suspended: too many requests", MessageKey::QBMSUSPD},
      {"Suspended: CAPTCHA", MessageKey::QBMSUSCA},
      {"Suspended: server API error", MessageKey::QBMSUSER},
      {"HTTP error", MessageKey::QBMHTTP},
      {"HTTP protocol error", MessageKey::QBMHTTP},
      {"network error", MessageKey::QBMREDE},
      {"SSL error", MessageKey::QBMSSL},
      {"unexpected crash", MessageKey::QBMFALHA},
      {"parsing error", MessageKey::QBMILEG},
      {"too many requests", MessageKey::QBMPEDID},
      {"access denied", MessageKey::QBMACESS},
  };
  for (const auto& [english, portuguese] : kReasons) {
    if (reason == english) return GetMessageText(portuguese);
  }
  return platform::Utf8ToCp1252(std::string(reason));
}

// What a service gave, kept or not: the original service's results as they come, the newer
// services' only when they are web addresses not listed before.
struct Taking {
  bool filters;
  std::unordered_set<std::string> seen;
  std::size_t added = 0;
};

std::size_t Take(Taking& taking, std::vector<SearchResult>& page, std::size_t wanted, ResultList& results) {
  std::size_t fresh = 0;
  for (SearchResult& result : page) {
    if (taking.filters) {
      if (taking.added == wanted) break;
      if (!IsWebAddress(result.url) || !taking.seen.insert(result.url).second) continue;
    }
    results.push_back(std::move(result));
    ++taking.added;
    ++fresh;
  }
  return fresh;
}

// A service that needs an address or a key it has not been given cannot be asked at all.
bool IsSet(SearchService service) {
  switch (settings::ServiceInfo(service).needs) {
    case settings::ServiceNeeds::kAddress:
      return !ReadServiceSettings(service).endpoint.empty();
    case settings::ServiceNeeds::kKey:
      return !ReadServiceSettings(service).key.empty();
    case settings::ServiceNeeds::kNothing:
      break;
  }
  return true;
}

// One service's pages until its results are there, it has no more, it fails or the user
// gives up; a beep after every request that got an answer or failed. A failure after some
// results keeps them: the search is done, with what came. *refused tells that the service
// said no.
SearchOutcome FetchServiceResults(SearchService service, const std::string& query, int level, ResultList& results,
                                  bool* refused) {
  if (!IsSet(service)) {
    PageOutcome notSet;
    notSet.verdict = PageVerdict::kNotSet;
    TellOutcome(service, notSet);
    return SearchOutcome::kFailed;
  }
  const bool original = service == SearchService::kGoogle;
  const net::HttpWait wait{console::EscapeTyped, speech::PlayWaitingSound};
  PageCursor cursor;
  const std::size_t wanted = static_cast<std::size_t>(kResultsPerPage) * static_cast<std::size_t>(level);
  Taking taking{!original, {}, 0};
  const int mostRequests = original ? level : kMostRequests;
  for (int page = 0; page < mostRequests && taking.added < wanted; ++page) {
    cursor.page = page;
    cursor.taken = taking.added;
    cursor.wanted = wanted - taking.added;
    PageOutcome outcome = FetchPage(service, query, cursor, wait);
    if (outcome.verdict == PageVerdict::kCancelled) return SearchOutcome::kCancelled;
    // SearXNG answered, but every engine behind it failed: that is the service failing.
    if (outcome.verdict == PageVerdict::kResults && taking.added == 0 && outcome.results.empty() &&
        !outcome.unresponsive.empty()) {
      outcome.verdict = PageVerdict::kBadStatus;
    }
    const std::size_t fresh = Take(taking, outcome.results, wanted, results);
    speech::PlayBeep();
    if (outcome.verdict != PageVerdict::kResults) {
      TellOutcome(service, outcome);
      *refused = outcome.verdict == PageVerdict::kRefused;
      return taking.added == 0 ? SearchOutcome::kFailed : SearchOutcome::kDone;
    }
    if (fresh == 0 || !outcome.hasNext) break;
    cursor.next = std::move(outcome.next);
  }
  return SearchOutcome::kDone;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  const auto startsWith = [url](std::string_view scheme) {
    return url.size() > scheme.size() && console::LowerAscii(url.substr(0, scheme.size())) == scheme;
  };
  return startsWith("http://") || startsWith("https://");
}

PageOutcome FetchPage(SearchService service, const std::string& query, const PageCursor& cursor,
                      const net::HttpWait& wait) {
  if (service == SearchService::kGoogle) {
    return FetchOriginalPage(ReadSearchServer(), query, cursor.taken, wait, settings::ReadServiceTimeoutSeconds());
  }
  return FetchServicePage(ReadServiceSettings(service), query, cursor, wait);
}

void TellOutcome(SearchService service, const PageOutcome& outcome) {
  const settings::SearchServiceInfo& info = settings::ServiceInfo(service);
  const std::string name(info.name);
  switch (outcome.verdict) {
    case PageVerdict::kResults:
    case PageVerdict::kCancelled:
      return;
    case PageVerdict::kUnreachable:
      SayNaming(service, info.feminine ? MessageKey::QBSEMCAA : MessageKey::QBSEMCAO,
                GetMessageText(FailureReason(outcome.failure)));
      break;
    case PageVerdict::kRefused:
      SayMessage(ServiceMessageKey(MessageKey::QBRECUSA, service), 1);
      break;
    case PageVerdict::kNotSet:
      // The sentence says how to give it: F9, Serviço de busca.
      if (info.needs == settings::ServiceNeeds::kKey) {
        SayMessage(MessageKey::QBSEMCHV, 1);
        platform::LogLine(name + ": no key set");
      } else {
        SayMessage(MessageKey::QBSEMEND, 1);
        platform::LogLine(name + ": no address set");
      }
      return;
    case PageVerdict::kBadStatus:
      if (!outcome.unresponsive.empty()) {
        std::string list;
        for (const auto& [engine, reason] : outcome.unresponsive) {
          if (!list.empty()) list += "; ";
          list += platform::Utf8ToCp1252(engine) + ", " + EngineReason(reason);
        }
        SayNaming(service, MessageKey::QBSXFALH, list);
        platform::LogLine(name + ": no results, unresponsive engines: " + list);
        return;
      }
      SayNaming(service, MessageKey::QBERRSRV, std::to_string(outcome.status));
      break;
  }
  platform::LogLine(name + ": " + outcome.cause);
}

SearchOutcome FetchResults(const std::string& query, int level, ResultList& results) {
  if (level < 1) return SearchOutcome::kDone;
  const std::vector<SearchService> services = ReadSearchServices();
  // Checked once: without a network no service beyond this machine can answer, and trying
  // each in turn would only make the user wait for the same failure again.
  bool networkChecked = false, offline = false;
  bool skipped = false, asked = false, lastRefusedByOriginal = false;
  SearchOutcome outcome = SearchOutcome::kFailed;
  for (const SearchService service : services) {
    if (!IsLocalHost(HostOf(service))) {
      if (!networkChecked) {
        networkChecked = true;
        offline = !platform::NetworkPresent();
      }
      if (offline) {
        skipped = true;
        continue;
      }
    }
    // The previous one refused or could not be reached, as the user has just heard.
    if (asked) SayNaming(service, settings::ServiceInfo(service).feminine ? MessageKey::QBBUSCNA : MessageKey::QBBUSCNO);
    asked = true;
    bool refused = false;
    outcome = FetchServiceResults(service, query, level, results, &refused);
    if (outcome != SearchOutcome::kFailed) return outcome;
    // The original service's refusal, last of the list, is its answer: nothing was found.
    lastRefusedByOriginal = refused && service == SearchService::kGoogle;
  }
  if (lastRefusedByOriginal && !skipped) return SearchOutcome::kDone;
  if (skipped) {
    SayMessage(MessageKey::QBNLIG, 1);
    platform::LogLine("Search: no network (no default route); services on other hosts not asked");
  }
  return outcome;
}

}  // namespace app
