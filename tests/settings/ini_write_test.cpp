// Writing one setting back into the user's KALIMO.INI: only that key changes, everything else
// of the file stays byte for byte, and a file that cannot be written is left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "console/console_fixture.h"
#include "settings/ini.h"
#include "settings/ini_write.h"
#include "support/e2e_support.h"

namespace {

using testing_support::SettingsSandbox;

// Exercises settings::WriteIniValue on real files in a per-test sandbox: a test sets up the
// settings file, writes a value, then compares the file's bytes, mode or location with what is
// expected. SetUp moves XDG_STATE_HOME into the sandbox, so Log() reads only what this test
// caused, and TearDown restores it. A written value is also held in memory for the run, so
// FromFile drops held values before reading, and only what reached the disk counts. The tests of
// failing writes also look for left-over temporaries and for the cause in the log.
class IniWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied before setenv runs, because the pointer getenv returned may not survive a change to
    // the environment.
    if (old) oldState_ = old;
    // Kept apart from the string so that a variable that was set but empty is restored as empty
    // instead of being removed.
    hadState_ = old != nullptr;
    ::setenv("XDG_STATE_HOME", (sandbox_.dir().path() + "/state").c_str(), 1);
  }
  void TearDown() override {
    if (hadState_) ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
  }
  std::string UserPath() const { return sandbox_.dir().path() + "/config/kalimo/KALIMO.INI"; }
  std::string Log() const { return e2e::ReadFile(sandbox_.dir().path() + "/state/kalimo/tavirel.log"); }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    // The mask drops the file-type bits and keeps the permission, setuid, setgid and sticky bits.
    // A missing file gives 0, which matches none of the modes expected below.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }
  // What the file itself says, without the values held for this run.
  static std::string FromFile(const char* section, const char* key) {
    // Without this a value that never reached the disk could still be returned. The held values
    // stay gone for the rest of the test, so check those first.
    settings::ForgetRunValues();
    return settings::ReadIniValue(section, key);
  }
  // Names of the directory's entries that are not the settings file (left-over temporaries).
  static std::string Strays(const std::string& dir) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // Every stray name is followed by a space, so an empty result means none, and a failed
      // comparison prints the names.
      if (entry.path().filename() != "KALIMO.INI") names += entry.path().filename().string() + " ";
    }
    return names;
  }

  // Runs body where permissions count: in this process, or, for the superuser (who writes
  // into read-only directories), in a child that has become an ordinary user and owns the
  // scratch directory.
  void AsOrdinaryUser(const std::function<void()>& body) {
    // The effective user decides, since that is what permission checks on files go by.
    if (::geteuid() != 0) {
      body();
      return;
    }
    constexpr uid_t kNobody = 65534;
    // The child works on a copy of memory: what body changes in captured variables never reaches
    // the parent, only files and the exit status do.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Ownership must change while the process is still root. lchown changes a link itself, not
      // the file it points to. Status 3 marks a failed preparation, as against 1 for failed
      // checks.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.dir().path())) {
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) std::_Exit(3);
      }
      // The iterator does not yield its starting directory, so that one is changed here. The group
      // goes before the user, because after setuid the process may no longer change its group.
      if (::chown(sandbox_.dir().path().c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
          ::setuid(kNobody) != 0) {
        std::_Exit(3);
      }
      body();
      // Leaves without running destructors or exit handlers, so the child neither cleans up the
      // sandbox the parent still needs nor goes on to the remaining tests. Its failures are
      // recorded only in its own memory, hence the exit code.
      std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WEXITSTATUS means something only after a normal exit; a child killed by a signal stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks (its output above)";
  }

  SettingsSandbox sandbox_;
  std::string oldState_;
  bool hadState_ = false;
};

