// What the search tests hear: how often a sound stands in everything that was played.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline int CountOccurrences(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  if (needle.empty()) return 0;
  int count = 0;
  auto at = haystack.begin();
  while ((at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end()) {
    ++count;
    at += static_cast<std::ptrdiff_t>(needle.size());
  }
  return count;
}
