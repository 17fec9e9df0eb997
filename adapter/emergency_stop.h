// Switches the programming voltage off, brings the mode, program, data and option lines to
// their parked levels and switches the device supply off, through the normal latch
// protocol, whatever sequence was running. Registered with the platform at start-up so a
// signal or a fatal error never leaves voltage on the socket.
#pragma once

void AdapterEmergencyStop();
