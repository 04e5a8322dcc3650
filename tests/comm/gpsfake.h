// gpsd's own gpsfake on 127.0.0.1 for the tests, and free local ports.
#pragma once
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kvrtk/platform/comm/gpsd_source.h"

namespace kvtest {

// A listening socket on 127.0.0.1 with a port chosen by the system.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

inline int FreePort() {
    Listener l;
    return l.port;
}

// A gpsd of the test's own on 127.0.0.1: `source` is connected to it, and
// the test writes gpsd's reports to `peer`.
struct FakeGpsd {
    Listener server;
    int peer = -1;
    bool connected = false;
    explicit FakeGpsd(CGpsdSource& source) {
        if (::listen(server.fd, 1) != 0) return;
        std::thread accept([this] { peer = ::accept(server.fd, nullptr, nullptr); });
        connected = source.bOpen("127.0.0.1", std::to_string(server.port));
        if (!connected) ::shutdown(server.fd, SHUT_RDWR);  // ends the waiting accept
        accept.join();
        connected = connected && peer >= 0;
    }
    // Writes the reports; false when they could not all be written.
    bool bSend(const std::string& reports) const {
        return ::write(peer, reports.data(), reports.size()) == static_cast<ssize_t>(reports.size());
    }
    void vHangUp() {
        if (peer >= 0) ::close(peer);
        peer = -1;
    }
    ~FakeGpsd() { vHangUp(); }
};

// gpsfake with its own gpsd, in a process group of its own so that both end together.
class GpsFake {
public:
    GpsFake(const std::string& log, int port, const std::string& out) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            const std::string p = std::to_string(port);
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(out.c_str(), "a", stderr);
            ::execlp("gpsfake", "gpsfake", "-1", "-q", "-c", "0.002", "-P", p.c_str(), log.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Ends gpsfake and its gpsd: politely first, and for good when gpsfake
    // is still there after two seconds (it does not always leave on SIGTERM).
    ~GpsFake() {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGTERM);
        for (int i = 0; i < 40; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
            ::usleep(50000);
        }
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
};

// Whether something accepts connections on 127.0.0.1:port within about ten
// seconds (gpsfake starts its gpsd in the background).
inline bool WaitForListener(int port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (up) return true;
        ::usleep(100000);
    }
    return false;
}

inline bool HaveGpsfake() { return std::system("command -v gpsfake >/dev/null 2>&1 && command -v gpsd >/dev/null 2>&1") == 0; }

}  // namespace kvtest
