#!/usr/bin/env bash
# Measures fleetsim under load on loopback: starts it under /usr/bin/time -v with a
# throw-away account, runs fleetsim_load against it for a bounded time, then stops the
# server and prints what the client received and what the server used.
#
#   bench/fleetsim/run_load.sh BUILD_DIR [DEVICES] [RATE] [SOCKETS] [SECONDS] [TICK_MS]
#   bench/fleetsim/run_load.sh build/release 10000 5000 1 30 100
# LOAD_ARGS=--parse decodes every message on the client side as well.
set -euo pipefail
build=${1:?build directory}
devices=${2:-10000}
rate=${3:-5000}
sockets=${4:-1}
seconds=${5:-30}
tick=${6:-100}
fleetsim="$build/tools/fleetsim/fleetsim"
load="$build/bench/fleetsim/fleetsim_load"
email="load@fleetsim.test"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/time -v -o "$work/time.txt" "$fleetsim" --port 0 --account "$email:$password" \
    --devices "$devices" --rate "$rate" --tick-ms "$tick" >"$work/out.txt" 2>"$work/err.txt" &
timer=$!
for _ in $(seq 1 600); do
    grep -q "listening on" "$work/out.txt" 2>/dev/null && break
    sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$work/out.txt")
server=$(pgrep -P "$timer" -x fleetsim)
echo "fleetsim $devices devices, rate $rate/s, tick $tick ms at $url (pid $server)"
cpu_before=$(awk '{print $14 + $15}' "/proc/$server/stat")
"$load" --url "$url" --email "$email" --password "$password" --sockets "$sockets" \
    --seconds "$seconds" ${LOAD_ARGS:-} # word splitting intended
cpu_after=$(awk '{print $14 + $15}' "/proc/$server/stat")
ticks=$(getconf CLK_TCK)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$server/status")
awk -v a="$cpu_before" -v b="$cpu_after" -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "server CPU while measured %.0f%% of one core\n", (b - a) / t / s * 100 }'
echo "server RSS at the end     $((rss / 1024)) MiB"
kill "$server"
wait "$timer" || true
grep -E "Maximum resident|User time|System time|Elapsed" "$work/time.txt"
