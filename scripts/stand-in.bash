# Sourced by the scripts that run the stand-in model server (demo and benchmarks).
#
# start_stand_in BINARY LOG PORT [OPTION...]
#   Starts the stand-in on 127.0.0.1:PORT (0: a free port the server picks) with its
#   standard error appended to LOG and any further options, waits until it listens, and
#   sets stand_in_pid and stand_in_port. Returns 1 after one line on standard error (and the
#   server's own last words) when the port is taken, the server ends, or it does not listen
#   within 10 s; the calling script's name starts the line.

start_stand_in() {
  local binary=$1 log=$2 port=$3
  shift 3
  local me
  me="$(basename "$(dirname "$0")")/$(basename "$0")"
  stand_in_pid=""
  stand_in_port=""
  if [ "$port" != 0 ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "$me: port $port on 127.0.0.1 is already in use; stop whatever listens there first" >&2
    return 1
  fi
  # Only what this start writes counts: the log may hold earlier runs.
  local earlier=0
  [ -f "$log" ] && earlier=$(wc -l <"$log")
  "$binary" --host 127.0.0.1 --port "$port" "$@" 2>>"$log" &
  stand_in_pid=$!
  for _ in $(seq 1 200); do
    # The server names its port once it has bound it, so the port is its own.
    stand_in_port=$(tail -n +$((earlier + 1)) "$log" | sed -n 's/^listening host=[^ ]* port=\([0-9]*\) .*/\1/p' | head -1)
    [ -n "$stand_in_port" ] && return 0
    if ! kill -0 "$stand_in_pid" 2>/dev/null; then
      wait "$stand_in_pid" 2>/dev/null || true
      stand_in_pid=""
      echo "$me: the stand-in model server ended at start; it said:" >&2
      tail -n +$((earlier + 1)) "$log" | sed 's/^/  /' >&2
      return 1
    fi
    sleep 0.05
  done
  echo "$me: the stand-in model server did not listen on 127.0.0.1 within 10 s; see $log" >&2
  return 1
}

# stop_stand_in: stops the server that start_stand_in started, if it still runs.
stop_stand_in() {
  if [ -n "${stand_in_pid:-}" ]; then
    kill "$stand_in_pid" 2>/dev/null || true
    wait "$stand_in_pid" 2>/dev/null || true
    stand_in_pid=""
  fi
}
