// The kernel's ppdev driver as a program sees it through /dev/parportN: one open file per
// descriptor, claimed and released around pin-level access, and the ioctls passing raw PC
// register values (status Busy and control Strobe, Auto Feed, Select In inverted at the
// connector, as on every PC port). Register writes and reads reach the simulated hardware
// and the device trace in the order the port hardware would see them.
#pragma once
#include <cstdint>

// A descriptor opened on /dev/parport`port` (0 to 2) is registered here, and forgotten on close
// (a claimed port is released as the kernel releases it). Such a descriptor is not meant to
// be duplicated: a copy made by dup is an ordinary descriptor of the null device.
void OpenDevice(int fd, int port);
bool IsDevice(int fd);
int DevicePort(int fd);  // of a descriptor that IsDevice
void CloseDevice(int fd);

// One ioctl on an open device: 0, or -errno.
int DeviceIoctl(int fd, unsigned long request, void* argument);

// Whether /dev/parport`port` may be opened by this process: its node is root's, group lp,
// mode 0660, and the kernel's rule for that is applied to the process's real credentials.
// Z8PPDEV_FAULT's eacces refuses it to everyone. 0, or -errno.
int OpenPermission(int port);
unsigned LpGroup();
// A port that has stopped answering (Z8PPDEV_FAULT vanish) opens no more.
bool PortVanished(int port);
