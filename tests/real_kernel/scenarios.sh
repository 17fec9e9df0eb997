# The scenarios of the real-kernel suite (scripts/real-kernel), as POSIX shell functions for
# busybox sh. The guest's /init runs those of its boot in order; the host runs the COMPARED
# ones in the same order through libz8ppdev.so, so that the two device traces can be set side
# by side. A scenario runs in a subshell of its own, prints what it ran and what came back, and
# ends with a line "why: ..." and status 1 when the guest's side of it does not hold; its
# device trace is judged on the host.
# Needs Z8 (the program), DATA (W.bin: a whole chip; R.bin: its bytes 0100-01FF), OUT (a
# writable folder) and HOLDER (the port holder), and on the guest the kernel's modules in /lib.

# Boot A: LPT1 at 0378h with the adapter, LPT2 at 0278h without one.
# Boot B: LPT1 at 0378h without the adapter, LPT2 at D010h (as a PCIe card presents it) with it.
BOOT_A="check_ports identify blank auto_whole program_range program_whole read lock full_screen
  second_process sigterm crash_signal sigkill chip_intact lp_loaded held_by_other_user
  unused_ports_released"
BOOT_B="check_ports_d010 identify_d010 blank_d010 held_port_no_sleep guardian_park_elsewhere"
# Runs that the emulated device alone can give as well: their traces must be equal.
COMPARED="check_ports identify blank auto_whole program_range program_whole read lock full_screen
  check_ports_d010 identify_d010 blank_d010"

# Scenarios whose fix is not in yet: run and shown, not counted as failures, each as a line
# pending_NAME="what still goes wrong". None is pending now.

# Under emulation a program pulse may run long now and then: the runs take pulses of up to a
# minute as given (the program's test seam), so that their statuses say what they test.
export Z8PROG_LONG_PULSE_US=60000000

why() {
  echo "why: $*"
  exit 1
}

# z8 NAME ARGS...: runs the program, its streams in OUT/NAME.out and OUT/NAME.err; rc is its status.
z8() {
  name=$1
  shift
  echo "\$ z8prog $*"
  "$Z8" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err" </dev/null
  rc=$?
  sed 's/^/  out: /' "$OUT/$name.out"
  sed 's/^/  err: /' "$OUT/$name.err"
  echo "  status $rc"
}

# z8_start NAME ARGS...: the same in the background, with its own --trace in OUT/NAME.trace
# (written out in 64 KiB pieces, so a non-empty file means the sequence is well under way);
# pid is its process.
z8_start() {
  name=$1
  shift
  echo "\$ z8prog $* --trace $OUT/$name.trace &"
  rm -f "$OUT/$name.trace"
  "$Z8" "$@" --trace "$OUT/$name.trace" >"$OUT/$name.out" 2>"$OUT/$name.err" </dev/null &
  pid=$!
}

# z8_collect NAME: waits for the background run; rc is its status.
z8_collect() {
  wait "$pid"
  rc=$?
  sed 's/^/  out: /' "$OUT/$1.out"
  sed 's/^/  err: /' "$OUT/$1.err"
  echo "  status $rc"
}

# until_true SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS. The
# bound only keeps a hanging run from stopping the suite; nothing waits for a fixed time.
until_true() {
  limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.05
  done
}
has() { grep -q -- "$2" "$1" 2>/dev/null; }
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

# hold PORTFILE: the port holder claims PORTFILE; holder is its process.
hold() {
  "$HOLDER" "$1" >"$OUT/holder.out" 2>&1 &
  holder=$!
  until_true 30 has "$OUT/holder.out" holding || why "the holder did not get $1: $(cat "$OUT/holder.out")"
}
release() {
  kill "$holder"
  wait "$holder" 2>/dev/null
}

# The image the chip must hold: OUT/expected.bin against a read of the whole chip on PORT.
chip_holds() {
  z8 "$1" read "$OUT/$1.bin" --port "$2"
  [ "$rc" = 0 ] || why "read ended with status $rc"
  cmp "$OUT/$1.bin" "$DATA/W.bin" || why "the chip does not hold W.bin"
}

