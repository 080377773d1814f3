#pragma once
// A loopback listener that answers no connect: its accept queue is full and never drained, so
// the kernel drops every new SYN and a client's connect waits until its own time-out. That is a
// network module whose one client slot is held by another device, or a server that hangs.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

class FullAcceptQueue {
public:
    FullAcceptQueue() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        m_port = ntohs(sa.sin_port);
        // Clients that are never accepted, until one of them gets no answer at all.
        for (int i = 0; i < 16 && !m_full; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (c < 0) return;
            m_clients.push_back(c);
            if (::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) continue;
            pollfd p{c, POLLOUT, 0};
            m_full = ::poll(&p, 1, 300) == 0;
        }
    }
    ~FullAcceptQueue() {
        for (int c : m_clients) ::close(c);
        if (m_fd >= 0) ::close(m_fd);
    }
    FullAcceptQueue(const FullAcceptQueue&) = delete;
    FullAcceptQueue& operator=(const FullAcceptQueue&) = delete;

    // True once a connect to the port goes unanswered.
    bool isFull() const { return m_full; }
    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    bool m_full = false;
    std::vector<int> m_clients;
};
