// Navelo: the spoken page reader. navelo ADDRESS reads a web page (http or https) or a local
// file aloud on the text console.
#include <cstdlib>
#include <string>

#include "console/braille.h"
#include "console/console.h"
#include "navelo/reader.h"
#include "net/http.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "settings/ini.h"
#include "speech/config.h"

namespace {

constexpr const char* kDefaultSoundDir = "c:\\tesmar\\som\\navelo";

}  // namespace

int main(int argc, char** argv) {
  // Process start, in this order: the start directory for the settings file; the console (exit
  // sequence, initial title) and the braille display; the synthesizer's initial parameters; then the title, speech with
  // the program's own sound directory, and the HTTP client.
  platform::LogStart("navelo");
  settings::StartDir = platform::CurrentDirectory();
  console::ConsoleStart();
  console::StartBraille();
  speech::SetInitialVoiceParams();
  console::SetConsoleTitle("Navelo");
  std::string soundDir = settings::ReadIniValue("NAVELO", "NAVELODIR");
  if (soundDir.empty()) soundDir = kDefaultSoundDir;
  speech::SpeechStart(0, soundDir);
  net::HttpStart();

  const std::string address = argc > 1 ? argv[1] : "";
  int code = 0;
  if (address.empty()) {
    navelo::Reader.document = navelo::MessageDocument(
        "Navelo", {"Uso: navelo ENDERE\xc7O. O endere\xe7o \xe9 uma p\xe1gina da internet (http ou https) ou um arquivo."});
    navelo::Arrive();
  } else {
    code = navelo::RunReader(address);
  }
  speech::SpeechEnd();
  net::HttpDone();
  std::exit(code);
}
