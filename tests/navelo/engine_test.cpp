// Pages drawn by their scripts, read through the real browser engine (Debian's headless
// Chromium) from a local HTTP server: built by a script, filled by fetch() after the load, a
// link followed, a script-only button clicked; a server that never answers, Esc, the engine
// absent; and no engine left behind when navelo is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "navelo/engine.h"
#include "navelo/fetch.h"
#include "net/stand_in_server.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// Built by its script: nothing but a <noscript> without it.
const char kBuilt[] =
    "<html><head><title>Loja</title></head><body><div id=app></div>"
    "<noscript>Ative o JavaScript.</noscript><script>"
    "var app = document.getElementById('app');"
    "app.innerHTML = '<main><h1>Ofertas da semana</h1><p>Caf\\u00e9 torrado em promo\\u00e7\\u00e3o, "
    "pacote de meio quilo, s\\u00f3 hoje na loja do bairro.</p><p>Veja a <a href=\"/segunda.html\">segunda "
    "p\\u00e1gina</a>.</p><button type=button id=mais>Mostrar mais</button></main>';"
    "document.getElementById('mais').onclick = function() {"
    "  var p = document.createElement('p'); p.textContent = 'Ch\\u00e1 verde em lata, o mais pedido.';"
    "  document.querySelector('main').appendChild(p); };"
    "</script></body></html>";
// Filled by fetch() 300 ms after the load.
const char kFetched[] =
    "<html><head><title>Not\xC3\xAD" "cias</title></head><body><div id=news></div><script>"
    "window.addEventListener('load', function() { setTimeout(function() {"
    "  fetch('/dados.txt').then(function(r) { return r.text(); }).then(function(t) {"
    "    document.getElementById('news').innerHTML = '<article><h1>Chuva no sul</h1><p>' + t + '</p></article>'; });"
    "}, 300); });</script></body></html>";
const char kData[] = "A chuva voltou ao Rio Grande do Sul nesta semana, com alerta para as cidades da serra.";

// Processes of the group that are not zombies, from /proc/PID/stat: "pid (name) state ppid pgrp ...".
int RunningInGroup(pid_t group) {
  int running = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 && pgrp == group &&
        state != 'Z') {
      ++running;
    }
  }
  return running;
}

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(navelo::EngineInstalled()) << "install-deps installs chromium-headless-shell";
  }
  static void TearDownTestSuite() { navelo::EndEngine(); }
  void SetUp() override {
    site_ = scratch_.path() + "/site";
    fs::create_directories(site_);
    Fixture("loja.html", kBuilt, "text/html; charset=utf-8");
    Fixture("noticias.html", kFetched, "text/html; charset=utf-8");
    Fixture("dados.txt", kData, "text/plain; charset=utf-8");
    Fixture("segunda.html", "<title>Segunda</title><p>Texto da segunda.</p>", "text/html");
    Fixture("estatica.html", "<title>Est\xC3\xA1tica</title><h1>Sem scripts</h1><p>Texto simples.</p>", "text/html");
    Fixture("lenta.html", "<title>Lenta</title><p>Quase.</p><script src='/slow?seconds=60'></script>", "text/html");
    settings::ForgetRunValues();
    navelo::SetEngineLimit(20000);
  }
  void TearDown() override {
    settings::ForgetRunValues();
    navelo::SetFetchWait({});
  }
  void Fixture(const std::string& name, const std::string& body, const std::string& type) {
    std::ofstream(site_ + "/" + name + ".first", std::ios::binary) << body;
    std::ofstream(site_ + "/" + name + ".first.type") << type;
  }
  static std::string Text(const navelo::Document& document) {
    std::string all;
    for (const navelo::Line& line : document.lines) all += platform::Utf8ToCp1252(line.text) + "\n";
    return all;
  }

  testing_support::ScratchDir scratch_;
  std::string site_;
};

