/*
 * Turns the first argument into a request and answers it with text and an exit code.
 * ReadCommandLine only classifies; AnswerCommandLine builds the text, writes it and picks the
 * code. Texts are composed in Windows-1252 and converted to UTF-8 just before writing, except the
 * user's own argument, which is passed through unconverted.
 */
#include "app/command_line.h"

#include <cstdio>

#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace app {
namespace {

constexpr int kExitUsageError = 2;
constexpr int kExitWriteError = 1;
constexpr std::string_view kDataLeaf = "kalimo/";

// <prefix>/share/ from the installed data directory <prefix>/share/kalimo/.
std::string SharedDataDir() {
  // "/usr/share/kalimo/" gives "/usr/share/"; a data directory that ends otherwise gives an empty
  // string, which UsageText takes as no guide. The size is tested first because the subtraction
  // would wrap around on a shorter path.
  const std::string data = platform::DataDir();
  if (data.size() < kDataLeaf.size() || data.compare(data.size() - kDataLeaf.size(), kDataLeaf.size(), kDataLeaf) != 0) {
    return {};
  }
  return data.substr(0, data.size() - kDataLeaf.size());
}

// Output is buffered, so a full disk or closed pipe may show only at the flush; both results are
// needed to know the text got out.
bool WriteAll(std::FILE* stream, const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
}

}  // namespace

// Arguments after the first are not looked at: "--help x" still shows the usage.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  if (argc < 2) return line;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    line.request = CommandLineRequest::kShowUsage;
  } else if (first == "--version") {
    line.request = CommandLineRequest::kShowVersion;
  } else {
    line.request = CommandLineRequest::kUsageError;
    line.wrongArgument = first;
  }
  return line;
}

std::string UsageText() {
  // Literals are split after some escapes, as in "\xF5" "es", because a hex escape takes in every
  // hex digit that follows and would swallow the "e".
  std::string text =
      "Uso: tavirel [OP\xC7\xC3O]\n"
      "Pesquisa na web guiada por voz. Sem op\xE7\xF5" "es, o Tavirel abre o seu console falado\n"
      "(numa janela quando h\xE1 uma tela, sen\xE3o no terminal), pergunta o que buscar, l\xEA\n"
      "os t\xEDtulos dos resultados como um menu e abre a p\xE1gina escolhida no Navelo ou no\n"
      "navegador do computador.\n"
      "\n"
      "Op\xE7\xF5" "es:\n"
      "  -h, --help     mostra esta ajuda e sai\n"
      "      --version  mostra a vers\xE3o e sai\n"
      "\n"
      "Configura\xE7\xF5" "es: $XDG_CONFIG_HOME/kalimo/KALIMO.INI (normalmente\n"
      "~/.config/kalimo/KALIMO.INI); as que faltarem v\xEAm de\n" +
      platform::DataDir() + "KALIMO.INI.\n";
  const std::string shared = SharedDataDir();
  const std::string guide = shared + "doc/tavirel/guia.html";
  text += "Manual: man tavirel.";
  if (!shared.empty() && platform::FileExists(guide)) {
    text += " Guia do usu\xE1rio, para ler no Navelo:\n  navelo " + guide;
  }
  text += "\n";
  return text;
}

std::string VersionText() { return "tavirel " + std::string(kProgramVersion) + "\n"; }

int AnswerCommandLine(const CommandLine& commandLine) {
  switch (commandLine.request) {
    case CommandLineRequest::kShowUsage:
    case CommandLineRequest::kShowVersion: {
      const std::string text =
          commandLine.request == CommandLineRequest::kShowUsage ? UsageText() : VersionText();
      if (WriteAll(stdout, platform::Cp1252ToUtf8(text))) return 0;
      WriteAll(stderr, platform::Cp1252ToUtf8("tavirel: n\xE3o consegui escrever na sa\xED" "da padr\xE3o.\n"));
      return kExitWriteError;
    }
    case CommandLineRequest::kUsageError: {
      // The program takes no operands: a word that is not an option is as wrong as an unknown one.
      const bool option = commandLine.wrongArgument.starts_with('-');
      // "-x" is reported as an unknown option, "x" or an empty argument as an unexpected one.
      const std::string what = option ? "tavirel: op\xE7\xE3o desconhecida: " : "tavirel: argumento inesperado: ";
      // The argument goes back as it came: it is the terminal's text, not program text.
      WriteAll(stderr, platform::Cp1252ToUtf8(what) + commandLine.wrongArgument + "\n" +
                           platform::Cp1252ToUtf8("Para ver as op\xE7\xF5" "es: tavirel --help\n"));
      return kExitUsageError;
    }
    // Nothing to answer: returns 0 without writing.
    case CommandLineRequest::kRunDialogue:
      break;
  }
  return 0;
}

}  // namespace app
