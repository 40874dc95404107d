#pragma once
// Whose a connection on 127.0.0.1 is. Linux knows the user of every socket
// on the machine and tells it through the socket diagnostics of netlink
// (as ss shows it): the peer's end of a loopback connection is a socket of
// this machine, so its owner can be asked for by its four addresses.

#include <sys/types.h>

#include <optional>

namespace zk::dosbox {

// The user who owns the other end of `connection` (a TCP socket accepted
// on 127.0.0.1); nullopt when the system does not say (the other end has
// closed already, or the kernel gives no socket diagnostics).
std::optional<uid_t> loopback_peer_owner(int connection);

// The user who owns `listening`, a TCP socket listening on 127.0.0.1: the
// way to learn whether this kernel tells owners at all.
std::optional<uid_t> loopback_listener_owner(int listening);

}  // namespace zk::dosbox
