// Result browsing: the titles as a spoken menu, the chosen result's opening text, and opening
// its page in a browser.
#include "app/browse.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/search_services.h"
#include "app/startup.h"
#include "console/braille.h"
#include "console/text.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "ui/menu.h"
#include "launcher/launcher.h"
#include "platform/paths.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "speech/speak.h"

namespace app {
namespace {

namespace code = console::keycode;

constexpr size_t kRowWidth = 80;

std::string naveloDirectory;  // empty: the directory of the running executable

// Results hold their text as UTF-8; the console gets it here, in its Windows-1252, where a
// character it lacks is named rather than lost. Speech gets the UTF-8 itself (speech::Utf8Text).
std::string Summary(const ResultList& results, int k) {
  return platform::Utf8ToSpokenCp1252(results[static_cast<size_t>(k - 1)].summary);
}
const std::string& Url(const ResultList& results, int k) { return results[static_cast<size_t>(k - 1)].url; }

// The result's text (its UTF-8 original), spoken. With a braille display it is read row by row
// as the console shows it, the cursor on the row being read so that the display shows it; a key
// ends the reading.
void ReadSummary(std::string_view utf8, const std::vector<std::string>& rows) {
  if (!console::BrailleDisplayShown()) {
    speech::Speak(speech::Utf8Text{utf8});
    return;
  }
  const int x = console::WhereX(), y = console::WhereY();
  const int firstRow = y - static_cast<int>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (firstRow + static_cast<int>(i) < 1) continue;  // scrolled away
    console::GotoXY(1, firstRow + static_cast<int>(i));
    speech::Speak(rows[i]);
    speech::WaitWhileSpeechBusy();
    if (console::KeyPressed()) break;
  }
  console::GotoXY(x, y);
}

// The result's text and the reading of it, then the three choices; the key chosen.
console::KeyEvent ShowResult(const ResultList& results, int c) {
  ClearFromLine(3);
  console::WriteLn();
  console::TextBackground(4);
  SayMessage(MessageKey::QBTXTINI, 1);
  console::TextBackground(0);
  const std::string summary = Summary(results, c);
  const std::vector<std::string> rows = ContentRows(summary);
  for (const std::string& row : rows) console::WriteLn(row);
  ReadSummary(results[static_cast<size_t>(c - 1)].summary, rows);
  speech::PlayBeep();  // after the reading (a key ends it), the keys typed meanwhile dropped
  console::WriteLn();
  for (;;) {
    const int row = console::WhereY();
    console::TextBackground(4);
    SayMessage(MessageKey::QBAPENTW, 1);
    SayMessage(console::CtrlEnterArrives() ? MessageKey::QBCTLENT : MessageKey::QBALTENT, 1);
    SayMessage(MessageKey::QBESCIGN, 1);
    console::TextBackground(0);
    // An extended key's code is taken with it; left in the queue it would reach the menu as a
    // letter. The environment's keys are no choice: they do their job and the choices come again.
    const console::KeyEvent event = console::ReadKeyEvent();
    speech::StopSpeech();
    if (event.key != 0 || !AnswerEnvironmentKey(event.extended, row, Question::kResult)) return event;
  }
}

// The environment's keys in the menu of titles: the review and the settings, after which the
// menu is drawn again; help only said, so that the titles keep their rows.
bool TitlesEnvironmentKey(const ui::Menu& titles, uint8_t extended) {
  if (extended == code::kF2) {
    SayHelp(Question::kTitles, false);
    return true;
  }
  return AnswerEnvironmentKey(extended, titles.row, Question::kTitles);
}

}  // namespace

