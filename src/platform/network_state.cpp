/*
 * Decides whether the machine is on a network by looking for a default route in the kernel's two
 * text tables, IPv4 first and IPv6 only if that finds none. No packet is sent, so a route that
 * leads nowhere still counts.
 */
#include "platform/network_state.h"

#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

// An unreadable table is kept apart from one without a default route, because NetworkPresent
// treats them differently.
enum class Routes { kUnreadable, kNoDefault, kDefault };

// /proc/net/route: a header line, then "Iface Destination Gateway Flags ..." in hex.
Routes Ipv4DefaultRoute() {
  std::ifstream table("/proc/net/route");
  if (!table) return Routes::kUnreadable;
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway;
    unsigned flags = 0;
    // The first three fields are read as text, so std::hex affects only the flags: "0003" gives 3,
    // and 3 & kRouteUp is 1, a route that is up. Short lines are skipped.
    if (!(fields >> interface >> destination >> gateway >> std::hex >> flags)) continue;
    if (interface != "lo" && destination == "00000000" && (flags & kRouteUp) != 0) return Routes::kDefault;
  }
  return Routes::kNoDefault;
}

// /proc/net/ipv6_route: "destination prefix-length source source-length next-hop metric
// refcount use flags interface", addresses as 32 hex digits; the default is ::/0.
Routes Ipv6DefaultRoute() {
  std::ifstream table("/proc/net/ipv6_route");
  if (!table) return Routes::kUnreadable;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string destination, length, source, sourceLength, nextHop, metric, references, use, interface;
    unsigned flags = 0;
    if (!(fields >> destination >> length >> source >> sourceLength >> nextHop >> metric >> references >> use >>
          std::hex >> flags >> interface)) {
      continue;
    }
    if (interface != "lo" && destination == std::string(32, '0') && length == "00" && (flags & kRouteUp) != 0) {
      return Routes::kDefault;
    }
  }
  return Routes::kNoDefault;
}

}  // namespace

bool NetworkPresent() {
  const Routes ipv4 = Ipv4DefaultRoute();
  if (ipv4 == Routes::kDefault) return true;
  const Routes ipv6 = Ipv6DefaultRoute();
  if (ipv6 == Routes::kDefault) return true;
  // Both tables must be unreadable for the benefit of the doubt; one that was read and holds no
  // default route makes the answer false.
  return ipv4 == Routes::kUnreadable && ipv6 == Routes::kUnreadable;
}

}  // namespace platform
