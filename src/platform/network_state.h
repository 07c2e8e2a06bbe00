// Whether this machine is on a network at all, as the routing table says.
#pragma once

namespace platform {

// True when the kernel has a default route (IPv4 or IPv6) through an interface other than
// the loopback one: without one no host beyond this machine can be reached. When the
// routing tables cannot be read, the network is taken to be there (the requests then tell
// what goes wrong).
bool NetworkPresent();

}  // namespace platform
