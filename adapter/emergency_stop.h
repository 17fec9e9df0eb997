// Switches the programming voltage off, brings the mode, program, data and option lines to
// their parked levels and switches the device supply off, through the normal latch
// protocol, whatever sequence was running. Registered with the platform once the adapter is
// started, so a signal or a fatal error never leaves voltage on the socket.
#pragma once

struct Adapter;  // adapter/adapter.h

void AdapterEmergencyStop(Adapter& adapter);

// The same steps for the crash path, from a signal handler: only bit changes of the latch
// shadows and port writes (async-signal-safe as the port tier is), and run even when the
// crash came inside the emergency stop.
void AdapterCrashStop(Adapter& adapter);

// Registers both stops of `adapter` with the platform (SetEmergencyStop, SetCrashStop).
void ArmAdapterStops(Adapter& adapter);
