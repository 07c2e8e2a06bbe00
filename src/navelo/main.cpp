// Navelo: the spoken page reader. navelo ADDRESS reads a web page (http or https) or a local
// file aloud on the text console; navelo --dump ADDRESS prints what it would read.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/braille.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "navelo/dump.h"
#include "navelo/fetch.h"
#include "navelo/reader.h"
#include "net/http.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "settings/ini.h"
#include "speech/config.h"
#include "speech/speak.h"

namespace {

constexpr const char* kDefaultSoundDir = "c:\\tesmar\\som\\navelo";

// UTF-8: written straight to the terminal, before any console exists.
constexpr const char* kUsage =
    "Uso: navelo [OPÇÕES] [ENDEREÇO]\n"
    "Lê em voz alta uma página da internet (http ou https) ou um arquivo local,\n"
    "começando pelo artigo da página. Um endereço sem esquema\n"
    "(exemplo.com.br/pagina) que não seja um arquivo é aberto com https://.\n"
    "\n"
    "Opções:\n"
    "  --dump          escreve na saída padrão, em UTF-8, o que o Navelo lê da\n"
    "                  página (na primeira linha, o título) e termina, sem tela\n"
    "                  nem som\n"
    "  --whole-page    a página inteira, não só o artigo (com --dump ou ao ler)\n"
    "  -h, --help      mostra esta ajuda e termina\n"
    "  --version       mostra a versão e termina\n";

struct CommandLine {
  bool dump = false;
  bool wholePage = false;
  std::string address;
};

int UsageError(const std::string& text) {
  std::fprintf(stderr, "navelo: %s\nUse navelo --help para ver as op\xc3\xa7\xc3\xb5" "es.\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (options && argument == "--version") {
      std::printf("navelo %s\n", NAVELO_VERSION);
      return 0;
    } else if (options && argument == "--dump") {
      line.dump = true;
    } else if (options && argument == "--whole-page") {
      line.wholePage = true;
    } else if (options && argument.size() > 1 && argument.front() == '-') {
      return UsageError("op\xc3\xa7\xc3\xa3o desconhecida: " + std::string(argument));
    } else if (line.address.empty()) {
      line.address = argument;
    } else {
      return UsageError("endere\xc3\xa7o a mais: " + std::string(argument));
    }
  }

  platform::LogStart("navelo");
  if (line.dump) {
    if (line.address.empty()) return UsageError("--dump precisa de um endere\xc3\xa7o.");
    net::HttpStart();
    const int code = navelo::DumpPage(line.address, line.wholePage);
    net::HttpDone();
    return code;
  }

  // Process start, in this order: the start directory for the settings file; the console (exit
  // sequence, initial title, the program's name for its own messages) and the braille display;
  // the synthesizer's initial parameters; then the title, speech with the program's own sound
  // directory, and the HTTP client, whose waits are heard and can be given up with Esc.
  settings::StartDir = platform::CurrentDirectory();
  console::ConsoleStart("Navelo");
  console::StartBraille();
  speech::SetInitialVoiceParams();
  console::SetConsoleTitle("Navelo");
  std::string soundDir = settings::ReadIniValue("NAVELO", "NAVELODIR");
  if (soundDir.empty()) soundDir = kDefaultSoundDir;
  speech::SpeechStart(0, soundDir);
  net::HttpStart();
  navelo::SetFetchWait(net::HttpWait{console::EscapeTyped, speech::PlayWaitingSound});

  navelo::Reader.articleMode = !line.wholePage;
  int code = 0;
  if (line.address.empty()) {
    // The usage as a page: its keys work (F1 help, Control L an address), Escape leaves.
    code = navelo::RunReaderOnMessage(
        "Uso: navelo ENDERE\xc7O. O endere\xe7o \xe9 uma p\xe1gina da internet (http ou https) ou um arquivo. "
        "Control L abre um endere\xe7o digitado; F1, a ajuda; Escape sai.");
  } else {
    code = navelo::RunReader(line.address);
  }
  speech::SpeechEnd();
  net::HttpDone();
  std::exit(code);
}