TEST_F(EngineTest, PagesDrawnByScriptsAreReadThroughTheEngineAndTheirLinksLeadOn) {
  testserver::StandInServer server(site_);
  struct Case {
    const char* page;
    const char* heading;
    const char* text;
  } cases[] = {
      {"/loja.html", "Ofertas da semana", "Caf\xe9 torrado em promo\xe7\xe3o"},
      {"/noticias.html", "Chuva no sul", "A chuva voltou ao Rio Grande do Sul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const navelo::PageResult result = navelo::FetchPage(server.Base() + c.page);
    ASSERT_TRUE(result.ok) << result.failure << " " << result.cause;
    EXPECT_TRUE(result.document.fromEngine);
    EXPECT_FALSE(result.document.needsScript);
    const std::string text = Text(result.document);
    EXPECT_NE(text.find(c.heading), std::string::npos) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_EQ(text.find("JavaScript"), std::string::npos) << text;
  }

  // The link the script wrote leads on, as any link does.
  const navelo::PageResult shop = navelo::FetchPage(server.Base() + "/loja.html");
  ASSERT_TRUE(shop.ok);
  ASSERT_EQ(shop.document.links.size(), 1u);
  EXPECT_EQ(shop.document.links[0].address, server.Base() + "/segunda.html");
  const navelo::PageResult second = navelo::FetchPage(shop.document.links[0].address);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.document.title, "Segunda");

  // A page without scripts never waits for the engine.
  const navelo::PageResult plain = navelo::FetchPage(server.Base() + "/estatica.html");
  ASSERT_TRUE(plain.ok);
  EXPECT_FALSE(plain.document.fromEngine);
}

TEST_F(EngineTest, AScriptOnlyButtonIsClickedInTheEngineAndThePageReadAgain) {
  testserver::StandInServer server(site_);
  const navelo::PageResult shop = navelo::FetchPage(server.Base() + "/loja.html");
  ASSERT_TRUE(shop.ok) << shop.failure;
  ASSERT_TRUE(navelo::EngineShows(shop.address));
  EXPECT_EQ(Text(shop.document).find("Ch\xe1 verde"), std::string::npos);
  const navelo::PageResult clicked = navelo::ClickWithEngine(0);
  ASSERT_TRUE(clicked.ok) << clicked.failure;
  EXPECT_NE(Text(clicked.document).find("Ch\xe1 verde em lata, o mais pedido."), std::string::npos);
  // A button that is not there is told.
  const navelo::PageResult missing = navelo::ClickWithEngine(5);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.failure, "Este bot\xe3o n\xe3o foi encontrado na p\xe1gina.");
}

TEST_F(EngineTest, AServerThatNeverAnswersIsToldAtTheLimitAndEscGivesUpTheWait) {
  testserver::StandInServer server(site_);
  navelo::SetEngineLimit(2500);
  int sounds = 0;
  navelo::SetFetchWait(net::HttpWait{nullptr, [&] { ++sounds; }});
  const auto start = std::chrono::steady_clock::now();
  const navelo::PageResult late = navelo::FetchWithEngine(server.Base() + "/lenta.html");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.failure, "O site demorou demais para responder.");
  EXPECT_GE(sounds, 1) << "the wait is heard";
  EXPECT_LT(waited, std::chrono::seconds(30)) << "the limit holds";

  int asked = 0;
  navelo::SetEngineLimit(20000);
  navelo::SetFetchWait(net::HttpWait{[&] { return ++asked > 10; }, nullptr});
  const navelo::PageResult given = navelo::FetchWithEngine(server.Base() + "/lenta.html");
  EXPECT_FALSE(given.ok);
  EXPECT_EQ(given.failure, "Carregamento cancelado.");

  // And the engine reads again after both.
  navelo::SetFetchWait({});
  EXPECT_TRUE(navelo::FetchWithEngine(server.Base() + "/segunda.html").ok);
}

