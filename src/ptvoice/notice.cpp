/*
 * Ends a half-written console row, writes the notice on its own row, then passes the same text to
 * the speaker if one is set.
 */
#include "ptvoice/notice.h"

#include "console/console.h"

namespace ptvoice {
namespace {
struct NoticeState {
  NoticeSpeaker speaker = nullptr;
};
NoticeState notices;
}  // namespace

void SetNoticeSpeaker(NoticeSpeaker speaker) { notices.speaker = speaker; }

void ShowVoiceNotice(std::string_view text) {
  if (console::WhereX() != 1) console::WriteLn();  // a row of its own
  console::WriteLn(text);
  if (notices.speaker) notices.speaker(text);
}

}  // namespace ptvoice
