# Reads a device trace (libz8ppdev.so's: "out ADDR VALUE", "in ADDR VALUE", "fault ...",
# "pid N") and, for the real-kernel suite:
# - cuts it into pieces at the marker writes "out 0300 N" that follow the start sequence
#   C3h 3Ch 96h on that port (piece 0 is everything before the first marker: in the guest,
#   the boot probe) and writes each piece to PREFIX.N, without the marker port's lines, the
#   writes that leave a register as it was (QEMU passes those on to the device only when they
#   change it) and the "pid" lines;
# - prints "hazard PIECE LINE: control PREV -> NEW" for every write to a control register
#   (BASE + 2 of a base in BASES) that raises bit 2, the adapter's latch clock, while bits 3, 1
#   or 0, the latch select, change;
# - prints "registers ADDR=VALUE ..." with every register's value at the first marker, which
#   INIT takes back (the same form) to start another trace from the same registers.
# Values are hexadecimal as in the trace.
function hex(text,   i, v) {
  v = 0
  text = toupper(text)
  for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
  return v
}
function band(a, b,   r, bit) {
  r = 0
  for (bit = 1; bit <= 128; bit *= 2)
    if (int(a / bit) % 2 && int(b / bit) % 2) r += bit
  return r
}
function bxor(a, b,   r, bit) {
  r = 0
  for (bit = 1; bit <= 128; bit *= 2)
    if (int(a / bit) % 2 != int(b / bit) % 2) r += bit
  return r
}
function registers(   line, a) {
  line = "registers"
  for (a in value) line = line " " a "=" value[a]
  return line
}
BEGIN {
  piece = 0
  nb = split(bases, list, ",")
  for (i = 1; i <= nb; i++) control[sprintf("%04X", hex(list[i]) + 2)] = 1
  ni = split(init, pairs, " ")
  for (i = 1; i <= ni; i++) {
    split(pairs[i], kv, "=")
    value[kv[1]] = kv[2]
  }
  synced = 0
  said = 0
  start[1] = "C3"; start[2] = "3C"; start[3] = "96"
}
$1 == "pid" { next }
$2 == "0300" && synced < 3 {
  if ($1 == "out") synced = ($3 == start[synced + 1]) ? synced + 1 : ($3 == start[1])
  next
}
$1 == "out" && $2 == "0300" {
  if (!said) { print registers(); said = 1 }
  piece = hex($3)
  next
}
$1 == "out" {
  if (($2 in value) && value[$2] == $3) next
  if ($2 in control) {
    before = ($2 in value) ? hex(value[$2]) : -1
    now = hex($3)
    if (before >= 0 && band(before, 4) == 0 && band(now, 4) == 4 && band(bxor(before, now), 11) != 0)
      print "hazard " piece " " NR ": control " value[$2] " -> " $3
  }
  value[$2] = $3
}
{ print > (prefix "." piece) }
END { if (!said) print registers() }
