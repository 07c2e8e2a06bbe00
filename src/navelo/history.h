// The pages visited, as a browser keeps them: each with the row it was read at and the fields
// as they were filled in, so going back finds the page as it was left.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "navelo/document.h"

namespace navelo {

// Pages kept behind the current one; the oldest goes first (a page can take megabytes).
constexpr std::size_t kHistoryPages = 50;

struct Visit {
  Document document;
  int line = 0;
  int top = 0;
};

struct History {
  std::vector<Visit> back;
  std::vector<Visit> forward;
};

// The page left for a new one: it goes behind, and what was ahead is forgotten.
void HistoryLeave(History& history, Visit current);
// The page behind (or ahead of) the current one, which takes its place on the other side;
// nothing when there is none.
std::optional<Visit> HistoryBack(History& history, Visit current);
std::optional<Visit> HistoryForward(History& history, Visit current);

}  // namespace navelo