TEST_F(EngineTest, WithoutTheEngineThePageSaysHowToGetItAndStaticPagesStillRead) {
  testserver::StandInServer server(site_);
  navelo::EndEngine();
  settings::SetRunValue("NAVELO", "MOTOR", scratch_.path() + "/sem/motor");
  EXPECT_FALSE(navelo::EngineInstalled());
  const navelo::PageResult shop = navelo::FetchPage(server.Base() + "/loja.html");
  ASSERT_TRUE(shop.ok);
  EXPECT_TRUE(shop.document.needsScript);
  const std::string text = Text(shop.document);
  EXPECT_NE(text.find("Esta p\xe1gina precisa de JavaScript"), std::string::npos) << text;
  EXPECT_NE(text.find("sudo apt install chromium-headless-shell"), std::string::npos) << text;
  const navelo::PageResult plain = navelo::FetchPage(server.Base() + "/estatica.html");
  ASSERT_TRUE(plain.ok);
  EXPECT_NE(Text(plain.document).find("Texto simples."), std::string::npos);

  // "Nunca": the engine is not asked even when it is there.
  settings::ForgetRunValues();
  settings::SetRunValue("NAVELO", "JAVASCRIPT", "NUNCA");
  const navelo::PageResult never = navelo::FetchPage(server.Base() + "/loja.html");
  ASSERT_TRUE(never.ok);
  EXPECT_FALSE(never.document.fromEngine);
  EXPECT_EQ(Text(never.document).find("sudo apt"), std::string::npos);
}

// Profiles of the engine in the runtime directory the test gives (engine-<pid>-...).
std::vector<std::string> Profiles(const std::string& runtime) {
  std::vector<std::string> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(runtime + "/navelo", error)) {
    found.push_back(entry.path().filename().string());
  }
  return found;
}

// navelo killed while the engine reads leaves no engine process behind, and its profile is
// removed when the engine starts next; navelo --dump prints the article of a page drawn by
// its script, and removes its own profile at the end.
TEST_F(EngineTest, AKilledNaveloLeavesNoEngineAndDumpPrintsTheDrawnArticle) {
  testserver::StandInServer server(site_);
  const std::string runtime = scratch_.path() + "/run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", scratch_.path() + "/config"},
                                                  {"XDG_RUNTIME_DIR", runtime}};

  // The slow page keeps the engine busy; navelo is killed meanwhile.
  Fixture("lenta.html", "<title>Lenta</title><div id=app></div><script src='/slow?seconds=60'></script>",
          "text/html");
  const pid_t navelo = e2e::Spawn({NAVELO_PROGRAM, "--dump", server.Base() + "/lenta.html"}, env,
                                  scratch_.path() + "/output");
  ASSERT_GT(navelo, 0);
  // The engine: navelo's child, leader of its own process group.
  pid_t engine = 0;
  for (int tries = 0; tries < 200 && engine == 0; ++tries) {
    const std::string children = e2e::Shell("pgrep -P " + std::to_string(navelo));
    if (!children.empty()) engine = std::stoi(children);
    else e2e::Sleep(50);
  }
  ASSERT_GT(engine, 0) << "the engine started";
  e2e::Sleep(1000);  // its own helpers started too
  EXPECT_EQ(::getpgid(engine), engine);
  ::kill(navelo, SIGKILL);
  EXPECT_EQ(e2e::WaitForExit(navelo, 10), 128 + SIGKILL);
  e2e::Sleep(1000);
  // Nothing of the group left running (an ended process that the system has not reaped yet,
  // a zombie, holds nothing and does not count).
  EXPECT_EQ(RunningInGroup(engine), 0) << e2e::Shell("ps -eo pid,pgid,stat,args");
  // Its profile could not be removed by a process killed outright.
  const std::vector<std::string> left = Profiles(runtime);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("engine-" + std::to_string(navelo) + "-")) << left[0];

  const e2e::Finished dumped = e2e::RunWithoutTerminal({NAVELO_PROGRAM, "--dump", server.Base() + "/noticias.html"},
                                                       env, scratch_.path(), 60);
  EXPECT_EQ(dumped.code, 0) << dumped.errors;
  EXPECT_NE(dumped.output.find("Chuva no sul\n"), std::string::npos) << dumped.output;
  EXPECT_EQ(dumped.output.substr(0, dumped.output.find('\n')), "Not\xC3\xAD" "cias");
  EXPECT_NE(dumped.output.find("A chuva voltou ao Rio Grande do Sul nesta semana"), std::string::npos) << dumped.output;
  // The killed one's profile went when the engine started again, this one's at its end.
  EXPECT_EQ(Profiles(runtime), std::vector<std::string>{});
}

}  // namespace
