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
#include "settings/search_catalogue.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "ui/editor.h"
#include "ui/menu.h"
#include "ui/messages.h"

namespace ui {
namespace {

// The voices: the own one, or an external engine by its type (SAPI and TIPOSAPI).
struct VoiceChoice {
  MessageKey text;
  int type;  // 0: the own voice
};
constexpr VoiceChoice kVoices[] = {
    {MessageKey::QBVOZPT, speech::kPortugueseVoiceType},
    {MessageKey::QBVOZPRO, 0},
    {MessageKey::QBVOZESP, speech::kEspeakType},
    {MessageKey::QBVOZSIS, speech::kSpeechServerType},
};

constexpr MessageKey kSpeeds[] = {MessageKey::QBVELML, MessageKey::QBVELL, MessageKey::QBVELN, MessageKey::QBVELR,
                                  MessageKey::QBVELMR};
constexpr MessageKey kEchoChoices[] = {MessageKey::QBECOLIG, MessageKey::QBECODES};

// When navelo reads a page through its browser engine (JAVASCRIPT, section NAVELO).
struct ScriptChoice {
  MessageKey text;
  std::string_view value;  // as saved
};
constexpr ScriptChoice kScriptChoices[] = {
    {MessageKey::QBJSAUTO, "AUTOMATICO"},
    {MessageKey::QBJSSEMP, "SEMPRE"},
    {MessageKey::QBJSNUNC, "NUNCA"},
};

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
void SayLine(MessageKey key) { SayLine(GetMessageText(key)); }

std::string OptionText(MessageKey key) { return GetMessageText(key); }
std::string OptionText(const settings::SearchServiceInfo& service) { return std::string(service.name); }
std::string OptionText(const VoiceChoice& voice) { return GetMessageText(voice.text); }
std::string OptionText(const ScriptChoice& choice) { return GetMessageText(choice.text); }

// A list under its title from row on; the chosen option's number, 0 for Esc.
template <typename Options>
int Choose(int row, MessageKey title, const Options& options, int initial) {
  ClearFrom(row);
  SayLine(title);
  Menu menu = MenuStart(1, row + 1, console::ScreenCols);
  for (const auto& option : options) MenuAddOption(menu, "", OptionText(option));
  return MenuSelect(menu, initial);
}

// Saves each change (each also holds for the run); the user hears when any could not be saved.
void Save(const std::vector<Change>& changes) {
  bool saved = true;
  for (const Change& change : changes) saved &= settings::WriteIniValue(change.section, change.key, change.value).written;
  if (!saved) SayLine(MessageKey::QBNGRAVA);
}

// The services SERVICO names, in its order (the original service when it names none).
std::vector<settings::SearchService> ListedServices() { return settings::ReadSearchServices(); }

// The service in use, the first of the list, as its number in the menu.
int CurrentService(const std::vector<settings::SearchService>& listed) {
  const auto services = settings::SearchServices();
  for (std::size_t i = 0; i < services.size(); ++i) {
    if (services[i].service == listed.front()) return static_cast<int>(i) + 1;
  }
  return 1;
}

std::string TrimmedValue(std::string_view key) {
  return std::string(console::TrimBlanks(settings::ReadIniValue("TAVIREL", key)));
}

// A question that names the service: "Endereço do SearXNG? ", "... da Wikipédia? ".
std::string AboutService(MessageKey masculine, MessageKey feminine, const settings::SearchServiceInfo& service) {
  return FillSentence(service.feminine ? feminine : masculine, {Blank{service.name}}).text;
}

// A question on row, its answer typed on the next row; false for Esc or an empty answer.
bool AskAddress(int row, const settings::SearchServiceInfo& service, std::string& address) {
  ClearFrom(row);
  SayLine(AboutService(MessageKey::QBENDDO, MessageKey::QBENDDA, service));
  int endingKey = 0;
  address = console::TrimBlanks(ReadLineEcho(endingKey, address));
  return endingKey != console::keycode::kEsc && !address.empty();
}

bool AskKey(int row, const settings::SearchServiceInfo& service, std::string& key) {
  ClearFrom(row);
  SayLine(AboutService(MessageKey::QBCHVDO, MessageKey::QBCHVDA, service));
  const bool given = ReadSecretLine(key);
  key = std::string(console::TrimBlanks(key));
  return given;
}

// The chosen service becomes the first of SERVICO; the others listed stay after it, still
// asked when it refuses or cannot be reached (the original service, which no longer answers,
// only when it is the one chosen). Each service's address is ENDERECO_<SERVICO>; a plain
// ENDERECO serves the first service of the list, so it moves to that service's own key when
// another one comes first.
void ChooseService(int row) {
  const std::vector<settings::SearchService> listed = ListedServices();
  const auto catalogue = settings::SearchServices();
  const int current = CurrentService(listed);
  const std::string loneAddress = TrimmedValue("ENDERECO");
  for (int initial = current;;) {
    const int chosen = Choose(row, MessageKey::QBOPSERV, catalogue, initial);
    if (chosen == 0) return;
    initial = chosen;
    const settings::SearchServiceInfo& service = catalogue[static_cast<std::size_t>(chosen - 1)];
    std::vector<settings::SearchService> services{service.service};
    for (const settings::SearchService other : listed) {
      if (other != service.service && settings::ServiceInfo(other).fallback) services.push_back(other);
    }
    std::vector<Change> changes;
    if (service.needs == settings::ServiceNeeds::kAddress) {
      // The address shown is the one the service would use now.
      std::string wanted = TrimmedValue(settings::ServiceAddressKey(service.service));
      if (wanted.empty() && listed.front() == service.service) wanted = loneAddress;
      if (!AskAddress(row, service, wanted)) continue;
      changes.push_back({"TAVIREL", settings::ServiceAddressKey(service.service), wanted});
    }
    if (service.needs == settings::ServiceNeeds::kKey) {
      std::string key;
      if (!AskKey(row, service, key)) continue;
      if (!key.empty()) {
        changes.push_back({"TAVIREL", "CHAVE", key});
      } else if (settings::ReadServiceKey(service.service).empty()) {
        speech::PlayBeep();  // the service answers nobody without a key: nothing is changed
        continue;
      }
    }
    const bool sameAsBefore = services == listed;
    if (!loneAddress.empty() && services.front() != listed.front()) {
      // A lone ENDERECO was the address of the service that came first: it keeps it by name.
      const settings::SearchService before = listed.front();
      if (before != service.service && TrimmedValue(settings::ServiceAddressKey(before)).empty()) {
        changes.push_back({"TAVIREL", settings::ServiceAddressKey(before), loneAddress});
      }
      changes.push_back({"TAVIREL", "ENDERECO", ""});
    }
    std::string joined;
    for (const settings::SearchService listedService : services) {
      joined += (joined.empty() ? "" : ",") + std::string(settings::ServiceInfo(listedService).setting);
    }
    if (!sameAsBefore) changes.push_back({"TAVIREL", "SERVICO", joined});
    Save(changes);
    return;
  }
}

// The voice in use as its number in the menu.
int CurrentVoice() {
  const int type = speech::SynthActive ? speech::EngineOfType(speech::SynthType) : 0;
  for (std::size_t i = 0; i < std::size(kVoices); ++i) {
    if (kVoices[i].type == type) return static_cast<int>(i) + 1;
  }
  return 1;
}

void ApplyForRun(const std::vector<Change>& changes) {
  for (const Change& change : changes) settings::SetRunValue(change.section, change.key, change.value);
}

void ChooseVoice(int row) {
  const int chosen = Choose(row, MessageKey::QBOPVOZ, kVoices, CurrentVoice());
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
    SayLine(MessageKey::QBVOZNAO);
    return;
  }
  SayLine(MessageKey::QBVOZESC);
  Save(changes);
}

void ChooseSpeed(int row) {
  const int chosen = Choose(row, MessageKey::QBOPVELO, kSpeeds, speech::SpeechSpeed);
  if (chosen == 0) return;
  // As the field editor's Ctrl+F4 does it.
  const std::string dir = speech::MessageDir;
  speech::SpeechEnd();
  speech::SpeechStart(chosen, dir);
  SayLine(kSpeeds[chosen - 1]);
  Save({{"TRADUTOR", "VELOCIDADE", std::to_string(chosen)}});
}

void ChooseEcho(int row) {
  const int chosen = Choose(row, MessageKey::QBOPECO, kEchoChoices, speech::EchoTyping ? 1 : 2);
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
  const int chosen = Choose(row, MessageKey::QBOPJS, kScriptChoices, initial);
  if (chosen == 0) return;
  SayLine(kScriptChoices[chosen - 1].text);
  Save({{"NAVELO", "JAVASCRIPT", std::string(kScriptChoices[chosen - 1].value)}});
}

// The menu's own entries, in the order it offers them, each with what it opens (nothing: back).
struct TopChoice {
  MessageKey text;
  void (*choose)(int row);
};
constexpr TopChoice kTopChoices[] = {
    {MessageKey::QBOPSERV, ChooseService}, {MessageKey::QBOPVOZ, ChooseVoice},   {MessageKey::QBOPVELO, ChooseSpeed},
    {MessageKey::QBOPECO, ChooseEcho},     {MessageKey::QBOPJS, ChooseScripts}, {MessageKey::QBOPVOLT, nullptr},
};
std::string OptionText(const TopChoice& choice) { return GetMessageText(choice.text); }

}  // namespace

void SettingsMenu(int row) {
  for (int current = 1;;) {
    const int chosen = Choose(row, MessageKey::QBCONFIG, kTopChoices, current);
    if (chosen == 0) break;
    current = chosen;
    const TopChoice& choice = kTopChoices[chosen - 1];
    if (choice.choose == nullptr) break;
    choice.choose(row);
  }
  ClearFrom(row);
}

}  // namespace ui