std::vector<std::string> ContentRows(std::string_view content) {
  std::vector<std::string> rows;
  std::string_view rest = content;
  while (!rest.empty()) {
    // What fits on a row stays whole: a last word alone on a row reads as a broken sentence.
    if (rest.size() <= kRowWidth) {
      rows.emplace_back(rest);
      break;
    }
    // A blank right after the 80th character lets the row take all 80.
    const size_t blank = rest.substr(0, kRowWidth + 1).find_last_of(' ');
    const std::string_view piece =
        blank == std::string_view::npos ? rest.substr(0, kRowWidth) : rest.substr(0, std::min(blank + 1, kRowWidth));
    rest = console::TrimBlanksAndControls(rest.substr(piece.size()));
    rows.emplace_back(piece);
  }
  return rows;
}

void BrowseResults(const std::string& query, const ResultList& results) {
  const int count = static_cast<int>(results.size());
  for (;;) {
    console::ClrScr();
    console::TextBackground(1);
    // The greeting row as the start wrote it, version and all.
    console::Write(GetMessageText(ServiceMessageKey(MessageKey::QBINIC)) + std::string(kProgramVersion));
    console::WriteLn();
    console::TextBackground(0);
    console::WriteLn(query);
    console::TextBackground(4);
    SayMessage(MessageKey::QBSELSIT, 1);
    console::TextBackground(0);

    ui::Menu titles = ui::MenuStart(console::WhereX(), console::WhereY(), static_cast<int>(kRowWidth));
    for (int k = 1; k <= count; ++k) ui::MenuAddUtf8Option(titles, results[static_cast<size_t>(k - 1)].title);
    titles.otherKey = [&titles](uint8_t extended) { return TitlesEnvironmentKey(titles, extended); };
    const int c = ui::MenuSelect(titles, 1);
    if (c == 0) return;

    const console::KeyEvent chosen = ShowResult(results, c);
    const uint8_t key = chosen.key;
    const bool toBrowser = console::IsBrowserKey(chosen);
    if ((toBrowser || key == code::kEnter) && !IsWebAddress(Url(results, c))) {
      // Only an http or https address goes to a browser: a javascript: or file: one could
      // run or read something the user never chose.
      SayMessage(MessageKey::QBSEMURL, 1);
    } else if (toBrowser) {
      OpenInDefaultBrowser(Url(results, c));
    } else if (key == code::kEnter) {
      OpenInNavelo(Url(results, c));
    } else {
      SayMessage(MessageKey::QBDESIST, 1);
    }
    if (key == code::kEsc) return;
  }
}

void OpenInNavelo(const std::string& url) {
  std::string program = settings::ReadIniValue("TAVIREL", "NAVEGADOR");
  if (program.empty()) program = DefaultNaveloProgram();
  if (!launcher::RunSucceeded(launcher::RunProgramAndWait(program, "", url))) {
    SayMessage(MessageKey::QBERRNAV, 1);
    return;
  }
  speech::WaitWhileSpeechBusy();
}

void OpenInDefaultBrowser(const std::string& url) {
  const launcher::BrowserOpening opening = launcher::OpenInDefaultBrowser(url, [] { SayMessage(MessageKey::QBABRNAV, 1); });
  if (opening == launcher::BrowserOpening::kOpened) return;
  SayMessage(opening == launcher::BrowserOpening::kNoBrowser ? MessageKey::QBSEMNAV : MessageKey::QBFALNAV, 1);
  speech::WaitWhileSpeechBusy();  // heard whole before the menu speaks its first title
}

void SetNaveloDirectory(std::string_view dir) { naveloDirectory = dir.empty() ? std::string() : platform::WithTrailingSeparator(dir); }

std::string DefaultNaveloProgram() {
  // Program text is Windows-1252 and the executable's directory a native UTF-8 path.
  const std::string dir = naveloDirectory.empty() ? platform::Utf8ToCp1252(platform::ExecutableDir()) : naveloDirectory;
  const std::string beside = dir + std::string(kDefaultNavelo);
  if (!dir.empty() && platform::FileExists(beside)) return beside;
  return std::string(kDefaultNavelo);
}

}  // namespace app
