##
## z8adapter: a sigrok protocol decoder for the z8prog adapter on a PC parallel port.
##
## Copyright (C) 2026 the z8prog developers.
##
## This program is free software: you can redistribute it and/or modify it under the terms
## of the GNU General Public License as published by the Free Software Foundation, either
## version 3 of the License, or (at your option) any later version.
##
## This program is distributed in the hope that it will be useful, but WITHOUT ANY
## WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A
## PARTICULAR PURPOSE. See the GNU General Public License for more details.
##
## You should have received a copy of the GNU General Public License along with this
## program. If not, see <https://www.gnu.org/licenses/>.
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

Annotations: latch writes and the address counter; the power and voltage state of the
socket (each state until the next change); program pulses with the chip address, the byte,
the programming voltage and the width; option pulses; read-backs with the byte read and the
adapter's identification; a warning for every rule broken; and notes on what the capture
cannot show (a start mid-run, pins not captured, a sample rate too slow to judge).

Binary output: 'image', the bytes programmed in address order (to compare with the file);
'reads', the bytes read. Python output: ['LATCH', latch, value, known bits],
['PULSE', address, byte, known bits, pulse count, width in samples], ['OPTION', kind, width],
['LINE_PULSE', option levels, width], ['READ', address, byte], ['ID', text],
['WARNING', text]; an address is None until the counter is seen cleared.
'''

from .pd import Decoder
