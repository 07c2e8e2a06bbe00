// Stand-in until the synthesizer binding is built: no library can be loaded, so the voice
// is simply not available.
#include "ptvoice/mbrola_binding.h"

namespace ptvoice {

void MbrolaSetFileWriter(SampleFileWriter) {}
bool MbrolaLoad() { return false; }
void MbrolaUnload() {}
bool MbrolaLoaded() { return false; }
int MbrolaInit(const std::string&) { return -1; }
void MbrolaSetNoError(int) {}
void MbrolaClose() {}
bool SynthesizeLines(const std::vector<std::string>&) { return false; }

}  // namespace ptvoice