TEST_F(IniWriteTest, OnlyTheKeyChangesOrIsAddedInItsSection) {
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    // Given in Windows-1252 whatever the file's encoding: \xE7\xE3 must land in a UTF-8 file as
    // \xC3\xA7\xC3\xA3.
    const char* value;
    // The whole file expected, so a changed line end, space or comment elsewhere fails the case
    // too.
    const char* after;
  } cases[] = {
      {"key present", "; escolha\n[TAVIREL]\nSERVICO=DUCKDUCKGO\nPROXY=\n\n[VIDEO]\nTERMINAL=S\n", "TAVIREL", "SERVICO",
       "SEARXNG", "; escolha\n[TAVIREL]\nSERVICO=SEARXNG\nPROXY=\n\n[VIDEO]\nTERMINAL=S\n"},
      {"CR LF, spacing and case kept", "[ Tavirel ]\r\n  Servico =  duckduckgo  \r\nX=1\r\n", "TAVIREL", "SERVICO",
       "BRAVE", "[ Tavirel ]\r\n  Servico =  BRAVE  \r\nX=1\r\n"},
      {"empty value", "[TAVIREL]\r\nCHAVE=\r\nX=1\r\n", "TAVIREL", "CHAVE", "abc", "[TAVIREL]\r\nCHAVE=abc\r\nX=1\r\n"},
      {"absent: below the section's last key", "[TAVIREL]\nA=1\n; nota\nB=2\n\n[VIDEO]\nC=3\n", "TAVIREL", "SERVICO",
       "BRAVE", "[TAVIREL]\nA=1\n; nota\nB=2\nSERVICO=BRAVE\n\n[VIDEO]\nC=3\n"},
      {"absent, CR LF", "[TAVIREL]\r\nA=1\r\n[VIDEO]\r\n", "TAVIREL", "SERVICO", "BRAVE",
       "[TAVIREL]\r\nA=1\r\nSERVICO=BRAVE\r\n[VIDEO]\r\n"},
      {"absent: below the comments that open a section", "[VIDEO]\n; um\n; dois\n\n; do TRADUTOR\n[TRADUTOR]\n",
       "VIDEO", "TERMINAL", "S", "[VIDEO]\n; um\n; dois\nTERMINAL=S\n\n; do TRADUTOR\n[TRADUTOR]\n"},
      {"missing section appended after a blank line", "[VIDEO]\r\nTERMINAL=S", "TRADUTOR", "VELOCIDADE", "4",
       "[VIDEO]\r\nTERMINAL=S\r\n\r\n[TRADUTOR]\r\nVELOCIDADE=4\r\n"},
      {"missing section after a blank line already there", "[VIDEO]\nTERMINAL=S\n\n", "TRADUTOR", "SAPI", "N",
       "[VIDEO]\nTERMINAL=S\n\n[TRADUTOR]\nSAPI=N\n"},
      {"empty file", "", "TAVIREL", "SERVICO", "BRAVE", "[TAVIREL]\nSERVICO=BRAVE\n"},
      {"commented-out duplicate left alone", "[TAVIREL]\n;SERVICO=GOOGLE\nSERVICO=BRAVE\n; SERVICO = SEARXNG\n",
       "TAVIREL", "SERVICO", "WIKIPEDIA", "[TAVIREL]\n;SERVICO=GOOGLE\nSERVICO=WIKIPEDIA\n; SERVICO = SEARXNG\n"},
      {"only commented out: added below it", "[TAVIREL]\nA=1\n  ; servico=GOOGLE\nB=2\n", "TAVIREL", "SERVICO",
       "BRAVE", "[TAVIREL]\nA=1\n  ; servico=GOOGLE\nSERVICO=BRAVE\nB=2\n"},
      {"only the first section of the name counts", "[TAVIREL]\nA=1\n[OUTRA]\nSERVICO=x\n[TAVIREL]\nSERVICO=y\n",
       "TAVIREL", "SERVICO", "BRAVE", "[TAVIREL]\nA=1\nSERVICO=BRAVE\n[OUTRA]\nSERVICO=x\n[TAVIREL]\nSERVICO=y\n"},
      {"last line without a line end", "[A]\nK=1", "A", "K", "2", "[A]\nK=2"},
      {"section header as the last line", "[A]", "A", "K", "2", "[A]\nK=2\n"},
      {"empty section means KALIMO", "[KALIMO]\nPGMKALIMO=/x\n", "", "TIMEOUT_REDE", "500",
       "[KALIMO]\nPGMKALIMO=/x\nTIMEOUT_REDE=500\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[TAVIREL]\nSERVICO=BRAVE\n", "TAVIREL", "SERVICO", "SEARXNG",
       "\xEF\xBB\xBF[TAVIREL]\nSERVICO=SEARXNG\n"},
      {"UTF-8 file: the value in UTF-8", "; configura\xC3\xA7\xC3\xB5" "es\n[TAVIREL]\nENDERECO=x\n", "TAVIREL",
       "ENDERECO", "http://busca.local/a\xE7\xE3o", "; configura\xC3\xA7\xC3\xB5" "es\n[TAVIREL]\nENDERECO=http://busca.local/a\xC3\xA7\xC3\xA3o\n"},
      {"ASCII file: the value in UTF-8", "[TAVIREL]\n", "TAVIREL", "ENDERECO", "a\xE7\xE3o",
       "[TAVIREL]\nENDERECO=a\xC3\xA7\xC3\xA3o\n"},
      {"Windows-1252 file stays Windows-1252", "; configura\xE7\xF5" "es\r\n[TAVIREL]\r\nENDERECO=x\r\n", "TAVIREL",
       "ENDERECO", "a\xE7\xE3o", "; configura\xE7\xF5" "es\r\n[TAVIREL]\r\nENDERECO=a\xE7\xE3o\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own content, not from what the previous case left.
    sandbox_.UserIni(c.before);
    ASSERT_TRUE(settings::WriteIniValue(c.section, c.key, c.value));
    EXPECT_EQ(e2e::ReadFile(UserPath()), c.after);
    // Also checks the way back: the UTF-8 cases must read as Windows-1252 again, and "  Servico =
    // BRAVE  " must read as "BRAVE".
    EXPECT_EQ(FromFile(c.section, c.key), c.value) << "read back as written";
  }
  EXPECT_EQ(Strays(sandbox_.dir().path() + "/config/kalimo"), "") << "no temporary file is left";
}

