##
## z8adapter: the z8prog adapter's latch protocol, read from the parallel port's pins.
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

import sigrokdecode as srd

# Channel indexes, in the order of --vcd's port scope, so that sigrok-cli's default mapping
# (by position) fits a VCD of the program's.
DATA = (0, 1, 2, 3, 4, 5, 6, 7)       # d0 to d7
NSTROBE, NAUTOFD, NINIT, NSELECTIN = 8, 9, 10, 11
NACK, BUSY, PAPEROUT, SELECT = 12, 13, 14, 15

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

ANN_LATCH, ANN_ADDRESS, ANN_POWER, ANN_PULSE, ANN_OPTION, ANN_READ, ANN_ID, ANN_WARNING = range(8)


def hex_text(value, known):
    '''A byte in hexadecimal, '?' for each half not wholly known.'''
    return ''.join('%X' % ((value >> shift) & 0xF) if (known >> shift) & 0xF == 0xF else '?'
                   for shift in (4, 0))


class ChannelError(Exception):
    pass


class Lines:
    '''The socket as the five latch bytes set it; None where a bit it needs is not known
    (a data pin that was not captured).'''

    def __init__(self, latches, known):
        def b(k, n):
            return (latches[k] >> n) & 1 if (known[k] >> n) & 1 else None

        def low(k, n):
            v = b(k, n)
            return None if v is None else v == 0

        def pair(table, first, second):
            return None if first is None or second is None else table[(first, second)]

        self.supply = low(1, 1)
        l47 = b(4, 7)
        self.supply_level = None if l47 is None else (6 if l47 else 5)
        self.vpp = low(4, 0)
        self.vpp_level = pair(VPP_LEVELS, b(4, 5), b(4, 4))
        self.program = b(1, 2)
        self.oe = b(2, 2)
        self.clock = b(2, 0)
        self.clear = b(2, 1)
        self.option = pair(OPTION_LEVELS, b(1, 5), b(3, 3))
        self.option_bit = b(3, 3)   # alone it tells a program pulse (0) from an option pulse (1)
        self.mode = pair(MODE_LEVELS, b(3, 7), b(4, 1))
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

    def power_text(self):
        def text(value, unit=''):
            return '?' if value is None else '%s%s' % (value, unit)
        if self.supply is None:
            words = 'supply ?'
        elif self.supply:
            words = 'supply ' + text(self.supply_level, ' V')
        else:
            words = 'supply off'
        if self.vpp is None:
            words += ', Vpp ?'
        elif self.vpp:
            words += ', Vpp on ' + text(self.vpp_level, '' if self.vpp_level == 'undefined' else ' V')
        else:
            words += ', Vpp off'
        return words + ', mode %s, option %s' % (text(self.mode), text(self.option))


