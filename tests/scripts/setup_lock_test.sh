#!/usr/bin/env bash
# scripts/setup.sh while another package manager holds its lock: setup waits, says so once,
# and installs once the lock is free; a lock held past the wait fails with the holder's
# process id and installs nothing. dpkg-query (every package missing), apt-get and sudo are
# stand-ins on PATH; the lock is an fcntl lock, as apt and dpkg take it, on a file of the
# test's own (ZELKORA_SETUP_LOCKS), so the machine's package manager is never held up.
#
#   setup_lock_test.sh SETUP.SH
set -uo pipefail

SETUP=$(readlink -f "$1")
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
make_work_dir

mkdir bin
printf '#!/bin/sh\nexit 1\n' > bin/dpkg-query
printf '#!/bin/sh\nexec "$@"\n' > bin/sudo
# apt-get notes each call, and whether the lock was still held then.
cat > bin/apt-get << 'STUB'
#!/bin/sh
if [ -e "$WORK/released" ]; then echo "after release: $*"; else echo "while held: $*"; fi >> "$WORK/apt.log"
STUB
chmod +x bin/*
export WORK PATH="$WORK/bin:$PATH" ZELKORA_SETUP_LOCKS="$WORK/lock"
touch lock

HOLDER_PID=
kill_at_exit HOLDER_PID
# Holds an fcntl lock on the file for the seconds given, then says it let go.
hold_lock() {  # seconds
  rm -f locked released
  /usr/bin/python3 -c '
import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]))
open(sys.argv[4], "w").close()
' lock locked "$1" released &
  HOLDER_PID=$!
  for _ in $(seq 100); do [ -e locked ] && return; sleep 0.05; done
  fail "the lock was not taken"
}

# --- the lock goes within the wait ----------------------------------------------------------------
hold_lock 3
ZELKORA_SETUP_LOCK_WAIT=60 bash "$SETUP" > out.txt 2>&1
status=$?
wait "$HOLDER_PID"; HOLDER_PID=
[ "$status" = 0 ] && pass "setup ends well once the lock is free" || fail "status $status: $(cat out.txt)"
[ "$(grep -c "another package manager is at work (process [0-9]*, python3): waiting up to 60 seconds" out.txt)" = 1 ] \
  && pass "it says once that it waits, and for whom" || fail "output: $(cat out.txt)"
[ "$(grep -c '^after release: .*install' apt.log)" = 1 ] && ! grep -q '^while held' apt.log \
  && pass "apt-get runs only after the lock is let go" || fail "apt-get: $(cat apt.log)"

# --- the lock stays ---------------------------------------------------------------------------------
rm -f apt.log
hold_lock 60
start=$(date +%s)
ZELKORA_SETUP_LOCK_WAIT=2 bash "$SETUP" > out.txt 2>&1
status=$?
[ "$status" = 1 ] && [ $(( $(date +%s) - start )) -lt 30 ] \
  && pass "a lock held past the wait fails" || fail "status $status after $(( $(date +%s) - start )) s"
grep -q "setup: the package manager (process $HOLDER_PID) still holds its lock after 2 seconds; let it finish, or end it, and run this again" out.txt \
  && pass "the failure names the holder and what to do" || fail "output: $(cat out.txt)"
[ ! -e apt.log ] && pass "nothing is installed" || fail "apt-get ran: $(cat apt.log)"

finish
