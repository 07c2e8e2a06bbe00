#include "ui/settings_menu.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/text.h"
#include "settings/ini.h"
#include "settings/ini_write.h"
#include "settings/numbers.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "ui/editor.h"
#include "ui/menu.h"

namespace ui {
namespace {

enum TopOption { kService = 1, kVoice, kSpeed, kEcho, kScripts, kBack };
constexpr std::string_view kTopOptions[] = {"Servi\xE7o de busca", "Voz", "Velocidade da fala", "Eco das letras",
                                            "P\xE1ginas com JavaScript", "Voltar"};

// The search services in the order offered, and the value of SERVICO (section TAVIREL) for each.
struct ServiceChoice {
  std::string_view text;
  std::string_view value;
};
constexpr ServiceChoice kServices[] = {
    {"DuckDuckGo", "DUCKDUCKGO"}, {"SearXNG", "SEARXNG"}, {"Brave", "BRAVE"},
    {"Wikip\xE9" "dia", "WIKIPEDIA"}, {"Google", "GOOGLE"},
};
constexpr int kSearxng = 2, kBrave = 3, kGoogle = 5;

// The voices: the own one, or an external engine by its type (SAPI and TIPOSAPI).
struct VoiceChoice {
  std::string_view text;
  int type;  // 0: the own voice
};
constexpr VoiceChoice kVoices[] = {
    {"Voz portuguesa", speech::kPortugueseVoiceType},
    {"Voz pr\xF3pria", 0},
    {"eSpeak NG", speech::kEspeakType},
    {"Servi\xE7o de fala do sistema", speech::kSpeechServerType},
};
constexpr int kOwnVoice = 2;

constexpr std::string_view kSpeeds[] = {"Muito lenta", "Lenta", "Normal", "R\xE1pida", "Muito r\xE1pida"};
constexpr std::string_view kEchoChoices[] = {"Ligado", "Desligado"};

// When navelo reads a page through its browser engine (JAVASCRIPT, section NAVELO).
constexpr ServiceChoice kScriptChoices[] = {
    {"Autom\xE1tico: s\xF3 as p\xE1ginas feitas por scripts", "AUTOMATICO"},
    {"Sempre", "SEMPRE"},
    {"Nunca", "NUNCA"},
};

constexpr std::string_view kNotSaved = "N\xE3o consegui gravar as configura\xE7\xF5" "es.";

// One setting a choice changes.
struct Change {
  std::string_view section;
  std::string key, value;
};

void ClearFrom(int row) {
  for (int r = row; r <= console::ScreenRows; ++r) {
    console::GotoXY(1, r);
    console::ClrEol();
  }
  console::GotoXY(1, row);
}

// The text on the cursor's row, then heard; the cursor goes to the next row.
void SayLine(std::string_view text) {
  speech::SayWrite(text);
  console::WriteLn();
}

std::string_view OptionText(std::string_view text) { return text; }
std::string_view OptionText(const ServiceChoice& service) { return service.text; }
std::string_view OptionText(const VoiceChoice& voice) { return voice.text; }

// A list under its title from row on; the chosen option's number, 0 for Esc.
template <typename Options>
int Choose(int row, std::string_view title, const Options& options, int initial) {
  ClearFrom(row);
  SayLine(title);
  Menu menu = MenuStart(1, row + 1, console::ScreenCols);
  for (const auto& option : options) MenuAddOption(menu, "", OptionText(option));
  return MenuSelect(menu, initial);
}

// Saves each change (each also holds for the run); the user hears when any could not be saved.
void Save(const std::vector<Change>& changes) {
  bool saved = true;
  for (const Change& change : changes) saved &= settings::WriteIniValue(change.section, change.key, change.value);
  if (!saved) SayLine(kNotSaved);
}

// The services SERVICO names, in its order, upper case; a value without any known service
// is the original one, as the search reads it.
std::vector<std::string> ListedServices() {
  std::vector<std::string> listed;
  for (std::string item : settings::IniListItems(settings::ReadIniValue("TAVIREL", "SERVICO"))) {
    item = console::UpperAscii(item);
    for (const ServiceChoice& service : kServices) {
      if (item == service.value && std::find(listed.begin(), listed.end(), item) == listed.end()) listed.push_back(item);
    }
  }
  if (listed.empty()) listed.emplace_back(kServices[kGoogle - 1].value);
  return listed;
}

// The service in use: the first of the list.
int CurrentService(const std::vector<std::string>& listed) {
  for (int i = 0; i < static_cast<int>(std::size(kServices)); ++i) {
    if (listed.front() == kServices[i].value) return i + 1;
  }
  return kGoogle;
}

// Each service's own address key.
std::string AddressKey(std::string_view service) { return "ENDERECO_" + std::string(service); }

// A question on row, its answer typed on the next row; false for Esc or an empty answer.
bool AskAddress(int row, std::string& address) {
  ClearFrom(row);
  SayLine("Endere\xE7o do SearXNG? ");
  int endingKey = 0;
  address = console::TrimBlanks(ReadLineEcho(endingKey, address));
  return endingKey != console::keycode::kEsc && !address.empty();
}

bool AskKey(int row, std::string& key) {
  ClearFrom(row);
  SayLine("Chave da API do Brave? ");
  const bool given = ReadSecretLine(key);
  key = std::string(console::TrimBlanks(key));
  return given;
}

// The chosen service becomes the first of SERVICO; the others listed stay after it, still
// asked when it refuses or cannot be reached (the original service, which no longer answers,
// only when it is the one chosen). Each service's address is ENDERECO_<SERVICO>; a plain
// ENDERECO, which serves only a lone service, moves to that service's own key when a list
// begins.
void ChooseService(int row) {
  const std::vector<std::string> listed = ListedServices();
  const int current = CurrentService(listed);
  const std::string loneAddress(console::TrimBlanks(settings::ReadIniValue("TAVIREL", "ENDERECO")));
  for (int initial = current;;) {
    const int chosen = Choose(row, kTopOptions[kService - 1], kServices, initial);
    if (chosen == 0) return;
    initial = chosen;
    const std::string_view value = kServices[chosen - 1].value;
    std::vector<std::string> services{std::string(value)};
    for (const std::string& other : listed) {
      if (other != value && other != kServices[kGoogle - 1].value) services.push_back(other);
    }
    std::vector<Change> changes;
    if (chosen == kSearxng) {
      // The address shown is the one SearXNG would use now.
      std::string wanted(console::TrimBlanks(settings::ReadIniValue("TAVIREL", AddressKey(value))));
      if (wanted.empty() && listed.size() == 1 && current == kSearxng) wanted = loneAddress;
      if (!AskAddress(row, wanted)) continue;
      changes.push_back({"TAVIREL", AddressKey(value), wanted});
    }
    if (chosen == kBrave) {
      std::string key;
      if (!AskKey(row, key)) continue;
      if (!key.empty()) {
        changes.push_back({"TAVIREL", "CHAVE", key});
      } else if (console::TrimBlanks(settings::ReadIniValue("TAVIREL", "CHAVE")).empty() && !std::getenv("BRAVE_API_KEY")) {
        speech::PlayBeep();  // Brave answers nobody without a key: nothing is changed
        continue;
      }
    }
    const bool sameAsBefore = services == listed;
    if (!loneAddress.empty() && !sameAsBefore) {
      // A lone ENDERECO was the address of the service that was alone: it keeps it by name.
      const std::string& before = listed.front();
      if (listed.size() == 1 && before != value &&
          console::TrimBlanks(settings::ReadIniValue("TAVIREL", AddressKey(before))).empty()) {
        changes.push_back({"TAVIREL", AddressKey(before), loneAddress});
      }
      changes.push_back({"TAVIREL", "ENDERECO", ""});
    }
    std::string joined;
    for (const std::string& service : services) joined += (joined.empty() ? "" : ",") + service;
    if (!sameAsBefore) changes.push_back({"TAVIREL", "SERVICO", joined});
    Save(changes);
    return;
  }
}

int CurrentVoice() {
  if (!speech::SynthActive) return kOwnVoice;
  switch (speech::SynthType) {
    case speech::kPortugueseVoiceType: return 1;
    case speech::kSpeechServerType:
    case speech::kSecondSpeechServerType: return 4;
    default: return 3;
  }
}

void ApplyForRun(const std::vector<Change>& changes) {
  for (const Change& change : changes) settings::SetRunValue(change.section, change.key, change.value);
}

void ChooseVoice(int row) {
  const int chosen = Choose(row, kTopOptions[kVoice - 1], kVoices, CurrentVoice());
  if (chosen == 0) return;
  const VoiceChoice& voice = kVoices[chosen - 1];
  std::vector<Change> changes{{"TRADUTOR", "SAPI", voice.type != 0 ? "S" : "N"}};
  if (voice.type != 0) {
    const std::string configured = settings::ReadIniValue("SERVFALA", "TIPOSAPI");
    changes.push_back({"SERVFALA", "TIPOSAPI", std::to_string(voice.type)});
    // Voice number, rate and pitch mean something else to every engine: another engine starts
    // with its own.
    if (settings::IniIntegerValue(configured).value != voice.type) {
      for (std::string_view key : {"VOZ", "VELOCIDADE", "TOM"}) {
        if (settings::IniIntegerValue(settings::ReadIniValue("SERVFALA", key)).value != 0) {
          changes.push_back({"SERVFALA", std::string(key), "0"});
        }
      }
    }
  }
  std::vector<Change> before;
  for (const Change& change : changes) {
    before.push_back({change.section, change.key, settings::ReadIniValue(change.section, change.key)});
  }
  ApplyForRun(changes);
  speech::RestartSpeech();
  if (voice.type != 0 && !speech::SynthActive) {
    ApplyForRun(before);
    speech::RestartSpeech();
    SayLine("N\xE3o consegui abrir esta voz.");
    return;
  }
  SayLine("Esta \xE9 a voz escolhida.");
  Save(changes);
}

void ChooseSpeed(int row) {
  const int chosen = Choose(row, kTopOptions[kSpeed - 1], kSpeeds, speech::SpeechSpeed);
  if (chosen == 0) return;
  // As the field editor's Ctrl+F4 does it.
  const std::string dir = speech::MessageDir;
  speech::SpeechEnd();
  speech::SpeechStart(chosen, dir);
  SayLine(kSpeeds[chosen - 1]);
  Save({{"TRADUTOR", "VELOCIDADE", std::to_string(chosen)}});
}

void ChooseEcho(int row) {
  const int chosen = Choose(row, kTopOptions[kEcho - 1], kEchoChoices, speech::EchoTyping ? 1 : 2);
  if (chosen == 0) return;
  SwitchEcho(chosen == 1);
  Save({{"TRADUTOR", "ECO", chosen == 1 ? "S" : "N"}});
}

void ChooseScripts(int row) {
  const std::string current = settings::ReadIniValue("NAVELO", "JAVASCRIPT");
  int initial = 1;
  for (int i = 0; i < static_cast<int>(std::size(kScriptChoices)); ++i) {
    if (current == kScriptChoices[i].value) initial = i + 1;
  }
  const int chosen = Choose(row, kTopOptions[kScripts - 1], kScriptChoices, initial);
  if (chosen == 0) return;
  SayLine(kScriptChoices[chosen - 1].text);
  Save({{"NAVELO", "JAVASCRIPT", std::string(kScriptChoices[chosen - 1].value)}});
}

}  // namespace

void SettingsMenu(int row) {
  for (int current = kService;;) {
    const int chosen = Choose(row, "Configura\xE7\xF5" "es", kTopOptions, current);
    if (chosen == 0 || chosen == kBack) break;
    current = chosen;
    switch (chosen) {
      case kService: ChooseService(row); break;
      case kVoice: ChooseVoice(row); break;
      case kSpeed: ChooseSpeed(row); break;
      case kEcho: ChooseEcho(row); break;
      case kScripts: ChooseScripts(row); break;
      default: break;
    }
  }
  ClearFrom(row);
}

}  // namespace ui
