// Notices of the Portuguese voice (a faulty prosody file): a console row, and spoken by the
// speech layer when it has handed over a speaker.
#pragma once
#include <string_view>

namespace ptvoice {

using NoticeSpeaker = void (*)(std::string_view text);
// nullptr: the row alone.
void SetNoticeSpeaker(NoticeSpeaker speaker);
void ShowVoiceNotice(std::string_view text);

}  // namespace ptvoice
