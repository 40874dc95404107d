/*
 * Asks the kernel through netlink socket diagnostics which user owns one IPv4 TCP socket. Both
 * public functions read addresses from a descriptor with addresses_of, then pass them to owner_of:
 * swapped for a connection's peer, in their own order for a listener. Each lookup opens and closes
 * its own netlink socket, so nothing is kept between calls, and a failure at any step comes back
 * as nullopt.
 */
#include "dosbox/peer_owner.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace zk::dosbox {

namespace {

struct SocketAddresses {
  sockaddr_in local{};
  sockaddr_in remote{};  // all zero for a listening socket
};

// One exact lookup (no dump): the socket whose own end is `source` and
// whose other end is `destination`, in any state.
std::optional<uid_t> owner_of(const sockaddr_in& source, const sockaddr_in& destination) {
  int netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (netlink < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // Ports and addresses go over unconverted: sockaddr_in and the request both hold them in network
  // byte order.
  message.request.id.idiag_sport = source.sin_port;
  message.request.id.idiag_dport = destination.sin_port;
  message.request.id.idiag_src[0] = source.sin_addr.s_addr;
  message.request.id.idiag_dst[0] = destination.sin_addr.s_addr;
  // No cookie is known from an earlier answer, so the addresses alone pick the socket.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<uid_t> owner;
  if (::sendto(netlink, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) std::array<char, 8192> answer{};
    ssize_t count = 0;
    do {
      count = ::recv(netlink, answer.data(), answer.size(), 0);
    } while (count < 0 && errno == EINTR);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer.data());
    // A failed recv leaves count at -1, which the signed comparison rejects before the cast to
    // unsigned. A refusal, such as for a socket not found, comes as another message type and
    // leaves owner empty.
    if (count >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg))) &&
        NLMSG_OK(reply, static_cast<unsigned>(count)) && reply->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      inet_diag_msg found{};
      std::memcpy(&found, NLMSG_DATA(reply), sizeof found);
      owner = static_cast<uid_t>(found.idiag_uid);
    }
  }
  ::close(netlink);
  return owner;
}

bool addresses_of(int descriptor, SocketAddresses& addresses, bool with_remote) {
  socklen_t length = sizeof addresses.local;
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&addresses.local), &length) != 0 ||
      addresses.local.sin_family != AF_INET) {
    return false;
  }
  // A listening socket has no peer, so getpeername would fail on it; remote then stays all zero,
  // which is what the lookup of a listener needs.
  if (!with_remote) return true;
  length = sizeof addresses.remote;
  return ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&addresses.remote), &length) == 0 &&
         addresses.remote.sin_family == AF_INET;
}

}  // namespace

std::optional<uid_t> loopback_peer_owner(int connection) {
  SocketAddresses addresses;
  if (!addresses_of(connection, addresses, true)) return std::nullopt;
  // The peer's socket: its own end is our remote one, and the other way.
  return owner_of(addresses.remote, addresses.local);
}

std::optional<uid_t> loopback_listener_owner(int listening) {
  SocketAddresses addresses;
  if (!addresses_of(listening, addresses, false)) return std::nullopt;
  return owner_of(addresses.local, addresses.remote);
}

}  // namespace zk::dosbox
