/* The least a client can do for one call: POST the bytes of a file to http://HOST:PORT/PATH on a
 * raw socket and read the reply to its end. The floor the whole-process benchmark measures
 * DovranexCommand against. Exit status 0 when the reply's status is 200.
 *   raw_post HOST PORT PATH FILE */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: raw_post HOST PORT PATH FILE\n");
    return 2;
  }
  static char body[1 << 16];
  FILE* file = fopen(argv[4], "rb");
  if (!file) return 2;
  size_t size = fread(body, 1, sizeof body, file);
  fclose(file);

  static char request[(1 << 16) + 512];
  int head = snprintf(request, 512,
                      "POST %s HTTP/1.1\r\nHost: %s:%s\r\nContent-Type: application/binary\r\n"
                      "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                      argv[3], argv[1], argv[2], size);
  memcpy(request + head, body, size);

  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(argv[2]));
  if (inet_pton(AF_INET, argv[1], &address.sin_addr) != 1) return 2;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) return 1;
  if (write(fd, request, (size_t)head + size) != (ssize_t)((size_t)head + size)) return 1;

  static char reply[1 << 16];
  size_t got = 0;
  ssize_t n;
  while ((n = read(fd, reply + got, sizeof reply - got)) > 0) got += (size_t)n;
  close(fd);
  return got >= 12 && memcmp(reply + 9, "200", 3) == 0 ? 0 : 1;
}
