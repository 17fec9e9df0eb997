#include "platform/ports/claimed_port_file.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

void ClaimedPortFile::WriteData(uint8_t value) {
  unsigned char byte = value;
  if (ioctl(fd_, PPWDATA, &byte) != 0) answered_ = false;
}

void ClaimedPortFile::WriteControl(uint8_t value) {
  unsigned char byte = value;
  control_ = value;
  if (ioctl(fd_, PPWCONTROL, &byte) != 0) answered_ = false;
}

uint8_t ClaimedPortFile::ReadStatus() {
  unsigned char byte = 0;
  if (ioctl(fd_, PPRSTATUS, &byte) != 0) answered_ = false;
  return byte;
}

bool ClaimedPortFile::ReadControl(uint8_t& value) {
  unsigned char byte = 0;
  if (ioctl(fd_, PPRCONTROL, &byte) != 0) {
    answered_ = false;
    return false;
  }
  value = byte;
  return true;
}

void ReleaseClaimedPortFile(int fd) { ioctl(fd, PPRELEASE); }
