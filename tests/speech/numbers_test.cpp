// Number words, and numbers, the time and the date heard as joined recordings.
#include <gtest/gtest.h>

#include "platform/audio_capture.h"
#include "speech/numbers.h"
#include "speech_fixture.h"

namespace speech_testing {
namespace {

// Compares what the number, time and date functions say with what is expected, first as text and
// then as sound. A number becomes Portuguese words, each word names a recording, and the
// recordings are joined into one sound as far as the buffer allows. The expected lists hold one
// entry per sound, with a plus between joined recordings. Taking the events empties their list, so
// one call's events are taken before the next call speaks.
TEST(SpokenNumber, ReadsNumbersAsPortugueseWords) {
  // The strings are broken after \xF5 because a hex escape goes on over every hex digit that
  // follows, and the e of es is one.
  const std::pair<int64_t, std::string> cases[] = {
      {0, "zero"},
      {5, "cinco"},
      {17, "dezessete"},
      {20, "vinte"},
      {100, "cem"},
      {105, "cento e cinco"},
      {110, "cento e dez"},
      {200, "duzentos"},
      {342, "trezentos e quarenta e dois"},
      {1000, "mil "},
      {1200, "mil e duzentos"},
      {1250, "mil e duzentos e cinquenta"},
      {2000, "dois mil "},
      {21000, "vinte e um mil "},
      {100100, "cem mil e cem"},
      {123456, "cento e vinte e tres mil e quatrocentos e cinquenta e seis"},
      {1000000, "um milh\xE3o "},
      {2000005, "dois milh\xF5" "es e cinco"},
      {1001000, "um milh\xE3o e um mil "},
      {1000000000000, "um trilh\xE3o "},
      {999999999999999,
       "novecentos e noventa e nove trilh\xF5" "es novecentos e noventa e nove bilh\xF5" "es "
       "novecentos e noventa e nove milh\xF5" "es novecentos e noventa e nove mil "
       "e novecentos e noventa e nove"},
      {-1, ""},
      {1000000000000000, ""},
  };
  // Fifteen digits is the limit; a longer or negative number gives an empty text. 1000 is plain
  // mil, but 1001000 has um mil after its million, and both keep the blank after mil though no
  // words follow.
  for (const auto& [n, words] : cases) EXPECT_EQ(speech::SpokenNumber(n), words) << n;
}

TEST(SpokenNumber, StepsTakeDigitTextsAndRefuseOthers) {
  EXPECT_EQ(speech::SpokenHundreds("342"), "trezentos e quarenta e dois");
  EXPECT_EQ(speech::SpokenHundreds("000"), "");
  EXPECT_EQ(speech::SpokenHundreds("019"), "dezenove");
  EXPECT_EQ(speech::SpokenHundreds("34"), "");
  EXPECT_EQ(speech::SpokenHundreds("3x2"), "");
  // The number is cut from the left into five groups of three digits, counted from 0: group 3 of
  // 000000000001000 is 001, the thousands. An index of 5 or a text of another length gives
  // nothing.
  EXPECT_EQ(speech::SpokenGroup("000000000001000", 3), "um mil ");
  EXPECT_EQ(speech::SpokenGroup("000002000000000", 1), "dois bilh\xF5" "es ");
  EXPECT_EQ(speech::SpokenGroup("000000000000042", 4), "quarenta e dois");
  EXPECT_EQ(speech::SpokenGroup("000000000000042", 2), "");
  EXPECT_EQ(speech::SpokenGroup("000000000000042", 5), "");
  EXPECT_EQ(speech::SpokenGroup("42", 0), "");
}

TEST(NumberWordRecording, NamesWithoutTildeCutToEightCharacters) {
  struct Case {
    const char* word;
    bool feminineLast;
    const char* name;
  } cases[] = {
      {"um", false, "_um"},          {"um", true, "_uma"},
      {"dois", true, "_duas"},       {"tres", true, "_tres"},
      {"dezessete", false, "_dezeset"}, {"dezesseis", false, "_dezesse"},
      {"quatrocentos", false, "_quatroc"}, {"milh\xE3o", false, "_milhao"},
      {"milh\xF5" "es", false, "_milhoes"}, {"trilh\xF5" "es", false, "_trilhoe"},
  };
  // An underscore and at most seven letters make the name, with ã and õ written a and o. A plain
  // cut would give dezessete the same _dezesse as dezesseis, so it gets _dezeset. The feminine
  // flag changes um and dois and leaves tres alone.
  for (const Case& c : cases) EXPECT_EQ(speech::NumberWordRecording(c.word, c.feminineLast), c.name) << c.word;
}

class NumbersTest : public SpeechTest {};

TEST_F(NumbersTest, NumberWordsAreJoinedIntoOneSound) {
  struct Case {
    int64_t n;
    bool feminine;
    std::vector<std::string> heard;
  } cases[] = {
      {17, false, {"_dezeset"}},
      {19, false, {"_dezenov"}},
      {1000000, false, {"_um+_milhao"}},
      {2000000, false, {"_dois+_milhoes"}},
      {21, true, {"_vinte+_e+_uma"}},
      {1000001, true, {"_um+_milhao+_e+_uma"}},  // only the last word changes
      {2002, true, {"_dois+_mil+_e+_duas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The blank at the end of um milhão must not add an event. For 2002 the flag turns only the
    // final dois into duas; the one before mil stays masculine.
    speech::PlayNumberWords(speech::SpokenNumber(c.n), c.feminine);
    EXPECT_EQ(TakeEvents(), c.heard);
  }
}

TEST_F(NumbersTest, JoinedSoundHoldsAtMost30000SamplesAndSkipsWhatCannotBeRead) {
  const auto& dir = settings_.dir();
  dir.Write("som/letras/_dois.wav", Recording("_dois", 20000));
  dir.Write("som/letras/_mil.wav", Recording("_mil", 9000));
  dir.Write("som/letras/_e.wav", Recording("_e", 40000));
  dir.Write("som/letras/_tres.wav", Bytes("RIFF", 4));  // shorter than a header
  std::filesystem::remove(lettersDir_ + "/_quatro.wav");

  // 20001 + 9001 samples fit; the next word starts a second sound.
  speech::PlayNumberWords("dois mil dois", false);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"_dois+_mil", "_dois"}));