TEST_F(IniWriteTest, WithoutASettingsFileOneIsMadeForTheUserAloneAndAnExistingFileKeepsItsMode) {
  ASSERT_TRUE(settings::WriteIniValue("TAVIREL", "CHAVE", "segredo"));
  EXPECT_EQ(e2e::ReadFile(UserPath()), "[TAVIREL]\nCHAVE=segredo\n");
  // Owner only, so other users cannot read the key just stored.
  EXPECT_EQ(ModeOf(UserPath()), 0600u);

  ::chmod(UserPath().c_str(), 0644);
  // The mode was set to something other than the 0600 of a new file, so a write that swapped in a
  // new file without carrying the mode over would show.
  ASSERT_TRUE(settings::WriteIniValue("TAVIREL", "SERVICO", "BRAVE"));
  EXPECT_EQ(ModeOf(UserPath()), 0644u);
  EXPECT_EQ(e2e::ReadFile(UserPath()), "[TAVIREL]\nCHAVE=segredo\nSERVICO=BRAVE\n");
}

TEST_F(IniWriteTest, TheFileThatIsReadIsTheOneWritten) {
  // Only the start directory has one: it is written, and no file in the configuration
  // directory comes to hide it.
  const std::string start = sandbox_.StartIni("[TAVIREL]\nX=1\n");
  // The sandbox has no user file yet, so the start directory's file is the one in use.
  ASSERT_TRUE(settings::WriteIniValue("TAVIREL", "SERVICO", "BRAVE"));
  EXPECT_EQ(e2e::ReadFile(start), "[TAVIREL]\nX=1\nSERVICO=BRAVE\n");
  EXPECT_FALSE(std::filesystem::exists(UserPath()));

  // A settings file that is a link to the user's own copy elsewhere stays a link.
  const std::string kept = sandbox_.dir().Write("dotfiles/kalimo.ini", "[TAVIREL]\r\nSERVICO=GOOGLE\r\n");
  std::filesystem::create_directories(sandbox_.dir().path() + "/config/kalimo");
  // create_symlink throws if the name exists, so this relies on the write above not having made a
  // user file.
  std::filesystem::create_symlink(kept, UserPath());
  // Both files exist now; the one in the configuration directory is used, and the write must go
  // through the link.
  ASSERT_TRUE(settings::WriteIniValue("TAVIREL", "SERVICO", "SEARXNG"));
  // Renaming a new file over the link's own name would leave a regular file here.
  EXPECT_TRUE(std::filesystem::is_symlink(UserPath()));
  EXPECT_EQ(e2e::ReadFile(kept), "[TAVIREL]\r\nSERVICO=SEARXNG\r\n");
}

