#pragma once
// A loopback port that never completes a connection, for tests of what the program
// does with a host that does not answer (a dead route, a dropped firewall rule): a
// listener that accepts nothing, its queue filled, so the system drops every further
// connection attempt unanswered and the caller waits for its own connect time-out.
// Needs ws2_32.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

class UnansweringHost {
public:
    UnansweringHost()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 1);
        int length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ioctlsocket(s, FIONBIO, &nonBlocking);
            connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_fillers.push_back(s);
        }
    }
    ~UnansweringHost()
    {
        for (SOCKET s : m_fillers)
            closesocket(s);
        closesocket(m_listener);
        WSACleanup();
    }
    UnansweringHost(const UnansweringHost&) = delete;
    UnansweringHost& operator=(const UnansweringHost&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:port"
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    // "http://127.0.0.1:port/"
    std::string Root() const { return "http://" + HostAndPort() + "/"; }

private:
    SOCKET m_listener = INVALID_SOCKET;
    std::vector<SOCKET> m_fillers;
    int m_port = 0;
};
