// The manual pages as man shows them: each renders without a warning from groff or man, and
// holds the sections a reader looks for and the options the programs take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e_support.h"

namespace {

using e2e::Quote;

struct ManualPage {
  std::string file;  // below the built docs/man/
  std::vector<std::string> shown;  // text the rendered page holds
};

const std::vector<std::string> kEnglishSections = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "SETTINGS",
                                                   "ENVIRONMENT", "EXIT STATUS", "FILES", "SEE ALSO"};
const std::vector<std::string> kPortugueseSections = {
    "NOME", "SINOPSE", "DESCRI\xC3\x87\xC3\x83O", "OP\xC3\x87\xC3\x95" "ES", "TECLAS", "CONFIGURA\xC3\x87\xC3\x95" "ES",
    "AMBIENTE", "C\xC3\x93" "DIGO DE SA\xC3\x8D" "DA", "ARQUIVOS", "VEJA TAMB\xC3\x89M"};

// The rendered text with runs of blanks as one: man justifies lines by widening the gaps.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  }
  return out;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ManualPages, RenderWithoutWarningsAndHoldWhatAReaderLooksFor) {
  // Besides the options: the keys and settings that came later (F9's settings menu, navelo's
  // article and form keys, the list of services, the echo, the braille display's variables).
  const std::vector<ManualPage> pages = {
      {"tavirel.1", Joined(kEnglishSections, {"tavirel - voice-guided web search", "--help", "--version",
                                              "KALIMO.INI", "SERVICO", "XDG_CONFIG_HOME", "Alt+Ctrl+F9",
                                              "F9 At the dialogue's first three questions", "WIKIPEDIA",
                                              "ENDERECO_SEARXNG", "ECO=N", "BRLAPI_HOST", "XDG_STATE_HOME"})},
      {"navelo.1", Joined(kEnglishSections, {"navelo - spoken web page reader", "--dump", "--whole-page", "--help",
                                             "--version", "Shift+H", "A Switches between the article and the whole page",
                                             "Shift+F", "E, X, C, R, B", "Ctrl+L", "F9 The settings menu",
                                             "BRLAPI_HOST"})},
      {"pt_BR/tavirel.1",
       Joined(kPortugueseSections, {"tavirel - pesquisa na web guiada por voz", "--help", "--version", "KALIMO.INI",
                                    "SERVICO", "XDG_CONFIG_HOME", "Alt+Ctrl+F9",
                                    "F9 Nas tr\xC3\xAAs primeiras perguntas", "WIKIPEDIA", "ENDERECO_SEARXNG",
                                    "ECO=N", "BRLAPI_HOST", "XDG_STATE_HOME"})},
      {"pt_BR/navelo.1",
       Joined(kPortugueseSections, {"navelo - leitor falado de p\xC3\xA1ginas da web", "--dump", "--whole-page",
                                    "--help", "--version", "Shift+H", "A Alterna entre o artigo e a p\xC3\xA1gina inteira",
                                    "Shift+F", "E, X, C, R, B", "Ctrl+L", "F9 O menu de configura\xC3\xA7\xC3\xB5" "es",
                                    "BRLAPI_HOST"})},
  };
  for (const ManualPage& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string source = KALIMO_DOCS "/man/" + page.file;
    const std::string installed = source + ".gz";
    // groff's own check, every warning on; -k reads the page's UTF-8.
    EXPECT_EQ(e2e::Shell("groff -k -ww -man -z " + Quote(source) + " 2>&1; echo $?"), "0\n");
    // man's, on the compressed page as it is installed (the check lintian makes).
    EXPECT_EQ(e2e::Shell("LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z " + Quote(installed) +
                         " 2>&1 >/dev/null; echo $?"),
              "0\n");
    const std::string shown = Squeezed(e2e::Shell("LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat -l " + Quote(installed) + " 2>&1"));
    for (const std::string& text : page.shown) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    // No word is broken at a line end (man marks the break with U+2010): a screen reader would
    // say a broken key or option as two words.
    EXPECT_EQ(shown.find("\xE2\x80\x90\n"), std::string::npos) << shown;
  }
}

}  // namespace
