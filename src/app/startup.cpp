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
#include "platform/log.h"
#include "speech/config.h"
#include "ui/editor.h"
#include "ui/review.h"
#include "ui/settings_menu.h"
#include "settings/ini.h"
#include "speech/speak.h"

namespace app {
namespace {

constexpr const char* kDefaultSoundDir = "c:\\tesmar\\som\\tavirel";
constexpr const char* kHelpHeardMark = "tavirel-ajuda-anunciada";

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

// The key that gives the help of the question at hand: one the field editor leaves alone (its
// F1 says the next word).
constexpr uint8_t kHelpKey = console::keycode::kF2;


// Once, at the user's first start, after the first question: which key gives help. Spoken
// only, so that the screen keeps its rows; a key silences it. A mark beside the log remembers
// it.
void AnnounceHelpKeyOnce() {
  static bool asked = false;
  if (asked) return;
  asked = true;
  if (platform::MakeStateMarkOnce(kHelpHeardMark)) SayMessage(MessageKey::QBAJUF2, -1);
}

}  // namespace

// What the question wants, then the keys every question has.
void SayHelp(Question question, bool written) {
  const int lineEnds = written ? 1 : -1;
  // The keys as they reach the program: a window has Control Enter, a terminal Alt Enter and
  // Control R.
  const bool window = console::CtrlEnterArrives();
  switch (question) {
    case Question::kQuery:
      SayMessage(MessageKey::QBAJUOQ, lineEnds);
      SayMessage(MessageKey::QBAJUED, lineEnds);
      break;
    case Question::kBrazil: SayMessage(MessageKey::QBAJUBR, lineEnds); break;
    case Question::kLevel: SayMessage(MessageKey::QBAJUNI, lineEnds); break;
    case Question::kMore: SayMessage(MessageKey::QBAJUMB, lineEnds); break;
    case Question::kTitles: SayMessage(MessageKey::QBAJUTIT, lineEnds); break;
    case Question::kResult: SayMessage(window ? MessageKey::QBAJUREJ : MessageKey::QBAJURET, lineEnds); break;
  }
  SayMessage(window ? MessageKey::QBAJUTJA : MessageKey::QBAJUTTE, lineEnds);
}

namespace {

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

// On its own row after the settings or the review, below the help's rows after help; a
// question of several rows is cleared whole.
bool AnswerEnvironmentKey(uint8_t extended, int row, Question question) {
  if (extended == ui::kSettingsKey) {
    OpenSettings(row);
    return true;
  }
  if (extended == kHelpKey) {
    ClearFromLine(row);
    SayHelp(question);
    return true;
  }
  if (extended == console::keycode::kCtrlF9 && console::AltDown()) {
    ui::ScreenReview();
    ClearFromLine(row);
    return true;
  }
  return false;
}

namespace {

// A one-key question: the key, said as it is typed. The environment's keys are handled and
// the question asked again; any other extended key is an answer, 0.
uint8_t AskOneKey(MessageKey messageKey, int background, Question question) {
  for (;;) {
    const int row = console::WhereY();
    console::TextBackground(background);
    SayMessage(messageKey, 0);
    console::TextBackground(0);
    const console::KeyEvent event = console::ReadKeyEvent();
    speech::StopSpeech();
    if (event.key != 0) {
      speech::SayLetter(event.key);
      return event.key;
    }
    if (!AnswerEnvironmentKey(event.extended, row, question)) {
      speech::SayLetter(0);  // an extended key's 0 has a recording of its own
      return 0;
    }
  }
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
    AnnounceHelpKeyOnce();
    int endingKey = 0;
    query = ui::ReadLineEcho(endingKey, query);  // after the settings, what was typed is offered again
    if (endingKey == kHelpKey) {
      // Help below the typed line; the question asked again under it.
      SayHelp(Question::kQuery);
      continue;
    }
    if (endingKey != ui::kSettingsKey) break;
    OpenSettings(row);
  }
  if (query.empty()) return;

  const uint8_t key = AskOneKey(MessageKey::QBBUSBRA, 0, Question::kBrazil);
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
    const int endingKey = ui::ReadNumberEcho(level);
    if (endingKey == kHelpKey) {
      SayHelp(Question::kLevel);
      continue;
    }
    if (endingKey != ui::kSettingsKey) break;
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
    key = AskOneKey(MessageKey::QBMAISB, 4, Question::kMore);
    WriteKeyAndLineEnd(key);
    // What is typed ahead after the answer (the next query) is kept: an extended key's code is
    // taken with it above, so nothing of the answer is left in the queue.
  } while (console::UpperAscii(key) == 'S');
  ShutDown();
}

}  // namespace app
