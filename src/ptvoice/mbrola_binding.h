// The Portuguese voice's synthesizer: a shared library with MBROLA's 23 entry points,
// loaded at run time. The voice hands it phone lines and gets 16-bit mono samples at
// 16000 Hz, which go to the wave player in blocks or to the voice's output file.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ptvoice {

// Where samples go when the voice writes a file instead of speaking: the writer appends the
// bytes and says whether that worked. nullptr (the default) plays them.
using SampleFileWriter = bool (*)(const char* bytes, std::size_t count);
void MbrolaSetFileWriter(SampleFileWriter writer);

// Loads the library named by OREVATTS/MBROLA_LIB (default: ours, installed with the program)
// and looks up all 23 entry points; false, with nothing loaded, when either fails.
bool MbrolaLoad();
// A library path (native) that MbrolaLoad takes instead of the settings' choice: the build's
// own tools use the renderer they were built with, whatever a user's settings say. Empty goes
// back to the settings.
void MbrolaUseLibrary(std::string path);
void MbrolaUnload();
bool MbrolaLoaded();

// init_MBR with the database path: negative is failure (the caller then unloads).
int MbrolaInit(const std::string& database_path);
void MbrolaSetNoError(int flag);  // setNoError_MBR
void MbrolaSetVolumeRatio(float ratio);  // setVolumeRatio_MBR
void MbrolaClose();               // close_MBR

// Writes the lines, reads the samples back and hands them on; false when the synthesizer
// reported an error or the file could not be written (the rest is still synthesized).
bool SynthesizeLines(const std::vector<std::string>& lines);

}  // namespace ptvoice
