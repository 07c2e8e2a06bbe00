// Our MBROLA-compatible renderer, through its entry points: the input is either phone lines
// (first byte even) written in pieces, with flushes and reads between them, or the bytes of a
// database file (first byte odd) that init_MBR must refuse or load without reading outside it.
// Whatever the input, what comes out is bounded by the durations the lines asked for.
// FUZZ_LIBS: kalimo_mbrola
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mbrola/database_format.h"
#include "mbrola/mbrola_api.h"

namespace {

std::string databasePath;
std::string scratchPath;

// A small voice: "_", "a" and "s", every diphone, 100 Hz.
std::string SmallDatabase() {
  mbrola::DatabaseContent db;
  db.info = "fuzz voice";
  for (const char* l : {"_", "a", "s"}) {
    for (const char* r : {"_", "a", "s"}) {
      mbrola::DiphoneData d;
      d.left = l;
      d.right = r;
      for (int t = 0; t < 640; ++t) d.samples.push_back(static_cast<int16_t>(3000 * std::sin(t * 0.3)));
      d.boundary = 320;
      for (uint32_t t = 0; t < 640; t += 160) d.marks.push_back({t, 160, l[0] == 'a' || r[0] == 'a'});
      db.diphones.push_back(d);
    }
  }
  return mbrola::SerializeDatabase(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  databasePath = dir + "/fuzz_mbrola_" + std::to_string(::getpid()) + ".db";
  scratchPath = dir + "/fuzz_mbrola_scratch_" + std::to_string(::getpid()) + ".db";
  std::ofstream(databasePath, std::ios::binary) << SmallDatabase();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<short> buffer(4096);
  if (data[0] & 1) {
    std::ofstream(scratchPath, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                                       static_cast<std::streamsize>(size - 1));
    if (init_MBR(scratchPath.data()) == 0) {
      std::string lines = "_ 20\na 50 50 120\ns 30\na 40\n_ 20\n";
      write_MBR(lines.data());
      flush_MBR();
      while (read_MBR(buffer.data(), 4096) > 0) {
      }
    }
    close_MBR();
    return 0;
  }
  if (init_MBR(databasePath.data()) != 0) std::abort();
  setNoError_MBR(data[0] & 2);
  // Pieces of the input up to each "!" are written one by one; "!!" flushes.
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  long samples = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('!', start);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(start, end - start);
    write_MBR(piece.data());
    if (end + 1 < text.size() && text[end + 1] == '!') flush_MBR();
    for (int n; (n = read_MBR(buffer.data(), 4096)) > 0;) samples += n;
    if (lastError_MBR() != 0) reset_MBR();
    start = end + 1;
  }
  flush_MBR();
  for (int n; (n = read_MBR(buffer.data(), 4096)) > 0;) samples += n;
  // No phone lasts more than a minute and every line holds at least four bytes.
  if (samples > static_cast<long>(size / 4 + 1) * 60 * 16000) std::abort();
  close_MBR();
  return 0;
}
