#include "app/startup.h"

#include <cstdlib>
#include <string>

#include "app/browse.h"
#include "app/command_line.h"
#include "app/messages.h"
#include "app/search.h"
#include "app/search_services.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "net/tcp.h"
#include "speech/config.h"
#include "ui/editor.h"
#include "ui/settings_menu.h"
#include "settings/ini.h"
#include "speech/speak.h"

namespace app {
namespace {

constexpr const char* kDefaultSoundDir = "c:\\tesmar\\som\\tavirel";

void WriteKeyAndLineEnd(uint8_t key) {
  console::Write(std::string(1, static_cast<char>(key)));
  console::WriteLn();
}

// The greeting with the version behind it, naming the service in use.
void SayGreeting() {
  console::TextBackground(1);
  SayMessage(ServiceMessageKey(MessageKey::QBINIC), 0);
  speech::SayWriteLn(kProgramVersion);
  console::TextBackground(0);
}

// F9 at a question: the settings menu from the question's row down; afterwards the question is
// asked again there. A new service is named at once: the greeting on row 1 says it.
void OpenSettings(int row) {
  const SearchService before = ReadSearchService();
  ClearFromLine(row);
  ui::SettingsMenu(row);
  if (ReadSearchService() != before) {
    console::GotoXY(1, 1);
    console::ClrEol();
    SayGreeting();
  }
  ClearFromLine(row);
}

}  // namespace

void StartUp() {
  console::SetConsoleTitle("Tavirel");
  std::string dir = settings::ReadIniValue("TAVIREL", "TAVIRELDIR");
  if (dir.empty()) dir = kDefaultSoundDir;
  speech::SpeechStart(0, dir);
  SayGreeting();
  // The daily limit is the original service's; the others are not announced with one.
  if (ReadSearchService() == SearchService::kGoogle) SayMessage(MessageKey::QBLIMIT, 1);
  console::WriteLn();
  if (!net::NetAvailable()) {
    SayMessage(MessageKey::QBNLIG, 1);
    ShutDown();
  }
}

void SearchOnce() {
  std::string query;
  int level = 0;

  for (;;) {
    const int row = console::WhereY();
    console::TextBackground(1);
    SayMessage(ServiceMessageKey(MessageKey::QBOQUE), 1);
    console::TextBackground(0);
    int endingKey = 0;
    query = ui::ReadLineEcho(endingKey, query);  // after the settings, what was typed is offered again
    if (endingKey != ui::kSettingsKey) break;
    OpenSettings(row);
  }
  if (query.empty()) return;

  uint8_t key = 0;
  for (;;) {
    const int row = console::WhereY();
    SayMessage(MessageKey::QBBUSBRA, 0);
    key = ui::ReadKeyEcho();
    if (key != 0) break;
    // An extended key: its code is taken here, so that it does not turn up in the next answer.
    if (console::ReadKey() != ui::kSettingsKey) break;
    OpenSettings(row);
  }
  if (key == console::keycode::kEsc) {
    SayMessage(MessageKey::QBDESIST, 1);
    return;
  }
  WriteKeyAndLineEnd(key);
  if (console::UpperAscii(key) == 'S') query = "site:br " + query;

  for (;;) {
    const int row = console::WhereY();
    SayMessage(MessageKey::QBNIVEL, 0);
    level = 0;
    if (ui::ReadNumberEcho(level) != ui::kSettingsKey) break;
    OpenSettings(row);
  }
  if (level < 1) {
    SayMessage(MessageKey::QBDESIST, 1);
    return;
  }
  if (level > 4) level = 4;

  ResultList results;
  const SearchOutcome outcome = FetchResults(query, level, results);
  if (outcome == SearchOutcome::kCancelled) {
    SayMessage(MessageKey::QBDESIST, 1);
  } else if (!results.empty()) {
    BrowseResults(query, results);
  } else if (outcome == SearchOutcome::kDone) {
    // A service that failed has been heard saying why: "nothing found" would be untrue.
    SayMessage(MessageKey::QBNAOACH, 1);
  }
}

void ClearFromLine(int row) {
  for (int r = row; r <= console::ScreenRows; ++r) {
    console::GotoXY(1, r);
    console::ClrEol();
  }
  console::GotoXY(1, row);
}

void ShutDown() {
  SayMessage(MessageKey::QBTCHAU, 1);
  speech::SpeechEnd();
  net::NetDone();
  std::exit(0);
}

void RunProgram() {
  StartUp();
  uint8_t key;
  do {
    SearchOnce();
    ClearFromLine(2);
    console::TextBackground(4);
    SayMessage(MessageKey::QBMAISB, 0);
    console::TextBackground(0);
    key = ui::ReadKeyEcho();
    WriteKeyAndLineEnd(key);
    speech::FlushKeys();
  } while (console::UpperAscii(key) == 'S');
  ShutDown();
}

}  // namespace app