# The guest kernel's own numbering (only where its tree is there, not on the host): LPT(N+1)
# is parportN at the base the kernel shows.
ports_follow_the_kernel() {
  for port in /proc/sys/dev/parport/parport*; do
    [ -f "$port/base-addr" ] || continue
    number=${port##*parport}
    base=$(printf %04X "$(cut -f1 "$port/base-addr")")
    has "$OUT/$1.out" "^LPT$((number + 1)) parport$number /dev/parport$number base $base:" ||
      why "LPT$((number + 1)) is not parport$number at $base, as the kernel numbers it"
  done
}

# Every port the guest kernel lists, in its own numbering: LPT(N+1) is parportN at its base.
scenario_check_ports() {
  z8 check_ports --check-ports
  [ "$rc" = 0 ] || why "status $rc"
  has "$OUT/check_ports.out" "^LPT1 parport0 /dev/parport0 base 0378: open and claim: ok; adapter: answered 47E08A25" ||
    why "LPT1 is not the adapter at 0378"
  has "$OUT/check_ports.out" "^LPT2 parport1 /dev/parport1 base 0278: open and claim: ok; adapter: no answer" ||
    why "LPT2 at 0278 is missing"
  ! grep -qi usb "$OUT/check_ports.out" || why "a parport_pc port is taken for a USB port"
  [ "$(grep -c '^LPT' "$OUT/check_ports.out")" = 2 ] || why "not two ports"
  ports_follow_the_kernel check_ports
}
scenario_identify() {
  z8 identify identify --port LPT1
  [ "$rc" = 0 ] && has "$OUT/identify.out" "^identify: ok, LPT1" || why "identify did not answer"
}
scenario_blank() {
  z8 blank blank --port LPT1
  [ "$rc" = 0 ] && has "$OUT/blank.out" "^blank: ok" || why "the new chip is not blank"
}
scenario_auto_whole() {
  z8 auto_whole auto "$DATA/W.bin" --port LPT1
  [ "$rc" = 0 ] && has "$OUT/auto_whole.out" "^auto: ok, 2048 bytes" || why "auto failed"
}
# R.bin is W.bin's 0100-01FF: the range programs over the same bytes and verifies.
scenario_program_range() {
  z8 program_range program "$DATA/R.bin" --range 0100-01FF --port LPT1
  [ "$rc" = 0 ] && has "$OUT/program_range.out" "^program: ok, 256 bytes" || why "program of a range failed"
  z8 verify_range verify "$DATA/R.bin" --range 0100-01FF --port LPT1
  [ "$rc" = 0 ] || why "verify of the range failed"
}
scenario_program_whole() {
  z8 program_whole program "$DATA/W.bin" --port LPT1
  [ "$rc" = 0 ] && has "$OUT/program_whole.out" "^program: ok, 2048 bytes" || why "program of the chip failed"
  z8 verify_whole verify "$DATA/W.bin" --port LPT1
  [ "$rc" = 0 ] || why "verify of the chip failed"
}
scenario_read() { chip_holds read LPT1; }
scenario_lock() {
  z8 lock lock lownoise --port LPT1
  [ "$rc" = 0 ] && has "$OUT/lock.out" "^lock lownoise: ok" || why "lock failed"
}
# The full screen: Program, Blank check on the programmed chip, Quit.
scenario_full_screen() {
  printf '<Enter><Enter><Snap> <Esc><Left><Enter>' >"$OUT/keys"
  z8 full_screen --keys "$OUT/keys" --screen "$OUT/full_screen.screen" --real-time
  [ "$rc" = 0 ] || why "status $rc"
  has "$OUT/full_screen.screen" "Blank" || why "no Blank check on the screen"
  ! has "$OUT/full_screen.screen" "Blank ok" || why "a programmed chip shown blank"
}

# A second process on the port that a run holds: refused at once, naming the holder.
scenario_second_process() {
  z8_start second_first verify "$DATA/W.bin" --port LPT1
  until_true 120 test -s "$OUT/second_first.trace" || why "the first run never got going"
  z8 second identify --port LPT1
  [ "$rc" = 5 ] || why "the second process got status $rc, not 5"
  has "$OUT/second.err" "held by" || why "the refusal does not name the holder"
  running "$pid" || why "the first run was over before the second started"
  z8_collect second_first
  [ "$rc" = 0 ] || why "the first run ended with status $rc"
}

# Stops during programming (over the same bytes, so the chip keeps W.bin).
stopped_by() {
  z8_start "$1" program "$DATA/W.bin" --port LPT1
  until_true 120 test -s "$OUT/$1.trace" || why "the run never got going"
  kill -"$2" "$pid"
  z8_collect "$1"
  [ "$rc" = "$3" ] || why "status $rc, not $3"
  until_true 60 has "$OUT/$1.err" "stopped by SIG$2" || why "no stop line naming SIG$2"
  has "$OUT/$1.err" "switched off\|parked" || why "the stop line does not say the adapter was parked"
}
scenario_sigterm() { stopped_by sigterm TERM 143; }
scenario_crash_signal() { stopped_by crash_signal SEGV 139; }
scenario_sigkill() { stopped_by sigkill KILL 137; }
scenario_chip_intact() { chip_holds chip_intact LPT1; }

# The printer driver registered on every port: an exclusive claim is refused at once.
scenario_lp_loaded() {
  insmod /lib/lp.ko || why "lp.ko does not load"
  z8 lp_loaded identify --port LPT1
  lp_rc=$rc
  rmmod lp
  [ "$lp_rc" = 5 ] || why "status $lp_rc, not 5"
  has "$OUT/lp_loaded.err" "modprobe -r lp" || why "the message does not say how to free the port"
}

# Another ppdev user holds LPT2 while a run verifies on LPT1: a second run on LPT2 is refused
# at once, naming the holder, and the first goes on.
scenario_held_by_other_user() {
  hold /dev/parport1
  z8_start held_first verify "$DATA/W.bin" --port LPT1
  until_true 120 test -s "$OUT/held_first.trace" || why "the first run never got going"
  z8 held_second identify --port LPT2
  running "$holder" || why "the holder is gone"
  [ "$rc" = 5 ] || why "the run on the held port got status $rc, not 5"
  has "$OUT/held_second.err" "held by.*\(port_holder\|ppdev\)" || why "the refusal does not name the holder"
  z8_collect held_first
  release
  [ "$rc" = 0 ] || why "the run on LPT1 ended with status $rc"
}

# A run without --port found the adapter on LPT1: LPT2 stays free for another run (which finds
# no adapter there: status 3, not 5).
scenario_unused_ports_released() {
  z8_start unused_first verify "$DATA/W.bin"
  until_true 120 test -s "$OUT/unused_first.trace" || why "the first run never got going"
  # The first run lets go of LPT2 once its adapter has answered on LPT1, which on a busy
  # machine comes well after its first port write.
  until_true 120 has /proc/sys/dev/parport/parport1/devices/active "^none" ||
    why "the first run never let go of LPT2"
  z8 unused_second identify --port LPT2
  second_rc=$rc
  z8_collect unused_first
  [ "$second_rc" = 3 ] || why "the run on LPT2 got status $second_rc, not 3 (no adapter)"
  [ "$rc" = 0 ] || why "the run on LPT1 ended with status $rc"
}

# Boot B: the adapter on a port at D010h, numbered LPT2 after the legacy port at 0378h.
scenario_check_ports_d010() {
  z8 check_ports_d010 --check-ports
  [ "$rc" = 0 ] || why "status $rc"
  has "$OUT/check_ports_d010.out" "^LPT1 parport0 /dev/parport0 base 0378: open and claim: ok; adapter: no answer" ||
    why "LPT1 is not the port at 0378"
  has "$OUT/check_ports_d010.out" "^LPT2 parport1 /dev/parport1 base D010: open and claim: ok; adapter: answered 47E08A25" ||
    why "LPT2 is not the adapter at D010"
  ports_follow_the_kernel check_ports_d010
}
scenario_identify_d010() {
  z8 identify_d010 identify --port LPT2
  [ "$rc" = 0 ] || why "identify on D010 failed"
}
scenario_blank_d010() {
  z8 blank_d010 blank --port LPT2
  [ "$rc" = 0 ] || why "blank check on D010 failed"
}
# The adapter on LPT2 blank-checked while another ppdev user takes /dev/parport0 and a second
# run starts: the second must be refused while the port is still held (a claim that slept
# would stop every ppdev call on every port, the first run's too), and the first goes on.
scenario_held_port_no_sleep() {
  z8_start held_first blank --port LPT2
  first=$pid
  until_true 120 test -s "$OUT/held_first.trace" || why "the first run never got going"
  hold /dev/parport0
  z8_start held_second identify --port LPT1
  second=$pid
  if ! until_true 30 not_running "$second"; then
    release
    z8_collect held_second
    pid=$first
    z8_collect held_first
    why "the run on the held LPT1 waited for the holder"
  fi
  z8_collect held_second
  second_rc=$rc
  running "$holder" || why "the holder is gone"
  release
  pid=$first
  z8_collect held_first
  [ "$second_rc" = 5 ] || why "the run on the held port got status $second_rc, not 5"
  has "$OUT/held_second.err" "held by.*\(port_holder\|ppdev\)" || why "the refusal does not name the holder"
  [ "$rc" = 0 ] || why "the blank check on LPT2 ended with status $rc"
}

# SIGKILL during programming on LPT2 while another ppdev user holds LPT1: the guardian parks
# LPT2 while LPT1 is still held.
scenario_guardian_park_elsewhere() {
  hold /dev/parport0
  z8_start park program "$DATA/W.bin" --port LPT2
  if ! until_true 30 test -s "$OUT/park.trace"; then
    release
    kill -INT "$pid" 2>/dev/null
    z8_collect park
    why "the run on LPT2 never got going while LPT1 was held"
  fi
  kill -KILL "$pid"
  z8_collect park
  parked=0
  until_true 30 has "$OUT/park.err" "stopped by SIGKILL" && parked=1
  alive=0
  running "$holder" && alive=1
  release
  [ "$alive" = 1 ] || why "the holder is gone"
  [ "$parked" = 1 ] || why "the guardian did not park LPT2 while LPT1 was held"
}
