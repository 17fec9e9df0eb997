/* Writes one byte to the data register of the real-kernel suite's marker port at 0300h,
 * which no driver claims, so that the host can cut its device trace at that point:
 *   marker N    (N from 0 to 255)
 * Built static for the guest, where it runs as root. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>

int main(int argc, char** argv) {
  const unsigned short port = 0x300;
  if (argc != 2) {
    fprintf(stderr, "usage: marker N\n");
    return 2;
  }
  if (ioperm(port, 1, 1) != 0) {
    perror("marker: ioperm");
    return 1;
  }
  outb((unsigned char)strtoul(argv[1], NULL, 0), port);
  return 0;
}
