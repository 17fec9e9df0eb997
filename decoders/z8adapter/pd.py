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

# Channel indexes.
D0, NSTROBE, NAUTOFD, NINIT, NSELECTIN, NACK, BUSY, PAPEROUT, SELECT = 0, 8, 9, 10, 11, 12, 13, 14, 15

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

# Three-level lines: (first bit, second bit) -> volts; None: both bits 0.
OPTION_LEVELS = {(1, 0): 0, (1, 1): 5, (0, 1): 12, (0, 0): None}   # (L1.5, L3.3)
MODE_LEVELS = {(0, 1): 0, (1, 1): 5, (1, 0): 12, (0, 0): None}     # (L3.7, L4.1)
VPP_LEVELS = {(1, 1): 12, (0, 1): 21, (0, 0): 25, (1, 0): None}    # (L4.5, L4.4)

ANN_LATCH, ANN_ADDRESS, ANN_POWER, ANN_PULSE, ANN_OPTION, ANN_READ, ANN_ID, ANN_WARNING = range(8)


def bit(value, n):
    return (value >> n) & 1


class Lines:
    '''The socket as the five latch bytes set it.'''

    def __init__(self, latches):
        l1, l2, l3, l4 = latches[1], latches[2], latches[3], latches[4]
        self.supply = bit(l1, 1) == 0
        self.supply_level = 6 if bit(l4, 7) else 5
        self.vpp = bit(l4, 0) == 0
        self.vpp_level = VPP_LEVELS[(bit(l4, 5), bit(l4, 4))]
        self.program = bit(l1, 2)
        self.oe = bit(l2, 2)
        self.clock = bit(l2, 0)
        self.clear = bit(l2, 1)
        self.option = OPTION_LEVELS[(bit(l1, 5), bit(l3, 3))]
        self.mode = MODE_LEVELS[(bit(l3, 7), bit(l4, 1))]
        self.drive = bit(l4, 3) == 0
        self.read_path = bit(l4, 6) == 0
        self.id_selected = bit(l3, 6) == 0 and bit(l3, 5) == 0
        self.id_index = l2 >> 5
        self.data = latches[5]

    def chip_drives(self):
        '''The chip drives its data lines: powered, output enable low, read mode.'''
        return self.supply and not self.oe and self.mode == 12 and self.option == 0

    def power_text(self):
        def level(volts):
            return 'both bits 0' if volts is None else '%d' % volts
        if self.supply:
            text = 'supply %d V' % self.supply_level
        else:
            text = 'supply off'
        if self.vpp:
            text += ', Vpp on' + ('' if self.vpp_level is None else ' %d V' % self.vpp_level)
        else:
            text += ', Vpp off'
        return text + ', mode %s, option %s' % (level(self.mode), level(self.option))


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
    channels = tuple(
        [{'id': 'd%d' % i, 'name': 'd%d' % i, 'desc': 'Data pin %d' % (i + 2)} for i in range(8)] + [
        {'id': 'nstrobe', 'name': 'nstrobe', 'desc': 'Strobe, pin 1'},
        {'id': 'nautofd', 'name': 'nautofd', 'desc': 'Auto Feed, pin 14'},
        {'id': 'ninit', 'name': 'ninit', 'desc': 'Init, pin 16: the latch clock'},
        {'id': 'nselectin', 'name': 'nselectin', 'desc': 'Select In, pin 17'},
    ])
    optional_channels = (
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
        self.lines = Lines(self.latches)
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

    def warn(self, text, ss=None, es=None):
        ss = self.samplenum if ss is None else ss
        self.put_ann(ss, self.samplenum if es is None else es, ANN_WARNING, [text])

    def ms(self, samples):
        return samples * 1000.0 / self.samplerate if self.samplerate else None

    def width_text(self, samples):
        ms = self.ms(samples)
        return '%d samples' % samples if ms is None else '%.3f ms' % ms

    # The electrical rules that are states of the lines: warned once as each becomes broken.
    def check_rules(self, before, after):
        rules = {}
        if after.vpp and not after.supply:
            if before.supply and not after.supply:
                rules['vpp'] = 'supply switched off under the programming voltage'
            else:
                rules['vpp'] = 'programming voltage on without the supply'
        if after.option is None:
            rules['option'] = 'option line: both bits 0'
        if after.mode is None:
            rules['mode'] = 'mode line: both bits 0'
        if after.drive and after.chip_drives():
            rules['drive'] = 'data drive on while the chip drives its outputs'
        for key, text in rules.items():
            if key not in self.broken:
                self.warn(text)
        self.broken = set(rules)

    def latch_written(self, latch, value):
        before = self.lines
        self.latches[latch] = value
        after = Lines(self.latches)
        self.lines = after
        self.check_rules(before, after)

        # The power state, at each change.
        text = after.power_text()
        if text != self.power_text:
            self.put_ann(self.samplenum, self.samplenum, ANN_POWER, [text])
            self.power_text = text

        # The chip's address counter: cleared by a rising clear line, advanced by a rising
        # clock line.
        if after.clear and not before.clear:
            self.address = 0
            self.pulses = {}
            self.put_ann(self.samplenum, self.samplenum, ANN_ADDRESS, ['address cleared', 'clr'])
        if after.clock and not before.clock and self.address is not None:
            self.address += 1

        # Program and option pulses: the program line low, then high.
        if not after.program and before.program:
            self.pulse_start = self.samplenum
            self.pulse_lines = after
            self.pulse_address = self.address
        elif after.program and not before.program and self.pulse_start is not None:
            self.pulse_ended()

    def pulse_ended(self):
        ss, lines = self.pulse_start, self.pulse_lines
        self.pulse_start = None
        width = self.samplenum - ss
        ms = self.ms(width)
        if lines.option == 12:
            which = {12: 'protect', 5: 'low noise'}.get(lines.mode, 'mode %s' % lines.mode)
            self.put_ann(ss, self.samplenum, ANN_OPTION,
                         ['option pulse %s, %s' % (which, self.width_text(width)), which])
            if ms is not None and ms < self.options['option_min_ms']:
                self.warn('option pulse shorter than %g ms' % self.options['option_min_ms'], ss)
            if ms is not None and ms > self.options['option_max_ms']:
                self.warn('option pulse longer than %g ms' % self.options['option_max_ms'], ss)
        elif lines.option == 0:
            address = self.pulse_address
            count = self.pulses.get(address, 0) + 1
            self.pulses[address] = count
            where = '????' if address is None else '%04X' % address
            self.put_ann(ss, self.samplenum, ANN_PULSE,
                         ['program %s = %02X, pulse %d, %s' % (where, lines.data, count, self.width_text(width)),
                          '%s=%02X #%d' % (where, lines.data, count)])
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
        if lines.id_selected:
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
            note = '' if lines.read_path else ' (read path off)'
            self.put_ann(ss, self.samplenum, ANN_READ,
                         ['read %s: %02X%s' % (where, byte, note), '%s:%02X' % (where, byte)])

    def decode(self):
        have_status = all(self.has_channel(i) for i in range(NACK, SELECT + 1))
        used = list(range(NSELECTIN + 1)) + (list(range(NACK, SELECT + 1)) if have_status else [])
        conditions = [{i: 'e'} for i in used]
        previous = None
        while True:
            pins = self.wait(conditions)
            if previous is None:
                previous = pins
                continue
            pattern = (pins[NSELECTIN], pins[NAUTOFD], pins[NSTROBE])
            was = (previous[NSELECTIN], previous[NAUTOFD], previous[NSTROBE])
            control_changed = pattern != was or pins[NINIT] != previous[NINIT]

            # Reading: the read pattern with ninit low shows the high half, with ninit high
            # the low half; each half is taken just before the pins leave it.
            if control_changed and have_status and LATCH_BY_PINS[was] == 'read':
                if previous[NINIT] == 0:
                    self.read_start = self.samplenum if self.read_start is None else self.read_start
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
                if pattern != was:
                    self.warn('select pins changing while the latch clock rises')
                data = sum(pins[D0 + i] << i for i in range(8))
                if data != sum(previous[D0 + i] << i for i in range(8)):
                    self.warn('data pins changing while the latch clock rises')
                if latch in (1, 2, 3, 4, 5):
                    self.put_ann(self.samplenum, self.samplenum, ANN_LATCH,
                                 ['latch %d = %02X' % (latch, data), 'L%d=%02X' % (latch, data)])
                    self.latch_written(latch, data)
            previous = pins
