##
## z8adapter: the z8prog adapter's latch protocol, read from the parallel port's pins.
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
## The protocol, as the adapter presents it:
## - Control pins at the connector: nstrobe (pin 1), nautofd (14), ninit (16), nselectin (17).
##   The latch clock is ninit; the latch address is the level pattern of nselectin, nautofd,
##   nstrobe (pins 17, 14, 1). A latch takes the data pins at the rising edge of ninit.
## - Data pins d0-d7 (pins 2-9) carry the byte to be latched.
## - Status pins busy, nack, paperout, select (11, 10, 12, 13) show the chip's data lines,
##   bits 7-4 while ninit is low and bits 3-0 while it is high, when the latch address
##   pattern is the read pattern.
##
## Latch bits (Lk.b: latch k, bit b), as the adapter wires them:
##   L1.1 supply switch (0 = on), L1.2 program line, L1.5 + L3.3 option line,
##   L2.0 address clock, L2.1 address clear, L2.2 output enable, L2.7-5 identification index,
##   L3.6 + L3.5 identification select (both 0 = the identification is shown), L3.7 + L4.1
##   mode line, L4.0 programming-voltage switch (0 = on), L4.3 data drive (0 = latch 5 drives
##   the chip's data lines), L4.5 + L4.4 programming-voltage level, L4.6 read path (0 = on),
##   L4.7 supply level (0 = 5 V, 1 = 6 V), L5 the byte to be programmed.
##
## A latch bit is unknown until a latch write shows it (a capture that begins mid-run, or a
## data pin that was not captured); a rule is judged only on known bits.
##
## Pulses (the program line low, then high), by the lines at their start:
##   option line 0: a program pulse; the chip takes it powered at 6 V, with the programming
##     voltage on at its 12 V setting, the mode line at 12, the data drive on and the output
##     enable high, held for pulse_min_ms to pulse_max_ms, with nothing changed meanwhile;
##   option line 12: an option pulse (mode line 12: protect, 5: low noise), at 6 V with the
##     programming voltage on, held at least option_min_ms;
##   option line 5: neither; the chip takes nothing from it.
##

import sigrokdecode as srd

# Channel indexes, in the order of --vcd's port scope, so that sigrok-cli's default mapping
# (by position) fits a VCD of the program's.
DATA = (0, 1, 2, 3, 4, 5, 6, 7)       # d0 to d7
NSTROBE, NAUTOFD, NINIT, NSELECTIN = 8, 9, 10, 11
NACK, BUSY, PAPEROUT, SELECT = 12, 13, 14, 15
CONTROL = (NSTROBE, NAUTOFD, NINIT, NSELECTIN)

# Latch address by the pin levels (nselectin, nautofd, nstrobe); 0: no latch; 'read': the
# read pattern, all three pins high.
LATCH_BY_PINS = {
    (1, 1, 0): 1,
    (0, 1, 0): 2,
    (0, 0, 0): 3,
    (1, 0, 1): 4,
    (0, 0, 1): 5,
    (1, 0, 0): 0,       # idle
    (1, 1, 1): 'read',
    (0, 1, 1): 0,       # unused
}

# Three-level lines: (first bit, second bit) -> volts; BOTH_LOW: both bits 0.
BOTH_LOW = 'both bits 0'
OPTION_LEVELS = {(1, 0): 0, (1, 1): 5, (0, 1): 12, (0, 0): BOTH_LOW}   # (L1.5, L3.3)
MODE_LEVELS = {(0, 1): 0, (1, 1): 5, (1, 0): 12, (0, 0): BOTH_LOW}     # (L3.7, L4.1)
VPP_LEVELS = {(1, 1): 12, (0, 1): 21, (0, 0): 25, (1, 0): 'undefined'}  # (L4.5, L4.4)

(ANN_LATCH, ANN_ADDRESS, ANN_POWER, ANN_PULSE, ANN_OPTION, ANN_READ, ANN_ID, ANN_WARNING,
 ANN_NOTE) = range(9)
BIN_IMAGE, BIN_READS = range(2)

# What each judgement needs: the data pins whose latch bits it reads.
NEEDS = (
    ('the option line', (5, 3)),
    ('the mode line', (7, 1)),
    ('the data drive against the chip', (3, 2, 7, 1, 5)),
    ('the supply level', (7,)),
    ('the programming-voltage level', (5, 4)),
    ('the bytes', (0, 1, 2, 3, 4, 5, 6, 7)),
)


