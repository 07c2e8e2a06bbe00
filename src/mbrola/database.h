// The loaded diphone database: every diphone's samples and pitch marks, found by its two
// phone names (without regard to case), with the renames and clones init_rename_MBR asks for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "mbrola/database_format.h"

namespace mbrola {

struct Diphone {
  const int16_t* samples = nullptr;
  uint32_t length = 0;
  uint32_t boundary = 0;
  const PitchMark* marks = nullptr;
  uint32_t markCount = 0;
};

// Loads and checks a database file; false with a reason (nothing loaded) when it is missing
// or malformed.
bool LoadDatabase(const std::string& path, std::string& error);
void UnloadDatabase();
bool DatabaseLoaded();

// "OLD NEW OLD NEW ...": a rename makes the phone OLD answer to NEW only; a clone makes NEW
// a second name of OLD. False when a text holds an odd number of names.
bool ApplyPhoneNames(std::string_view renames, std::string_view clones);

// nullptr when the database has no such diphone.
const Diphone* FindDiphone(std::string_view left, std::string_view right);
bool KnowsPhone(std::string_view name);

uint32_t DatabaseSampleRate();
uint16_t DatabaseDefaultPitch();
const std::string& DatabaseInfo();

}  // namespace mbrola
