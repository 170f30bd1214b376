#!/usr/bin/env bash
# Two morvane-serve behind Debian's nginx on loopback, as
# docs/serve-behind-nginx.md sets them up: every answer through the proxy
# equals each server's own, for searches, hit pages and catalog pages; the
# proxy goes on answering when one server is stopped.
# Usage: two_servers_test.sh BIN_DIR   (exit 77: nginx or curl is missing)
set -euo pipefail
bin=$1
nginx=$(command -v nginx || echo /usr/sbin/nginx)
if [[ ! -x $nginx ]] || ! command -v curl >/dev/null; then
  echo "skipped: needs nginx (nginx-light) and curl"
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -f $work/nginx.pid ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '%s\n' \
  '{"category":"經","book":"論語","volume":"學而","body":[{"p":["子曰：學而時習之",{"n":"馬曰：子者男子之通稱"}]}]}' \
  '{"category":"經","book":"論語","volume":"學而","body":[{"p":["有朋自遠方來，不亦樂乎"]}]}' \
  '{"category":"詩","book":"詩經","volume":"周南","body":[{"p":["關關雎鳩，在河之洲，君子好逑"]}]}' \
  >"$work/pages.jsonl"
"$bin/morvane-build" collection --source "$work/pages.jsonl" --out "$work/collection" >/dev/null

# Each server on a free port, which it prints.
ports=()
for n in 1 2; do
  "$bin/morvane-serve" --data "$work/collection" --listen 127.0.0.1:0 >"$work/serve$n.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    grep -q 'serving' "$work/serve$n.out" && break
    sleep 0.1
  done
  ports+=("$(grep -o '127\.0\.0\.1:[0-9]*' "$work/serve$n.out" | head -1 | cut -d: -f2)")
done

# The proxy, on the first free port of a few tried.
started=0
for try in 1 2 3 4 5; do
  port=$((20000 + (RANDOM % 30000)))
  sed -e "s|@PORT@|$port|; s|@SERVER1@|127.0.0.1:${ports[0]}|; s|@SERVER2@|127.0.0.1:${ports[1]}|" \
      -e "s|@WORK@|$work|g" "$(dirname "$0")/nginx.conf.in" >"$work/nginx.conf"
  if "$nginx" -p "$work" -c "$work/nginx.conf" 2>"$work/nginx.err"; then
    started=1
    break
  fi
done
if ((!started)); then
  cat "$work/nginx.err" >&2
  echo "FAIL nginx did not start" >&2
  exit 1
fi
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/api/catalog" && break
  sleep 0.1
done

failures=0
same() {  # same TARGET: the proxy's answer equals both servers' own
  local proxied one two
  proxied=$(curl -s -w '%{http_code}' "http://127.0.0.1:$port$1")
  one=$(curl -s -w '%{http_code}' "http://127.0.0.1:${ports[0]}$1")
  two=$(curl -s -w '%{http_code}' "http://127.0.0.1:${ports[1]}$1")
  if [[ $proxied == "$one" && $one == "$two" && ${proxied: -3} == 200 ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1: proxy ${proxied: -3}, servers ${one: -3} ${two: -3}"
    failures=$((failures + 1))
  fi
}
keyword=%E5%AD%90  # 子
for round in 1 2 3; do  # each round reaches both servers in turn
  same "/api/search?q=$keyword&mode=or"
  same "/api/results?q=$keyword&variants=1"
  same "/api/hit?record=0&q=$keyword"
  same "/hit/2?q=$keyword"
  same "/api/page?volume=3"
done

# One server stops: the proxy answers from the other.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
for _ in 1 2 3 4; do
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/search?q=$keyword")
  if [[ $status != 200 ]]; then
    echo "FAIL with one server stopped: $status"
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "ok   answered with one server stopped" || tail -5 "$work/error.log"
((failures == 0)) && echo passed || { echo "$failures failed"; exit 1; }
