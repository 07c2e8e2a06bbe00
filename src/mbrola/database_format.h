// The renderer's diphone database file, shared by the renderer (reading) and the database
// builder and tests (writing). All numbers little-endian:
//
//   header   "KMBRDB1\0", u32 sample rate, u32 diphone count, u32 pitch-mark count,
//            u32 sample count, u16 default pitch (Hz), u16 info length, info text
//   diphones u8 length + left phone name, u8 length + right phone name,
//            u32 first sample, u32 sample count, u32 boundary (first sample of the right
//            phone, from the diphone's start), u32 first pitch mark, u32 pitch-mark count
//   marks    u32 position (from the diphone's start), u16 period in samples, u8 voiced, u8 0
//   samples  i16 mono
//
// A diphone runs from the middle of its left phone to the middle of its right one; its pitch
// marks lie one period apart where the sound is voiced, at the default pitch's period where
// it is not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mbrola {

constexpr char kDatabaseMagic[8] = {'K', 'M', 'B', 'R', 'D', 'B', '1', '\0'};

struct PitchMark {
  uint32_t position = 0;
  uint16_t period = 0;
  bool voiced = false;
};

struct DiphoneData {
  std::string left, right;
  std::vector<int16_t> samples;
  uint32_t boundary = 0;
  std::vector<PitchMark> marks;
};

struct DatabaseContent {
  uint32_t sampleRate = 16000;
  uint16_t defaultPitch = 120;
  std::string info;
  std::vector<DiphoneData> diphones;
};

namespace database_bytes {
inline void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void PutName(std::string& out, const std::string& name) {
  out += static_cast<char>(name.size() & 0xFF);
  out += name.substr(0, 255);
}
}  // namespace database_bytes

// The bytes of a database file holding content.
inline std::string SerializeDatabase(const DatabaseContent& content) {
  using namespace database_bytes;
  uint32_t markCount = 0, sampleCount = 0;
  for (const DiphoneData& d : content.diphones) {
    markCount += static_cast<uint32_t>(d.marks.size());
    sampleCount += static_cast<uint32_t>(d.samples.size());
  }
  std::string out(kDatabaseMagic, sizeof(kDatabaseMagic));
  Put(out, content.sampleRate, 4);
  Put(out, static_cast<uint32_t>(content.diphones.size()), 4);
  Put(out, markCount, 4);
  Put(out, sampleCount, 4);
  Put(out, content.defaultPitch, 2);
  const std::string info = content.info.substr(0, 65535);
  Put(out, static_cast<uint32_t>(info.size()), 2);
  out += info;
  uint32_t firstSample = 0, firstMark = 0;
  for (const DiphoneData& d : content.diphones) {
    PutName(out, d.left);
    PutName(out, d.right);
    Put(out, firstSample, 4);
    Put(out, static_cast<uint32_t>(d.samples.size()), 4);
    Put(out, d.boundary, 4);
    Put(out, firstMark, 4);
    Put(out, static_cast<uint32_t>(d.marks.size()), 4);
    firstSample += static_cast<uint32_t>(d.samples.size());
    firstMark += static_cast<uint32_t>(d.marks.size());
  }
  for (const DiphoneData& d : content.diphones) {
    for (const PitchMark& m : d.marks) {
      Put(out, m.position, 4);
      Put(out, m.period, 2);
      Put(out, m.voiced ? 1 : 0, 1);
      Put(out, 0, 1);
    }
  }
  for (const DiphoneData& d : content.diphones) {
    for (int16_t s : d.samples) Put(out, static_cast<uint16_t>(s), 2);
  }
  return out;
}

}  // namespace mbrola
