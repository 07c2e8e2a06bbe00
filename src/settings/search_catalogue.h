// The catalogue of search services: what the program knows of each one, and how the settings
// name them. The search, the settings menu and the documentation read this one table; a new
// service is one more row here and one adapter in the search.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class SearchService { kGoogle, kDuckDuckGo, kSearxng, kBrave, kWikipedia };

// What the user must give before a service can be asked.
enum class ServiceNeeds { kNothing, kAddress, kKey };

struct SearchServiceInfo {
  SearchService service;
  std::string_view setting;  // its name in SERVICO (section TAVIREL), and ENDERECO_<setting>
  std::string_view name;     // as written (Windows-1252)
  std::string_view spoken;   // as the voice should say it
  bool feminine;             // "a Wikipédia", "o Brave"
  std::string_view address;    // its own address; empty when it has none
  ServiceNeeds needs;
  // Asked after the chosen one when that fails; the original service no longer answers and
  // is asked only when it is the one chosen.
  bool fallback;
};

// Every service, in the order the settings menu offers them.
std::span<const SearchServiceInfo> SearchServices();
const SearchServiceInfo& ServiceInfo(SearchService service);

// SERVICO: one service, or several separated by commas, asked in that order when one refuses
// or cannot be reached. Names are compared without regard to case; unknown and repeated ones
// are skipped, and a list with none left is the original service.
std::vector<SearchService> ReadSearchServices();
// The first of the list: the one the greeting and the query question name.
SearchService ReadSearchService();

// The key that holds a service's own address: ENDERECO_<setting>.
std::string ServiceAddressKey(SearchService service);
// Where a service is asked: its ENDERECO_<setting>; for the first service of the list a lone
// ENDERECO (which older settings give for one service); else its own address.
std::string ReadServiceAddress(SearchService service);
// The key of a service that needs one: CHAVE, else the environment's BRAVE_API_KEY.
std::string ReadServiceKey(SearchService service);
// The limit of each wait for a service's answer, whole seconds: TIMEOUT_REDE of section
// KALIMO is in microseconds (as the line client's poll reads it); never below 5 s, 30 s when
// not set.
int ReadServiceTimeoutSeconds();

}  // namespace settings
