#pragma once
// A listening socket on 127.0.0.1 on a free port for one client: the
// descriptor, and the port in Port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

inline int LoopbackListen(uint16_t& Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof A;
  ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A);
  ::listen(Fd, 1);
  ::getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &Len);
  Port = ntohs(A.sin_port);
  return Fd;
}