def hex_text(value, known):
    '''A byte in hexadecimal, '?' for each half not wholly known.'''
    return ''.join('%X' % ((value >> shift) & 0xF) if (known >> shift) & 0xF == 0xF else '?'
                   for shift in (4, 0))


def levels_text(values):
    '''A three-level line's possible levels: '12', '5 or 12', '?'.'''
    if len(values) != 1 and len(values) != 2:
        return '?'
    return ' or '.join(str(v) for v in sorted(values, key=lambda v: (isinstance(v, str), str(v).zfill(2))))


class ChannelError(Exception):
    pass


class Lines:
    '''The socket as the five latch bytes set it; None where a bit it needs is not known.'''

    def __init__(self, latches, known):
        def b(k, n):
            return (latches[k] >> n) & 1 if (known[k] >> n) & 1 else None

        def low(k, n):
            v = b(k, n)
            return None if v is None else v == 0

        def pair(table, first, second):
            '''The levels the two bits allow; one known bit narrows them to two.'''
            return frozenset(v for (x, y), v in table.items()
                             if first in (None, x) and second in (None, y))

        def single(values):
            return next(iter(values)) if len(values) == 1 else None

        self.supply = low(1, 1)
        l47 = b(4, 7)
        self.supply_level = None if l47 is None else (6 if l47 else 5)
        self.vpp = low(4, 0)
        self.vpp_level = single(pair(VPP_LEVELS, b(4, 5), b(4, 4)))
        self.program = b(1, 2)
        self.oe = b(2, 2)
        self.clock = b(2, 0)
        self.clear = b(2, 1)
        self.options = pair(OPTION_LEVELS, b(1, 5), b(3, 3))
        self.option = single(self.options)
        self.modes = pair(MODE_LEVELS, b(3, 7), b(4, 1))
        self.mode = single(self.modes)
        self.drive = low(4, 3)
        self.read_path = low(4, 6)
        id5, id6 = b(3, 5), b(3, 6)
        self.id_selected = None if id5 is None or id6 is None else id5 == 0 and id6 == 0
        self.id_index = latches[2] >> 5 if known[2] & 0xE0 == 0xE0 else None
        self.data = latches[5]
        self.data_known = known[5]

    def chip_drives(self):
        '''The chip drives its data lines: powered, output enable low, read mode.'''
        return self.supply and self.oe == 0 and self.mode == 12 and self.option == 0

    def vpp_text(self):
        if self.vpp is None:
            return 'Vpp ?'
        if not self.vpp:
            return 'Vpp off'
        if self.vpp_level is None:
            return 'Vpp on, ? V'
        return 'Vpp %s' % ('undefined' if self.vpp_level == 'undefined' else '%d V' % self.vpp_level)

    def power_text(self):
        if self.supply is None:
            words = 'supply ?'
        elif self.supply:
            words = 'supply %s' % ('? V' if self.supply_level is None else '%d V' % self.supply_level)
        else:
            words = 'supply off'
        return '%s, %s, mode %s, option %s' % (words, self.vpp_text(), levels_text(self.modes),
                                               levels_text(self.options))

    # What a pulse's judgement reads, by name, for the changes during a pulse.
    def pulse_lines(self):
        return (('the supply', self.supply), ('the supply level', self.supply_level),
                ('the programming voltage', self.vpp), ('the programming-voltage level', self.vpp_level),
                ('the mode line', self.mode), ('the option line', self.option),
                ('the data drive', self.drive), ('the output enable', self.oe),
                ('the data byte', (self.data, self.data_known)))