  // A recording longer than the buffer is taken up to the buffer's end.
  speech::PlayNumberWords("e", false);
  const auto& blocks = platform::CapturedAudio().blocks;
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().length, 30000u);
  TakeEvents();

  // The four-byte file and the missing one are passed over without breaking the sound, so cinco
  // and seis still join.
  speech::PlayNumberWords("tres cinco quatro seis", false);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"_cinco+_seis"}));
}

TEST_F(NumbersTest, TimeIsReadInHoursAndMinutes) {
  struct Case {
    int hour, minute;
    std::vector<std::string> heard;
  } cases[] = {
      {0, 0, {"_zero", "_hora"}},
      {1, 1, {"_uma", "_hora", "_um", "_minuto"}},
      {2, 0, {"_duas", "_horas"}},
      {21, 2, {"_vinte+_e+_uma", "_horas", "_dois", "_minutos"}},
      {13, 45, {"_treze", "_horas", "_quarent+_e+_cinco", "_minutos"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // Hours take the feminine forms and minutes the masculine, so 21:02 has uma and dois. Hours 0
    // and 1 use the singular _hora, and a minute of 0 is left out.
    speech::SayTimeOf(c.hour, c.minute);
    EXPECT_EQ(TakeEvents(), c.heard);
  }
}

TEST_F(NumbersTest, DateIsReadWithWeekdayDayMonthAndYear) {
  struct Case {
    int day, month, year;
    std::vector<std::string> heard;
  } cases[] = {
      {7, 6, 2009, {"_Domingo", "_sete", "_de", "_Junho", "_de", "_dois+_mil", "_e", "_nove"}},
      {1, 9, 1999, {"_Quarta", "_primeir", "_de", "_Setembr", "_de", "_noventa+_e+_nove"}},
      {15, 3, 2000, {"_Quarta", "_quinze", "_de", "_Marco", "_de", "_dois+_mil"}},
      {1, 1, 2100, {"_Sexta", "_primeir", "_de", "_Janeiro", "_de", "_dois+_mil", "_e"}},
      {29, 2, 2000, {"_Terca", "_vinte+_e+_nove", "_de", "_Feverei", "_de", "_dois+_mil"}},
      {31, 12, 2024, {"_Terca", "_trinta+_e+_um", "_de", "_Dezembr", "_de", "_dois+_mil", "_e", "_vinte+_e+_quatro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.month) + "/" + std::to_string(c.year));
    // Day 1 has its own recording, _primeir, instead of _um. 1999 is read by its last two digits,
    // while 2009 is dois mil, e and nove as three separate sounds.
    speech::SayDateOf(c.day, c.month, c.year);
    EXPECT_EQ(TakeEvents(), c.heard);
  }
}

TEST(DayOfWeek, FollowsTheGregorianCalendar) {
  // Sunday counts as 0, so Monday 1 January 1900 is 1.
  EXPECT_EQ(speech::DayOfWeek(1, 1, 1900), 1);
  EXPECT_EQ(speech::DayOfWeek(1, 3, 1600), 3);
  EXPECT_EQ(speech::DayOfWeek(1, 1, 1970), 4);
  EXPECT_EQ(speech::DayOfWeek(28, 2, 2100), 0);
  EXPECT_EQ(speech::DayOfWeek(1, 3, 2100), 1);  // 2100 is no leap year
}

TEST_F(NumbersTest, CurrentTimeAndDateAreReadInTheirOrder) {
  // Read the clock around the call; a minute turning over in between is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const console::TimeParts before = console::GetTimeParts();
    speech::SayTime();
    const console::TimeParts after = console::GetTimeParts();
    // Taken before the clock is compared, so an abandoned try leaves no events for the next one.
    std::vector<std::string> heard = TakeEvents();
    if (before.hour != after.hour || before.minute != after.minute) continue;
    speech::SayTimeOf(before.hour, before.minute);
    EXPECT_EQ(heard, TakeEvents());
    break;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    const console::DateParts before = console::GetDateParts();
    speech::SayDate();
    const console::DateParts after = console::GetDateParts();
    std::vector<std::string> heard = TakeEvents();
    // The day alone is enough: a new month or year coming in between changes the day as well.
    if (before.day != after.day) continue;
    speech::SayDateOf(before.day, before.month, before.year);
    EXPECT_EQ(heard, TakeEvents());
    break;
  }
}

}  // namespace
}  // namespace speech_testing
