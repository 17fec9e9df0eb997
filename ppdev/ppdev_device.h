// The kernel's ppdev driver as a program sees it through /dev/parportN: one open file per
// descriptor, claimed and released around pin-level access, and the ioctls passing raw PC
// register values (status Busy and control Strobe, Auto Feed, Select In inverted at the
// connector, as on every PC port). Register writes and reads reach the simulated hardware
// and the device trace in the order the port hardware would see them.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

// A descriptor opened on /dev/parport`port` (0 to 2) is registered here, and forgotten on close
// (a claimed port is released as the kernel releases it). Such a descriptor is not meant to
// be duplicated: a copy made by dup is an ordinary descriptor of the null device. False when
// the machine has no room for another open file.
bool OpenDevice(int fd, int port);
bool IsDevice(int fd);
// In a forked child: its copies of the parent's device descriptors keep the open files.
void NoteForkedCopies();
int DevicePort(int fd);  // of a descriptor that IsDevice
bool DeviceClaimed(int fd);
void CloseDevice(int fd);

// One ioctl on an open device: 0, or -errno.
int DeviceIoctl(int fd, unsigned long request, void* argument);

// Whether /dev/parport`port` may be opened by this process: its node is root's, group lp,
// mode 0660, and the kernel's rule for that is applied to the process's real credentials.
// Z8PPDEV_FAULT's eacces refuses it to everyone. 0, or -errno.
int OpenPermission(int port);
unsigned LpGroup();
// A port that has been removed (Z8PPDEV_FAULT vanish) opens no more.
bool PortVanished(int port);

// The name of the driver that has the port claimed now, as devices/active shows it: "lp0"
// (the printer driver printing, Z8PPDEV_FAULT lp), "ppdev0" (another ppdev user,
// Z8PPDEV_FAULT held, or an open file on the device), or "none".
std::string ActiveDevice(int port);
// The port (0 to 2) that descriptor `fd` of process `pid` has open, -1 when none: what
// /proc/PID/fd/FD links to.
int DescriptorPort(pid_t pid, int fd);
