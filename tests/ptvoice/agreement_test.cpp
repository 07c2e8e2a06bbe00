// The voice's phones agree with eSpeak NG's Brazilian-Portuguese phonemes over 2000 words of
// Debian's word list (the draw of the diphone voice's check).
#include <gtest/gtest.h>

#include "agreement.h"
#include "platform/paths.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice_fixture.h"

namespace {

TEST(AgreementTest, PhonesAndStressAgreeWithESpeakNg) {
  const std::string list = "/usr/share/dict/brazilian";
  if (!platform::FileExists(list)) GTEST_SKIP() << "no word list (Debian package wbrazilian)";
  const std::string stem = ptvoice_testing::VoiceDataDir() + "portug";
  ASSERT_TRUE(ptvoice::LoadPronunciation(stem + ".nrl", stem + ".exc"));
  ptvoicecheck::AgreementResult result;
  ASSERT_TRUE(ptvoicecheck::MeasureAgreement(ptvoicecheck::ReadWords(list), 2000, 6, result));
  EXPECT_EQ(result.words, 2000u);
  EXPECT_LE(result.PhonemeErrorRate(), 5.0);
  EXPECT_GE(result.StressAgreement(), 97.0);
  ptvoice::FreePhoneRules();
}

}  // namespace