class Decoder(srd.Decoder):
    api_version = 3
    id = 'z8adapter'
    name = 'Z8 adapter'
    longname = 'z8prog Z86E04/Z86E08 programming adapter'
    desc = 'Latch protocol of the z8prog adapter on a PC parallel port.'
    license = 'gplv3+'
    inputs = ['logic']
    outputs = ['z8adapter']
    tags = ['IC', 'Memory']
    # All optional, so that the order can be the VCD's; the control pins are needed, and
    # data pins that were not captured leave their latch bits unknown.
    optional_channels = tuple(
        {'id': 'd%d' % i, 'name': 'd%d' % i, 'desc': 'Data pin %d' % (i + 2)} for i in range(8)) + (
        {'id': 'nstrobe', 'name': 'nstrobe', 'desc': 'Strobe, pin 1'},
        {'id': 'nautofd', 'name': 'nautofd', 'desc': 'Auto Feed, pin 14'},
        {'id': 'ninit', 'name': 'ninit', 'desc': 'Init, pin 16: the latch clock'},
        {'id': 'nselectin', 'name': 'nselectin', 'desc': 'Select In, pin 17'},
        {'id': 'nack', 'name': 'nack', 'desc': 'Acknowledge, pin 10'},
        {'id': 'busy', 'name': 'busy', 'desc': 'Busy, pin 11'},
        {'id': 'paperout', 'name': 'paperout', 'desc': 'Paper End, pin 12'},
        {'id': 'select', 'name': 'select', 'desc': 'Select, pin 13'},
    )
    # The chip takes a program pulse of at least 1 ms (a shorter one does nothing); z8prog
    # asks for 1 ms and counts one over 1.5 ms as long. An option pulse takes at least 100 ms
    # (z8prog gives 200 ms); the protocol sets no longest one (0: none).
    options = (
        {'id': 'pulse_min_ms', 'desc': 'Shortest program pulse without a warning (ms)',
            'default': 1.0},
        {'id': 'pulse_max_ms', 'desc': 'Longest program pulse without a warning (ms)',
            'default': 1.5},
        {'id': 'option_min_ms', 'desc': 'Shortest option pulse without a warning (ms)',
            'default': 100.0},
        {'id': 'option_max_ms', 'desc': 'Longest option pulse without a warning (ms, 0: none)',
            'default': 0.0},
    )
    annotations = (
        ('latch', 'Latch write'),
        ('address', 'Address counter'),
        ('power', 'Power and voltages'),
        ('pulse', 'Program pulse'),
        ('option', 'Option pulse'),
        ('read', 'Read-back'),
        ('id', 'Identification'),
        ('warning', 'Warning'),
        ('note', 'What the capture cannot show'),
    )
    annotation_rows = (
        ('latches', 'Latch writes', (ANN_LATCH,)),
        ('address', 'Address counter', (ANN_ADDRESS,)),
        ('power', 'Power and voltages', (ANN_POWER,)),
        ('pulses', 'Program pulses', (ANN_PULSE,)),
        ('options', 'Option pulses', (ANN_OPTION,)),
        ('reads', 'Read-backs', (ANN_READ, ANN_ID)),
        ('warnings', 'Warnings', (ANN_WARNING,)),
        ('notes', 'Capture notes', (ANN_NOTE,)),
    )
    binary = (
        ('image', 'The bytes programmed, one per address that took its pulses, in order'),
        ('reads', 'The bytes read, in order (read-backs included)'),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None
        # Nothing is known of a latch until it is written.
        self.latches = [0] * 6
        self.known = [0] * 6
        self.lines = Lines(self.latches, self.known)
        self.writes = 0           # latch writes seen
        self.address = None       # the chip's address counter; None until cleared
        self.pulses = {}          # program pulses given at each address since its clear
        self.image_byte = None    # the last program pulse's byte, until its address is clocked
        self.state = {}           # row -> (start sample, texts) of the state shown there
        self.pulse = None         # the running pulse: start sample, lines at start, address, warnings
        self.read_start = None    # the read pattern's start, and the byte's high half
        self.high_half = None
        self.id_digits = {}
        self.id_start = None
        self.broken = set()
        self.noted = set()
        self.write_start = None   # where the latch address of the write now made appeared

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)
        self.out_python = self.register(srd.OUTPUT_PYTHON)
        self.out_binary = self.register(srd.OUTPUT_BINARY)

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, max(es, ss), self.out_ann, [cls, texts])

    def put_python(self, ss, es, data):
        self.put(ss, max(es, ss), self.out_python, data)

    def warn(self, text, ss=None):
        ss = self.samplenum if ss is None else ss
        self.put_ann(ss, self.samplenum, ANN_WARNING, [text])
        self.put_python(ss, self.samplenum, ['WARNING', text])

    def note(self, key, text):
        '''A limit of the capture, said once.'''
        if key in self.noted:
            return
        self.noted.add(key)
        self.put_ann(self.samplenum, self.samplenum, ANN_NOTE, [text])

    def show_state(self, row, cls, texts):
        '''A state, shown from its change until the next one: the one before ends here.'''
        old = self.state.get(row)
        if old is not None and old[1] == texts:
            return
        if old is not None:
            self.put_ann(old[0], self.samplenum, cls, old[1])
        self.state[row] = (self.samplenum, texts)

    def ms(self, samples):
        return samples * 1000.0 / self.samplerate if self.samplerate else None

    def width_text(self, samples):
        ms = self.ms(samples)
        return '%d samples' % samples if ms is None else '%.3f ms' % ms

    def too_slow(self):
        rate = '' if not self.samplerate else ' at %g MHz' % (self.samplerate / 1e6)
        self.note('slow', 'capture too slow%s: port accesses closer than two samples; where they '
                  'are, the order of the latch address and the latch clock is not judged, and latch '
                  'writes may be lost' % rate)

    # The electrical rules that are states of the lines: warned once as each becomes broken,
    # over the latch write that broke it. A rule whose bits are not known is not judged.
    def check_rules(self, before, after):
        rules = {}
        if after.vpp and after.supply is False:
            if before.supply and not after.supply:
                rules['vpp'] = 'supply switched off under the programming voltage'
            else:
                rules['vpp'] = 'programming voltage on without the supply'
        if after.option == BOTH_LOW:
            rules['option'] = 'option line: both bits 0'
        if after.mode == BOTH_LOW:
            rules['mode'] = 'mode line: both bits 0'
        if after.drive and after.chip_drives():
            rules['drive'] = 'data drive on while the chip drives its outputs'
        for key, text in rules.items():
            if key not in self.broken:
                self.warn(text, self.write_start)
        self.broken = set(rules)

    def latch_written(self, latch, value, known):
        before = self.lines
        self.latches[latch] = value
        self.known[latch] = known
        after = Lines(self.latches, self.known)
        self.lines = after
        self.check_rules(before, after)
        self.show_state('power', ANN_POWER, [after.power_text()])

        # The chip's address counter: cleared by a rising clear line, advanced by a rising
        # clock line.
        if after.clear == 1 and before.clear == 0:
            # The address pulsed last got no clock: its byte did not take.
            self.image_byte = None
            self.address = 0
            self.pulses = {}
            if self.pulse:
                self.pulse['warnings'].add('the address counter cleared during a program pulse')
        if after.clock == 1 and before.clock == 0:
            self.image_done()
            if self.address is not None:
                self.address = (self.address + 1) & 0xFFFF
            if self.pulse:
                self.pulse['warnings'].add('an address clock during a program pulse')
        if (after.clear == 1 and before.clear == 0) or (after.clock == 1 and before.clock == 0):
            self.show_state('address', ANN_ADDRESS,
                            ['address ????' if self.address is None else 'address %04X' % self.address])

        if self.pulse:
            for (name, old), (_, new) in zip(self.pulse['lines'].pulse_lines(), after.pulse_lines()):
                if old != new:
                    self.pulse['warnings'].add('%s changed during the pulse' % name)

        # Pulses: the program line low, then high.
        # A capture that begins mid-run may first show the line low: the pulse began at this
        # write or before it, so only its shortest width is known.
        if after.program == 0 and before.program != 0:
            self.pulse = {'start': self.samplenum, 'lines': after, 'address': self.address,
                          'warnings': set(), 'partial': before.program is None}
        elif after.program == 1 and before.program == 0 and self.pulse:
            self.pulse_ended()
        elif after.program is None:
            self.pulse = None

    def image_done(self):
        '''The address counter leaves the address last pulsed: its byte took.'''
        if self.image_byte is not None:
            self.put(self.samplenum, self.samplenum, self.out_binary,
                     [BIN_IMAGE, bytes([self.image_byte])])
            self.image_byte = None

    def pulse_conditions(self, lines, kind):
        '''What is wrong with the lines for a pulse of `kind` ('program' or 'option').'''
        wrong = []
        if lines.supply is False:
            wrong.append('the supply off')
        elif lines.supply and lines.supply_level == 5:
            wrong.append('a 5 V supply')
        if lines.vpp is False:
            wrong.append('the programming voltage off')
        elif lines.vpp and lines.vpp_level not in (None, 12):
            wrong.append('the programming voltage at its %s setting' % (
                'undefined' if lines.vpp_level == 'undefined' else '%d V' % lines.vpp_level))
        if kind == 'program':
            if lines.mode not in (None, 12):
                wrong.append('the mode line at %s' % lines.mode)
            if lines.drive is False:
                wrong.append('the data drive off')
            if lines.oe == 0:
                wrong.append('the output enable low')
        elif lines.mode not in (None, 12, 5):
            wrong.append('the mode line at %s' % lines.mode)
        return ['%s pulse with %s' % (kind, w) for w in wrong]

    def pulse_ended(self):
        pulse, self.pulse = self.pulse, None
        ss, lines = pulse['start'], pulse['lines']
        es = self.samplenum
        width = es - ss
        ms = self.ms(width)
        partial = pulse['partial']
        if partial:
            self.note('partial', 'the program line was low when the capture first showed it: '
                      'that pulse is at least as long as shown')
        warnings = sorted(pulse['warnings'])
        options = lines.options
        if options == {12}:
            which = {12: 'protect', 5: 'low noise'}.get(lines.mode, 'mode %s' % levels_text(lines.modes))
            self.put_ann(ss, es, ANN_OPTION, ['option pulse %s, %s, %s' % (
                which, lines.vpp_text(), self.width_text(width)), which])
            self.put_python(ss, es, ['OPTION', which, width])
            warnings += self.pulse_conditions(lines, 'option')
            if ms is not None and ms < self.options['option_min_ms'] and not partial:
                warnings.append('option pulse shorter than %g ms' % self.options['option_min_ms'])
            if ms is not None and self.options['option_max_ms'] > 0 and ms > self.options['option_max_ms']:
                warnings.append('option pulse longer than %g ms' % self.options['option_max_ms'])
        elif options <= {0, BOTH_LOW}:
            # L3.3 at 0 alone: the option line at 0, or both bits 0 (judged where L1.5 is known).
            address = pulse['address']
            count = self.pulses.get(address, 0) + 1
            self.pulses[address] = count
            where = '????' if address is None else '%04X' % address
            byte = hex_text(lines.data, lines.data_known)
            self.put_ann(ss, es, ANN_PULSE, [
                'program %s = %s, pulse %d, %s, %s' % (where, byte, count, lines.vpp_text(),
                                                        self.width_text(width)),
                '%s=%s #%d' % (where, byte, count)])
            self.put_python(ss, es, ['PULSE', address, lines.data, lines.data_known, count, width])
            self.image_byte = lines.data
            warnings += self.pulse_conditions(lines, 'program')
            if ms is not None and ms < self.options['pulse_min_ms'] and not partial:
                warnings.append('program pulse shorter than %g ms' % self.options['pulse_min_ms'])
            if ms is not None and ms > self.options['pulse_max_ms']:
                warnings.append('program pulse longer than %g ms' % self.options['pulse_max_ms'])
        else:
            # The option line at 5, undefined, or not known well enough to tell.
            text = 'program-line pulse, option line %s, byte %s, %s, %s' % (
                levels_text(options), hex_text(lines.data, lines.data_known), lines.vpp_text(),
                self.width_text(width))
            self.put_ann(ss, es, ANN_PULSE, [text, 'pulse ?'])
            self.put_python(ss, es, ['LINE_PULSE', sorted(options, key=str), width])
            if options == {5}:
                warnings.append('program-line pulse with the option line at 5: neither a program '
                                'nor an option pulse')
        for text in warnings:
            self.warn(text, ss)

    def status_half(self, pins):
        '''Busy, Ack, Paper End, Select (pins 11, 10, 12, 13) as a 4-bit half.'''
        return (pins[BUSY] << 3) | (pins[NACK] << 2) | (pins[PAPEROUT] << 1) | pins[SELECT]

    def read_done(self, byte):
        ss = self.read_start
        lines = self.lines
        if lines.id_selected and lines.id_index is not None:
            digit = byte & 0x0F
            index = lines.id_index
            self.put_ann(ss, self.samplenum, ANN_ID, ['identification digit %d: %X' % (index, digit)])
            if index == 0:
                self.id_digits, self.id_start = {}, ss
            self.id_digits[index] = digit
            if index == 7 and sorted(self.id_digits) == list(range(8)):
                text = ''.join('%X' % self.id_digits[i] for i in range(8))
                self.put_ann(self.id_start, self.samplenum, ANN_ID, ['identification ' + text])
                self.put_python(self.id_start, self.samplenum, ['ID', text])
        else:
            where = '????' if self.address is None else '%04X' % self.address
            note = ' (read path off)' if lines.read_path is False else ''
            self.put_ann(ss, self.samplenum, ANN_READ,
                         ['read %s: %02X%s' % (where, byte, note), '%s:%02X' % (where, byte)])
            self.put_python(ss, self.samplenum, ['READ', self.address, byte])
            self.put(ss, self.samplenum, self.out_binary, [BIN_READS, bytes([byte])])

    def channel_notes(self, present):
        missing = [i for i in DATA if not present[i]]
        texts = []
        if missing:
            cannot = [name for name, pins in NEEDS if any(not present[p] for p in pins)]
            texts.append('%s not captured: not judged: %s' % (
                ', '.join('d%d' % i for i in missing), ', '.join(cannot)))
        if not all(present[i] for i in (NACK, BUSY, PAPEROUT, SELECT)):
            texts.append('status pins not all captured: no read-backs')
        if texts:
            self.note('channels', '; '.join(texts))

    def decode(self):
        # A channel that is not mapped reads 0xFF. (has_channel() is not used: in some
        # libsigrokdecode versions each call drops a reference to True or False.)
        first = self.wait()
        present = [first[i] != 0xFF for i in range(SELECT + 1)]
        for pin, name in ((NSTROBE, 'nstrobe'), (NAUTOFD, 'nautofd'), (NINIT, 'ninit'),
                          (NSELECTIN, 'nselectin')):
            if not present[pin]:
                raise ChannelError('the control pin %s is needed' % name)
        self.channel_notes(present)
        data = [i for i in DATA if present[i]]
        known = sum(1 << n for n, i in enumerate(DATA) if present[i])
        have_status = all(present[i] for i in (NACK, BUSY, PAPEROUT, SELECT))
        used = list(CONTROL) + data + ([NACK, BUSY, PAPEROUT, SELECT] if have_status else [])
        conditions = [{i: 'e'} for i in used]
        try:
            self.follow(first, conditions, data, known, have_status)
        except EOFError:
            # Newer libsigrokdecode versions end the input so (0.5 ends the thread): the
            # states shown last run to the end of the capture.
            for row, (ss, texts) in self.state.items():
                cls = {'latch': ANN_LATCH, 'address': ANN_ADDRESS, 'power': ANN_POWER}[row]
                self.put_ann(ss, self.samplenum, cls, texts)
            raise

    def follow(self, first, conditions, data, known, have_status):
        previous = first
        last_change = self.samplenum
        control_seen = False
        while True:
            pins = self.wait(conditions)
            pattern = (pins[NSELECTIN], pins[NAUTOFD], pins[NSTROBE])
            was = (previous[NSELECTIN], previous[NAUTOFD], previous[NSTROBE])
            control_changed = pattern != was or pins[NINIT] != previous[NINIT]
            data_changed = any(pins[i] != previous[i] for i in data)
            # One port access changes the data pins or the control pins, never both: both in
            # one sample are two accesses in it.
            merged = control_changed and data_changed
            if merged:
                self.too_slow()

            # Reading: the read pattern with ninit low shows the high half, with ninit high
            # the low half; each half is taken just before the pins leave it.
            if control_changed and have_status and LATCH_BY_PINS[was] == 'read':
                if previous[NINIT] == 0:
                    if self.read_start is None:
                        self.read_start = self.samplenum
                    self.high_half = self.status_half(previous)
                elif self.high_half is not None:
                    self.read_done((self.high_half << 4) | self.status_half(previous))
                    self.high_half = None
                    self.read_start = None
            if control_changed and LATCH_BY_PINS[pattern] == 'read' and self.read_start is None:
                self.read_start = self.samplenum
            if control_changed and LATCH_BY_PINS[pattern] != 'read' and LATCH_BY_PINS[was] != 'read':
                self.read_start = None
                self.high_half = None

            if pattern != was:
                self.write_start = self.samplenum

            # Latch clock: the rising edge of ninit.
            if pins[NINIT] == 1 and previous[NINIT] == 0:
                latch = LATCH_BY_PINS[pattern]
                # Before the first change of a control pin their levels may be unknown (a
                # recording starts them so): nothing to judge a change by. The rule is
                # judged only where the access before lies two samples back or more.
                if pattern != was and control_seen:
                    if self.samplenum - last_change >= 2 and not merged:
                        self.warn('select pins changing while the latch clock rises')
                    else:
                        self.too_slow()
                value = sum(pins[i] << n for n, i in enumerate(DATA) if i in data)
                if latch in (1, 2, 3, 4, 5):
                    if self.writes == 0 and not (latch == 1 and value == 0xFF & known):
                        self.note('midrun', 'capture began mid-run: each latch bit is unknown (?) '
                                  'until a write shows it, and rules are judged once their bits '
                                  'are known')
                    self.writes += 1
                    text = hex_text(value, known)
                    self.show_state('latch', ANN_LATCH, ['latch %d = %s' % (latch, text),
                                                         'L%d=%s' % (latch, text)])
                    self.put_python(self.samplenum, self.samplenum, ['LATCH', latch, value, known])
                    self.latch_written(latch, value, known)
            control_seen = control_seen or control_changed
            last_change = self.samplenum
            previous = pins
