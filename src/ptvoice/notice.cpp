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
  console::WriteLn(text);
  if (notices.speaker) notices.speaker(text);
}

}  // namespace ptvoice