class Decoder(srd.Decoder):
    api_version = 3
    id = 'z8adapter'
    name = 'Z8 adapter'
    longname = 'z8prog Z86E04/Z86E08 programming adapter'
    desc = 'Latch protocol of the z8prog adapter on a PC parallel port.'
    license = 'unknown'
    inputs = ['logic']
    outputs = []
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
    options = (
        {'id': 'pulse_max_ms', 'desc': 'Longest program pulse without a warning (ms)',
            'default': 5.0},
        {'id': 'option_min_ms', 'desc': 'Shortest option pulse without a warning (ms)',
            'default': 100.0},
        {'id': 'option_max_ms', 'desc': 'Longest option pulse without a warning (ms)',
            'default': 1000.0},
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
    )
    annotation_rows = (
        ('latches', 'Latch writes', (ANN_LATCH, ANN_ADDRESS)),
        ('power', 'Power and voltages', (ANN_POWER,)),
        ('pulses', 'Program pulses', (ANN_PULSE,)),
        ('options', 'Option pulses', (ANN_OPTION,)),
        ('reads', 'Read-backs', (ANN_READ, ANN_ID)),
        ('warnings', 'Warnings', (ANN_WARNING,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None
        # Until the PC writes a latch it holds FFh: every switch off, both three-level
        # lines at 5.
        self.latches = [0xFF] * 6
        self.known = [0xFF] * 6
        self.lines = Lines(self.latches, self.known)
        self.address = None       # the chip's address counter; None until cleared
        self.pulses = {}          # program pulses given at each address since its clear
        self.power_text = None
        self.pulse_start = None   # the falling edge of the program line, with the lines then
        self.pulse_lines = None
        self.pulse_address = None
        self.read_start = None    # the read pattern's start, and the byte's high half
        self.high_half = None
        self.id_digits = {}
        self.id_start = None
        self.broken = set()

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, max(es, ss), self.out_ann, [cls, texts])

    def warn(self, text, ss=None):
        self.put_ann(self.samplenum if ss is None else ss, self.samplenum, ANN_WARNING, [text])

    def ms(self, samples):
        return samples * 1000.0 / self.samplerate if self.samplerate else None

    def width_text(self, samples):
        ms = self.ms(samples)
        return '%d samples' % samples if ms is None else '%.3f ms' % ms

    # The electrical rules that are states of the lines: warned once as each becomes broken.
    # A rule whose lines are not known (a pin not captured) is not judged.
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
                self.warn(text)
        self.broken = set(rules)

    def latch_written(self, latch, value, known):
        before = self.lines
        self.latches[latch] = value
        self.known[latch] = known
        after = Lines(self.latches, self.known)
        self.lines = after
        self.check_rules(before, after)

        # The power state, at each change.
        text = after.power_text()
        if text != self.power_text:
            self.put_ann(self.samplenum, self.samplenum, ANN_POWER, [text])
            self.power_text = text

        # The chip's address counter: cleared by a rising clear line, advanced by a rising
        # clock line.
        if after.clear == 1 and before.clear == 0:
            self.address = 0
            self.pulses = {}
            self.put_ann(self.samplenum, self.samplenum, ANN_ADDRESS, ['address cleared', 'clr'])
        if after.clock == 1 and before.clock == 0 and self.address is not None:
            self.address += 1

        # Program and option pulses: the program line low, then high.
        if after.program == 0 and before.program == 1:
            self.pulse_start = self.samplenum
            self.pulse_lines = after
            self.pulse_address = self.address
        elif after.program == 1 and before.program == 0 and self.pulse_start is not None:
            self.pulse_ended()

    def pulse_ended(self):
        ss, lines = self.pulse_start, self.pulse_lines
        self.pulse_start = None
        width = self.samplenum - ss
        ms = self.ms(width)
        option = lines.option
        if option is None:
            # Without L1.5: L3.3 at 0 is the option line at 0, at 1 it is at 5 or 12.
            option = {0: 0, 1: 12}.get(lines.option_bit)
        if option == 12:
            which = {12: 'protect', 5: 'low noise'}.get(lines.mode, 'mode %s' % lines.mode)
            self.put_ann(ss, self.samplenum, ANN_OPTION,
                         ['option pulse %s, %s' % (which, self.width_text(width)), which])
            if ms is not None and ms < self.options['option_min_ms']:
                self.warn('option pulse shorter than %g ms' % self.options['option_min_ms'], ss)
            if ms is not None and ms > self.options['option_max_ms']:
                self.warn('option pulse longer than %g ms' % self.options['option_max_ms'], ss)
        elif option == 0:
            address = self.pulse_address
            count = self.pulses.get(address, 0) + 1
            self.pulses[address] = count
            where = '????' if address is None else '%04X' % address
            byte = hex_text(lines.data, lines.data_known)
            self.put_ann(ss, self.samplenum, ANN_PULSE,
                         ['program %s = %s, pulse %d, %s' % (where, byte, count, self.width_text(width)),
                          '%s=%s #%d' % (where, byte, count)])
            if ms is not None and ms < 1.0:
                self.warn('program pulse shorter than 1 ms', ss)
            if ms is not None and ms > self.options['pulse_max_ms']:
                self.warn('program pulse longer than %g ms' % self.options['pulse_max_ms'], ss)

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
        else:
            where = '????' if self.address is None else '%04X' % self.address
            note = ' (read path off)' if lines.read_path is False else ''
            self.put_ann(ss, self.samplenum, ANN_READ,
                         ['read %s: %02X%s' % (where, byte, note), '%s:%02X' % (where, byte)])

    def decode(self):
        # A channel that is not mapped reads 0xFF. (has_channel() is not used: in some
        # libsigrokdecode versions each call drops a reference to True or False.)
        first = self.wait()
        present = [first[i] != 0xFF for i in range(SELECT + 1)]
        for pin, name in ((NSTROBE, 'nstrobe'), (NAUTOFD, 'nautofd'), (NINIT, 'ninit'),
                          (NSELECTIN, 'nselectin')):
            if not present[pin]:
                raise ChannelError('the control pin %s is needed' % name)
        data = [i for i in DATA if present[i]]
        known = sum(1 << n for n, i in enumerate(DATA) if present[i])
        have_status = all(present[i] for i in (NACK, BUSY, PAPEROUT, SELECT))
        used = [NSTROBE, NAUTOFD, NINIT, NSELECTIN] + data + ([NACK, BUSY, PAPEROUT, SELECT] if have_status else [])
        conditions = [{i: 'e'} for i in used]
        previous = first
        control_seen = False
        while True:
            pins = self.wait(conditions)
            pattern = (pins[NSELECTIN], pins[NAUTOFD], pins[NSTROBE])
            was = (previous[NSELECTIN], previous[NAUTOFD], previous[NSTROBE])
            control_changed = pattern != was or pins[NINIT] != previous[NINIT]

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

            # Latch clock: the rising edge of ninit.
            if pins[NINIT] == 1 and previous[NINIT] == 0:
                latch = LATCH_BY_PINS[pattern]
                # Before the first change of a control pin their levels may be unknown (a
                # recording starts them so): nothing to judge a change by.
                if pattern != was and control_seen:
                    self.warn('select pins changing while the latch clock rises')
                value = sum(pins[i] << n for n, i in enumerate(DATA) if i in data)
                if latch in (1, 2, 3, 4, 5):
                    self.put_ann(self.samplenum, self.samplenum, ANN_LATCH,
                                 ['latch %d = %s' % (latch, hex_text(value, known)),
                                  'L%d=%s' % (latch, hex_text(value, known))])
                    self.latch_written(latch, value, known)
            control_seen = control_seen or control_changed
            previous = pins
