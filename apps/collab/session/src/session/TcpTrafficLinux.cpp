/*
 * Reads a TCP socket's state and traffic times from the Linux kernel, and prepares a socket to
 * reset its connection on close.
 */
#include "session/TcpTraffic.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace orvane::collab {
namespace {

TcpPhase phaseOf(std::uint8_t state)
{
    switch (state) {
    case TCP_SYN_SENT:
        return TcpPhase::Opening;
    case TCP_ESTABLISHED:
        return TcpPhase::Established;
    // Half-closed states such as TCP_CLOSE_WAIT land here too.
    default:
        return TcpPhase::Ending;
    }
}

} // namespace

std::optional<TcpTraffic> tcpTraffic(qintptr descriptor)
{
    const int socket = static_cast<int>(descriptor);
    tcp_info info{};
    socklen_t size = sizeof(info);
    int unread = 0;
    // A negative descriptor is caught before any system call, and a failure of either call gives
    // an empty result.
    if (descriptor < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        ::ioctl(socket, FIONREAD, &unread) != 0) {
        return std::nullopt;
    }
    TcpTraffic traffic;
    traffic.phase = phaseOf(info.tcpi_state);
    traffic.unreadBytes = unread;
    traffic.sinceReceived = std::chrono::milliseconds(info.tcpi_last_data_recv);
    traffic.sinceSent = std::chrono::milliseconds(info.tcpi_last_data_sent);
    return traffic;
}

void resetOnClose(qintptr descriptor)
{
    // Lingering switched on with a timeout of zero makes close() discard unsent data and send a
    // reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
}

} // namespace orvane::collab
