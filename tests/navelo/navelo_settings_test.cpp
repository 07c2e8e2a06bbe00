// F9 in navelo's reader: the settings menu over the page, then the page as it was, its current
// row read again, and the choice in force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/editor_fixture.h"
#include "navelo/engine.h"
#include "navelo/reader.h"
#include "platform/headless_backend.h"
#include "settings/ini.h"
#include "speech/state.h"

namespace editor_testing {
namespace {

using Strings = std::vector<std::string>;

Strings said;
void OnSaid(std::string_view text) { said.emplace_back(text); }

class NaveloSettingsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    navelo::Reader = navelo::ReaderState{};
    navelo::SetSpokenObserver(&OnSaid);
  }
  void TearDown() override {
    navelo::SetSpokenObserver(nullptr);
    navelo::Reader = navelo::ReaderState{};
    EditorTest::TearDown();
  }
  static Strings Rows() {
    Strings rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(platform::HeadlessRow(r));
    return rows;
  }
};

TEST_F(NaveloSettingsTest, F9OpensTheMenuAndThePageComesBackWithTheChoiceInForce) {
  const std::string page = settings_.dir().Write("pagina.html", "<title>Gatos</title><p>Um.</p><p>Dois.</p>");
  Strings before, during, after;
  size_t saidBefore = 0;
  Press(vk::kDown);
  Then([&] {
    before = Rows();
    saidBefore = said.size();
  });
  Press(kF9);
  Then([&] { during = Rows(); });
  Press(vk::kDown, 0);  // Voz
  Press(vk::kDown, 0);  // Velocidade da fala
  Press(vk::kDown, 0);  // Eco das letras
  Type("\r");
  Press(vk::kDown, 0);  // Desligado
  Type("\r\x1b");       // chosen; the menu left
  Then([&] { after = Rows(); });
  Type("\x1b");         // and navelo too
  EXPECT_EQ(navelo::RunReader(page), 0);
  EXPECT_TRUE(script.empty());

  EXPECT_EQ(during[1].substr(0, 14), "Configura\xE7\xF5" "es ");
  EXPECT_EQ(during[6].substr(0, 22), "P\xE1ginas com JavaScript");
  EXPECT_EQ(during[7].substr(0, 6), "Voltar");
  EXPECT_EQ(after, before) << "the page as it was";
  ASSERT_GT(said.size(), saidBefore);
  EXPECT_EQ(said.back(), "Dois.") << "the current row read again";
  EXPECT_FALSE(speech::EchoTyping);
  settings::ForgetRunValues();
  EXPECT_EQ(settings::ReadIniValue("TRADUTOR", "ECO"), "N");
}

// When pages go through the browser engine: chosen in F9, kept for navelo's next pages.
TEST_F(NaveloSettingsTest, F9ChoosesWhenPagesAreReadWithJavaScript) {
  const std::string page = settings_.dir().Write("pagina.html", "<title>Gatos</title><p>Um.</p>");
  EXPECT_EQ(navelo::EngineSetting(), navelo::EngineUse::kAutomatic);
  Press(kF9);
  for (int i = 0; i < 4; ++i) Press(vk::kDown, 0);  // Páginas com JavaScript
  Type("\r");
  Press(vk::kEnd, 0);  // Nunca
  Type("\r\x1b\x1b");
  EXPECT_EQ(navelo::RunReader(page), 0);
  settings::ForgetRunValues();
  EXPECT_EQ(settings::ReadIniValue("NAVELO", "JAVASCRIPT"), "NUNCA");
  EXPECT_EQ(navelo::EngineSetting(), navelo::EngineUse::kNever);
}

}  // namespace
}  // namespace editor_testing