TEST_F(IniWriteTest, AFileThatCannotBeWrittenStaysAsItWasTheCauseIsLoggedAndTheChoiceHoldsForTheRun) {
  const std::string before = "[TAVIREL]\nSERVICO=DUCKDUCKGO\n";
  sandbox_.UserIni(before);
  const std::string dir = sandbox_.dir().path() + "/config/kalimo";
  ::chmod(dir.c_str(), 0555);
  // Mode 0555 denies writing even to the directory's owner, but not to root, hence the detour
  // through an ordinary user.
  AsOrdinaryUser([&] {
    const settings::IniWriteResult result = settings::WriteIniValue("TAVIREL", "CHAVE", "chave-secreta");
    EXPECT_FALSE(result.written);
    // The caller is given the cause, as the log is.
    EXPECT_NE(result.cause.find("could not save TAVIREL/CHAVE in "), std::string::npos) << result.cause;
    EXPECT_NE(result.cause.find(std::strerror(EACCES)), std::string::npos) << result.cause;
    EXPECT_EQ(result.cause.find("chave-secreta"), std::string::npos) << "a key is never told";
    // Read without FromFile on purpose, since dropping the held values would lose the very one
    // under test.
    EXPECT_EQ(settings::ReadIniValue("TAVIREL", "CHAVE"), "chave-secreta") << "the choice holds for this run";
  });
  ::chmod(dir.c_str(), 0755);
  // Checked after the directory is writable again, which the sandbox also needs for its removal.
  EXPECT_EQ(e2e::ReadFile(UserPath()), before);
  EXPECT_EQ(Strays(dir), "");
  const std::string log = Log();
  EXPECT_NE(log.find("TAVIREL/CHAVE"), std::string::npos) << log;
  EXPECT_NE(log.find(std::strerror(EACCES)), std::string::npos) << log;
  EXPECT_EQ(log.find("chave-secreta"), std::string::npos) << "a key is never logged";
  // With the held values dropped the key is absent, so the choice lasted only for the run.
  EXPECT_EQ(FromFile("TAVIREL", "CHAVE"), "");
}

TEST_F(IniWriteTest, AFullDiskLeavesTheOldFileWhole) {
  const std::string before = "[TAVIREL]\nSERVICO=DUCKDUCKGO\n";
  sandbox_.UserIni(before);
  // A file-size limit makes the write fail part way, as a full disk does.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct sigaction ignore {}, old {};
  // By default SIGXFSZ ends the process; when it is ignored, the write that passes the limit fails
  // with EFBIG instead.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  // Starts from the saved limits so that the hard limit stays put; lowering it could not be undone
  // without privileges.
  struct rlimit small = saved;
  small.rlim_cur = 1000;  // room for the log's line, not for the new file
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The new file would take 4039 bytes: 29 old ones plus "ENDERECO=", 4000 times x and a line end.
  // The result is only stored here, because the limit holds for the whole process and must be
  // lifted before any check can report or return.
  const bool written = settings::WriteIniValue("TAVIREL", "ENDERECO", std::string(4000, 'x')).written;
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(e2e::ReadFile(UserPath()), before);
  EXPECT_EQ(Strays(sandbox_.dir().path() + "/config/kalimo"), "");
  EXPECT_NE(Log().find(std::strerror(EFBIG)), std::string::npos) << Log();
}

TEST_F(IniWriteTest, AValueWithALineBreakIsNeverWritten) {
  const std::string before = "[TAVIREL]\nSERVICO=BRAVE\n";
  sandbox_.UserIni(before);
  EXPECT_FALSE(settings::WriteIniValue("TAVIREL", "ENDERECO", "http://a\n[KALIMO]\nPGMKALIMO=/tmp"));
  // The length is spelled out because a string built from the literal alone would stop at the zero
  // byte and hold just "a".
  EXPECT_FALSE(settings::WriteIniValue("TAVIREL", "ENDERECO", std::string("a\0b", 3)));
  EXPECT_EQ(e2e::ReadFile(UserPath()), before);
}

}  // namespace
