/*
 * Feeds small source texts to ParseRecordingSources and checks the entries and errors that come
 * back. The first test pins the fields of a well-formed source. The second asks only that each
 * faulty source brings some error, then checks the line number in one message.
 */
#include "recording_source.h"

#include <gtest/gtest.h>

namespace recordings {
namespace {

TEST(RecordingSources, ReadsSpeechTonesAndCapitals) {
  // Six lines give four entries: the comment and the blank line yield none, and either a tab or
  // spaces may end a name.
  ParsedSources parsed = ParseRecordingSources(
      "# comment\n"
      "\n"
      "_97\ta\r\n"
      "_65      ^ a\n"
      "QBINIC   Acesso r\xC3\xA1pido ao Google, vers\xC3\xA3o  \n"
      "dtmf_#   @tone 941 1477 0.15\n");
  // front() is evaluated only when the assertion fails, so an empty list is not read.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  ASSERT_EQ(parsed.entries.size(), 4u);

  EXPECT_EQ(parsed.entries[0].name, "_97");
  EXPECT_EQ(parsed.entries[0].text, "a");  // no carriage return left from a CRLF line
  EXPECT_FALSE(parsed.entries[0].raised_pitch);
  // Lines count from 1, skipped ones included.
  EXPECT_EQ(parsed.entries[0].line, 3);

  EXPECT_EQ(parsed.entries[1].text, "a");
  EXPECT_TRUE(parsed.entries[1].raised_pitch);

  EXPECT_EQ(parsed.entries[2].text, "Acesso r\xC3\xA1pido ao Google, vers\xC3\xA3o");

  const RecordingSource& tone = parsed.entries[3];
  EXPECT_EQ(tone.name, "dtmf_#");
  EXPECT_EQ(tone.kind, RecordingSource::Kind::Tone);
  EXPECT_DOUBLE_EQ(tone.low_hz, 941);
  EXPECT_DOUBLE_EQ(tone.high_hz, 1477);
  EXPECT_DOUBLE_EQ(tone.seconds, 0.15);
}

TEST(RecordingSources, RejectsLinesThatWouldMakeBadFiles) {
  struct Case {
    const char* source;
    const char* why;
  };
  const Case cases[] = {
      {"../x  texto\n", "a name that leaves the output directory"},
      {"a/b  texto\n", "a separator in the name"},
      {"_97\n", "no text"},
      {"_65  ^\n", "a capital mark without text"},
      {"_de  de\n_DE  de\n", "two names that differ only in case"},
      {"dtmf_1  @tone 697\n", "a tone without all its values"},
      {"dtmf_1  @tone 697 9000 0.1\n", "a frequency the sample rate cannot carry"},
      {"dtmf_1  @tone 697 1209 0\n", "a tone of no length"},
      {"dtmf_1  @tone 697 1209 0.1 extra\n", "text after the tone values"},
      {"dtmf_1  @beep\n", "an unknown generator"},
  };
  for (const Case& c : cases) {
    ParsedSources parsed = ParseRecordingSources(c.source);
    EXPECT_FALSE(parsed.errors.empty()) << c.why;
  }
  // The error names the line, so the source can be mended.
  ParsedSources parsed = ParseRecordingSources("# x\n_1  um\n_1  um\n");
  // The first _1 is accepted; only its repeat is reported.
  ASSERT_EQ(parsed.errors.size(), 1u);
  // rfind from position 0 can match only at the start, so 0 means the message begins with this
  // text.
  EXPECT_EQ(parsed.errors[0].rfind("line 3:", 0), 0u) << parsed.errors[0];
}

}  // namespace
}  // namespace recordings
