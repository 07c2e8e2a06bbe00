// End to end in the window back end, on an Xvfb display started here: navelo in a window of
// its own fetches a page from a local HTTP server and speaks, K and Enter follow its link (the
// server sees the request), Backspace returns and Esc ends it with exit code 0; and the same
// started by tavirel's Enter on a chosen result, after which tavirel, its window in front
// again, offers the menu and the closing question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "net/stand_in_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

bool Requested(const testserver::StandInServer& server, const std::string& path) {
  for (const testserver::LoggedRequest& request : server.Requests()) {
    if (request.path == path) return true;
  }
  return false;
}

class NaveloWindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(xvfb_.Start()) << "Xvfb could not be started or chose no display"; }
  static void TearDownTestSuite() { xvfb_.Stop(); }

  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty());
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/site"}) fs::create_directories(root_ + dir);
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << "[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
    const auto fixture = [&](const std::string& name, const std::string& body) {
      std::ofstream(root_ + "/site/" + name + ".first") << body;
      std::ofstream(root_ + "/site/" + name + ".first.type") << "text/html; charset=utf-8";
    };
    fixture("artigo.html", "<title>Artigo</title><h1>Gatos</h1><p>Leia a <a href='/segunda.html'>segunda</a>.</p>");
    fixture("segunda.html", "<title>Segunda</title><p>Fim.</p>");
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override {
    if (pid_ > 0) e2e::WaitForExit(pid_, 0);
    tap_.reset();
  }

  void Keys(const std::string& window, const std::string& keys) {
    xvfb_.Xdotool("key --window " + window + " --delay 40 " + keys);
  }

  static e2e::Xvfb xvfb_;
  testing_support::ScratchDir scratch_;
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
  pid_t pid_ = -1;
};

e2e::Xvfb NaveloWindowEndToEnd::xvfb_;

TEST_F(NaveloWindowEndToEnd, NaveloInItsWindowReadsFollowsALinkGoesBackAndEnds) {
  testserver::StandInServer site(root_ + "/site");
  tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
  pid_ = e2e::Spawn({NAVELO_PROGRAM, site.Base() + "/artigo.html"},
                    {{"DISPLAY", xvfb_.display()},
                     {"XDG_CONFIG_HOME", root_ + "/config"},
                     {"SDL_AUDIODRIVER", "disk"},
                     {"SDL_DISKAUDIOFILE", audioFile_}},
                    root_ + "/output", root_ + "/start");
  ASSERT_GT(pid_, 0);
  const std::string navelo = xvfb_.FindWindow("^Navelo$");
  ASSERT_FALSE(navelo.empty()) << e2e::ReadFile(root_ + "/output");
  xvfb_.Focus(navelo);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Requested(site, "/artigo.html"); }, 20));
  // It speaks (the title, then the reading).
  EXPECT_TRUE(e2e::WaitUntil([&] { return tap_->Size() > 20000; }, 20)) << "nothing heard";
  Keys(navelo, "ctrl+Home k Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Requested(site, "/segunda.html"); }, 20)) << "the link was not followed";
  Keys(navelo, "BackSpace");
  e2e::Sleep(500);
  // To the window in front, not by the window's id: the window is gone before the key is let go,
  // and a release sent to a window that no longer exists would leave Esc held down.
  xvfb_.Xdotool("key Escape");
  EXPECT_EQ(e2e::WaitForExit(pid_, 30), 0);
  pid_ = -1;
}

TEST_F(NaveloWindowEndToEnd, TavirelsEnterOpensNaveloInItsWindowAndTheMenuComesBackAfterIt) {
  const std::string recording = e2e::KnownStretch(e2e::DataRecording("tavirel/QBSELSIT"), 8000);
  if (recording.empty()) GTEST_SKIP() << "the message recordings are not built";
  const auto heard = [&](const std::string& name, size_t from) {
    const size_t end = tap_->WaitFor(e2e::KnownStretch(e2e::DataRecording("tavirel/" + name), 8000), from, 30);
    if (end == std::string::npos) ADD_FAILURE() << name << " not heard after sample " << from;
    return end;
  };
  testserver::StandInServer site(root_ + "/site");
  testserver::LocalServer search;
  const std::string url = site.Base() + "/artigo.html";
  search.QueueBytes("HTTP/1.0 200 OK\r\n\r\nresponse({\"responseData\": {\"results\":["
                    "{\"url\":\"" + url + "\",\"title\":\"Gatos\",\"content\":\"Miam\"}]}, \"responseStatus\": 200})");
  // navelo through a wrapper that gives it a sound file of its own: two programs writing one
  // file of SDL's disk driver would garble what the tap hears of tavirel.
  const std::string wrapper = root_ + "/navelo-com-som-proprio";
  std::ofstream(wrapper) << "#!/bin/sh\nSDL_DISKAUDIOFILE=" << root_ << "/navelo.raw exec " << NAVELO_PROGRAM << " \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
      << "[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" << search.Port() << "\nNAVEGADOR=" << wrapper
      << "\n[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
  tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
  pid_ = e2e::Spawn({TAVIREL_PROGRAM},
                    {{"DISPLAY", xvfb_.display()},
                     {"XDG_CONFIG_HOME", root_ + "/config"},
                     {"SDL_AUDIODRIVER", "disk"},
                     {"SDL_DISKAUDIOFILE", audioFile_}},
                    root_ + "/output", root_ + "/start");
  ASSERT_GT(pid_, 0);
  const std::string tavirel = xvfb_.FindWindow("^Tavirel$");
  ASSERT_FALSE(tavirel.empty()) << e2e::ReadFile(root_ + "/output");
  xvfb_.Focus(tavirel);
  size_t at = heard("QBOQUE", 0);
  xvfb_.Xdotool("type --window " + tavirel + " --delay 40 gatos");
  Keys(tavirel, "Return n 1 Return");
  at = heard("QBSELSIT", at);
  Keys(tavirel, "Return");
  at = heard("QBESCIGN", at);
  ASSERT_NE(at, std::string::npos);
  Keys(tavirel, "Return");

  const std::string navelo = xvfb_.FindWindow("^Navelo$");
  ASSERT_FALSE(navelo.empty()) << e2e::ReadFile(root_ + "/output");
  xvfb_.Focus(navelo);
  ASSERT_TRUE(e2e::WaitUntil([&] { return Requested(site, "/artigo.html"); }, 20));
  Keys(navelo, "ctrl+Home k Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return Requested(site, "/segunda.html"); }, 20)) << "the link was not followed";
  Keys(navelo, "BackSpace");
  e2e::Sleep(500);
  // To the window in front, not by the window's id: the window is gone before the key is let go,
  // and a release sent to a window that no longer exists would leave Esc held down.
  xvfb_.Xdotool("key Escape");
  EXPECT_TRUE(e2e::WaitUntil([&] { return xvfb_.Xdotool("search --name ^Navelo$").empty(); }, 20));

  // Back in tavirel's window: the menu again, then the closing question and the end.
  xvfb_.Focus(tavirel);
  at = heard("QBSELSIT", at);
  ASSERT_NE(at, std::string::npos);
  Keys(tavirel, "Escape");
  at = heard("QBMAISB", at);
  Keys(tavirel, "n");
  EXPECT_EQ(e2e::WaitForExit(pid_, 30), 0);
  pid_ = -1;
}

}  // namespace
