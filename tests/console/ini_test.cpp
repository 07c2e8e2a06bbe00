/*
 * Pins down how settings are looked up in INI files, by writing small files into a sandbox and
 * reading single keys back. The tests cover which file answers, how lines are parsed and
 * converted, how "@" in a value expands, and how built-in paths are mapped. Files are often
 * rewritten within a test, and the next read must give the new content with no reload call in
 * between.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "console/console_fixture.h"
#include "platform/paths.h"
#include "settings/ini.h"

namespace {

using testing_support::SettingsSandbox;

// Each test gets its own sandbox, which starts with no settings file in either directory.
class IniTest : public ::testing::Test {
 protected:
  SettingsSandbox sandbox_;
};

TEST_F(IniTest, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "");
  // The optional form tells a missing key from one that is present without a value, which the
  // plain string form cannot.
  EXPECT_FALSE(settings::ReadIniSetting("TAVIREL", "TAVIRELDIR").has_value());
  sandbox_.StartIni("[TAVIREL]\nOUTRA=1\n");
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "");
  EXPECT_EQ(settings::ReadIniValue("NENHUMA", "OUTRA"), "");
}

// The choice is made per file, not per key: once the user's file exists, SO_INICIO is not looked
// for in the start directory, although the user's file lacks it.
TEST_F(IniTest, UserConfigFileComesBeforeTheStartDirectory) {
  sandbox_.StartIni("[TAVIREL]\nTAVIRELDIR=inicio\nSO_INICIO=1\n");
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "inicio");
  sandbox_.UserIni("[TAVIREL]\nTAVIRELDIR=usuario\n");
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "usuario");
  // Only one of the two files is read.
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "SO_INICIO"), "");
}

TEST_F(IniTest, SettingsFileNameIsFoundInAnyCase) {
  sandbox_.dir().Write("start/kalimo.ini", "[A]\nB=c\n");
  EXPECT_EQ(settings::ReadIniValue("A", "B"), "c");
}

// The defaults, in contrast, are merged key by key. A key present in the user's file hides the
// default even with nothing after the equals sign, so CORTEFON3 does not fall back to 40.
TEST_F(IniTest, InstalledDefaultsAnswerOnlyKeysTheFileLacks) {
  sandbox_.DefaultsIni("[SINTETIZADOR]\nDIFONES3=vozpadrao\nCORTEFON3=40\n[VIDEO]\nCORLETRA=12\n");
  EXPECT_EQ(settings::ReadIniValue("SINTETIZADOR", "DIFONES3"), "vozpadrao");  // no user file at all
  sandbox_.UserIni("[SINTETIZADOR]\nDIFONES3=minhavoz\nCORTEFON3=\n");
  EXPECT_EQ(settings::ReadIniValue("SINTETIZADOR", "DIFONES3"), "minhavoz");
  EXPECT_EQ(settings::ReadIniValue("SINTETIZADOR", "CORTEFON3"), "");  // present but empty
  EXPECT_EQ(settings::ReadIniValue("video", "corletra"), "12");
  // Taking the defaults away makes CORLETRA disappear, which proves that the 12 came from them.
  settings::SetIniDefaultsFile("");
  EXPECT_EQ(settings::ReadIniValue("VIDEO", "CORLETRA"), "");
}

TEST_F(IniTest, SyntaxCaseBlanksCommentsAndDuplicates) {
  sandbox_.UserIni(
      "\xEF\xBB\xBF; comentario\r\n"
      "SEMSECAO=1\r\n"
      "[ Tavirel ]\r\n"
      "  Servidor  =  exemplo.com.br  \r\n"
      "linha sem igual\r\n"
      ";PORTA=99\r\n"
      "porta=8080\r\n"
      "PORTA=9090\r\n"
      "VAZIO=\r\n"
      "IGUAL=a=b\r\n"
      "[OUTRA]\r\n"
      "X=1\r\n"
      "[TAVIREL]\r\n"
      "TARDE=nao\r\n"
      "[KALIMO]\r\n"
      "TIMEOUT_REDE=500\r\n");
  // The first match wins: PORTA gives 8080, since the line with 99 is a comment and 9090 is a
  // duplicate. A value starts after the first equals sign, so IGUAL keeps "a=b". TARDE is not
  // found, because only the first of the two TAVIREL sections is searched. Blanks around section
  // names, keys and values are dropped, as are the carriage returns.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"TAVIREL", "SERVIDOR", "exemplo.com.br"}, {"tavirel", "Porta", "8080"},  {"TAVIREL", "VAZIO", ""},
      {"TAVIREL", "IGUAL", "a=b"},               {"TAVIREL", "TARDE", ""},      {"", "SEMSECAO", ""},
      {"", "TIMEOUT_REDE", "500"},               {"OUTRA", "X", "1"},           {"TAVIREL", "linha sem igual", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings::ReadIniValue(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST_F(IniTest, AccentedNamesCompareWithoutCase) {
  // These bytes are Windows-1252 capitals, whose small forms are 0x20 higher: C7 and E7, C3 and
  // E3, CD and ED. A comparison that folds only ASCII letters would fail here.
  sandbox_.UserIni("[CONFIGURA\xC7\xC3O]\nN\xCDVEL=2\n");
  EXPECT_EQ(settings::ReadIniValue("configura\xE7\xE3o", "n\xEDvel"), "2");
}

TEST_F(IniTest, Utf8FilesAreReadAsWindows1252) {
  // The UTF-8 pair C3 A9 must come back as the single byte E9. In the second file E9 stands before
  // a line end, which is not valid UTF-8, so it must pass through unchanged.
  sandbox_.UserIni("[TAVIREL]\nTAVIRELDIR=/home/jos\xC3\xA9/som\n");
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "/home/jos\xE9/som");
  sandbox_.UserIni("[TAVIREL]\nTAVIRELDIR=c:\\jos\xE9\n");  // already Windows-1252
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "TAVIRELDIR"), "c:\\jos\xE9");
}

TEST_F(IniTest, ValuesAreCutAt254Characters) {
  sandbox_.UserIni("[A]\nLONGO=" + std::string(300, 'v') + "\n");
  EXPECT_EQ(settings::ReadIniValue("A", "LONGO"), std::string(254, 'v'));
}

TEST_F(IniTest, AtStandsForTheProgramDirectory) {
  // An "@" expands anywhere in the value, and more than once, but only before a slash or backslash
  // or at the very end; in "a@b" it stays. The separator after it is kept as written, so "@/som"
  // becomes "d:\prog/som".
  struct Case {
    const char* value;
    const char* expanded;
  } cases[] = {
      {"@\\som\\", "d:\\prog\\som\\"},
      {"x@\\y", "xd:\\prog\\y"},
      {"a@b", "a@b"},
      {"@", "d:\\prog"},
      {"@/som", "d:\\prog/som"},
      {"@\\a\\@\\b", "d:\\prog\\a\\d:\\prog\\b"},
      {"sem arroba", "sem arroba"},
  };
  for (const Case& c : cases) {
    sandbox_.UserIni(std::string("[KALIMO]\nPGMKALIMO=d:\\prog\n[T]\nV=") + c.value + "\n");
    EXPECT_EQ(settings::ReadIniValue("T", "V"), c.expanded) << c.value;
  }
}

TEST_F(IniTest, AtFallsBackToTheStartDirectory) {
  const std::string start = settings::StartDir;
  // The program directory is unusable when it starts with "@" itself, as that would need its own
  // expansion. A null entry leaves the key out altogether.
  const char* programs[] = {"", "@\\outro", nullptr};
  for (const char* program : programs) {
    std::string ini = "[T]\nV=@\\som\n";
    if (program) ini += std::string("[KALIMO]\nPGMKALIMO=") + program + "\n";
    sandbox_.UserIni(ini);
    EXPECT_EQ(settings::ReadIniValue("T", "V"), start + "\\som") << (program ? program : "(absent)");
  }
  // The expansion's own text is not examined again.
  sandbox_.UserIni("[KALIMO]\nPGMKALIMO=p@\\q\n[T]\nV=@\\r\n");
  // Here the "@" is not the first character, so the directory is used as it stands: "p@\q"
  // followed by "\r".
  EXPECT_EQ(settings::ReadIniValue("T", "V"), "p@\\q\\r");
}

TEST_F(IniTest, UnreadableFilesAreNotAnError) {
  // A directory where the file should be.
  std::filesystem::create_directories(sandbox_.dir().path() + "/start/KALIMO.INI");
  EXPECT_EQ(settings::ReadIniValue("A", "B"), "");
  std::string path = sandbox_.UserIni("[A]\nB=c\n");
  ::chmod(path.c_str(), 0);
  // Root can read a file of mode 0, so the check below would fail there for no fault of the
  // reader.
  if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that read anything";
  EXPECT_EQ(settings::ReadIniValue("A", "B"), "");
}

TEST_F(IniTest, SystemValueIgnoresTheStartDirectory) {
  sandbox_.StartIni("[TRADUTOR]\nDIRLETRAS=inicio\n");
  // The third argument is the fallback, returned here because the key exists only in the start
  // directory's file.
  EXPECT_EQ(settings::ReadSystemIniValue("TRADUTOR", "DIRLETRAS", "c:\\tesmar\\som\\letras\\"),
            "c:\\tesmar\\som\\letras\\");
  sandbox_.UserIni("[TRADUTOR]\nDIRLETRAS=@\\letras\n");
  // This lookup returns the text raw: "@" is not expanded as ReadIniValue would do.
  EXPECT_EQ(settings::ReadSystemIniValue("TRADUTOR", "DIRLETRAS", "x"), "@\\letras");
}

TEST_F(IniTest, BuiltInDefaultPathsMapToTheDataDirectory) {
  platform::SetDataDir(sandbox_.dir().path() + "/share/kalimo");
  sandbox_.dir().Write("share/kalimo/Som/Letras/_97.wav", "x");
  // The "c:\tesmar" prefix gives way to the data directory, and the lower-case "som\letras" must
  // find the folders as they are spelled on disk.
  EXPECT_EQ(platform::NativePath("c:\\tesmar\\som\\letras\\_97.wav"),
            sandbox_.dir().path() + "/share/kalimo/Som/Letras/_97.wav");
  // The data directory is global and the sandbox does not restore it, so it is reset here for
  // later tests. The check above is an EXPECT, so this line runs even when it fails.
  platform::SetDataDir("");
}

}  // namespace
