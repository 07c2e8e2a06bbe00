/*
 * Moves visits between two stacks, each with its nearest page last: the current page goes onto one
 * as the page returned leaves the other.
 */
#include "navelo/history.h"

namespace navelo {
namespace {

void Keep(std::vector<Visit>& pages, Visit visit) {
  // Makes room before adding, so neither stack outgrows the limit.
  if (pages.size() >= kHistoryPages) pages.erase(pages.begin());
  pages.push_back(std::move(visit));
}

std::optional<Visit> Step(std::vector<Visit>& from, std::vector<Visit>& to, Visit current) {
  // With nowhere to go, both stacks stay as they are.
  if (from.empty()) return std::nullopt;
  Visit visit = std::move(from.back());
  from.pop_back();
  Keep(to, std::move(current));
  return visit;
}

}  // namespace

void HistoryLeave(History& history, Visit current) {
  Keep(history.back, std::move(current));
  history.forward.clear();
}

std::optional<Visit> HistoryBack(History& history, Visit current) {
  return Step(history.back, history.forward, std::move(current));
}

std::optional<Visit> HistoryForward(History& history, Visit current) {
  return Step(history.forward, history.back, std::move(current));
}

}  // namespace navelo
