/* Another ppdev user for the real-kernel suite: claims the port named on the command line
 * (shared, as a printer spooler or a second programmer would) and holds it until killed.
 * Says "holding /dev/parportN" on standard output once the claim is granted. Built static
 * for the guest, which has no C library of its own. */
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: port_holder /dev/parportN\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR);
  if (fd < 0 || ioctl(fd, PPCLAIM) != 0) {
    fprintf(stderr, "port_holder: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  printf("holding %s\n", argv[1]);
  fflush(stdout);
  for (;;) pause();
}
