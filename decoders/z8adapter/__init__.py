##
## z8adapter: a sigrok protocol decoder for the z8prog adapter on a PC parallel port.
##

'''
The z8prog adapter sits on a PC parallel port and drives a Z86E04 or Z86E08 through five
8-bit output latches. The PC writes a latch by putting the byte on the data pins (2-9) and
raising pin 16 (Init) while pins 1, 14 and 17 (Strobe, Auto Feed, Select In) address the
latch; it reads the chip's data lines as two halves on pins 11, 10, 12 and 13 (Busy, Ack,
Paper End, Select).

Channels are the port's pins under their names at the connector (d0-d7, nstrobe, nautofd,
ninit, nselectin, and the status pins nack, busy, paperout, select), as z8prog's --vcd
names them, so that a VCD of a run decodes without a channel map.

Annotations: latch writes; the power and voltage state of the socket; program pulses with
the chip address, the byte and the width; option pulses; read-backs with the byte read and
the adapter's identification; and a warning for every electrical rule broken.
'''

from .pd import Decoder
