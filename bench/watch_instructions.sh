#!/usr/bin/env bash
# The server's own work for a journal save without and with the closed months and the history,
# counted in instructions (callgrind, single-user server), a figure that does not move with the
# machine's load as the times of bench_watch do. The save's statements as psqlODBC sends them,
# a savepoint around each, 100 and then 300 times, each run in a fresh copy; the difference over
# 200 saves leaves the start-up out.
#   bench/watch_instructions.sh CLUSTER_DIR
# Reads the copies pw_watch_off and pw_watch_on that bench_watch leaves when KEEP is set.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath "$1")
command -v valgrind >/dev/null || { apt-get update -qq && apt-get install -y -qq valgrind >/dev/null; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
super() { "$top/scripts/pgcluster.sh" super "$dir" "$@"; }
as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
work=$(mktemp -d)
chmod 777 "$work"
trap 'rm -rf "$work"; "$top/scripts/pgcluster.sh" start "$dir" >/dev/null' EXIT

# N saves of bench_watch's kind: its busiest month, its operation, its fifty workers.
saves() {
  super "$1" -qAt -v n="$2" <<'SQL'
with m as (select extract(year from data)::int y, extract(month from data)::int mo from accounts_dep.smena
           group by 1, 2 order by count(*) desc limit 1),
     o as (select o.id, o.i_id from accounts_dep.oper o where exists (select from accounts_dep.norm n where n.o_id = o.id)
           and o.vid < 7777 order by o.id limit 1),
     w as (select array_agg(id order by id) a from (select id from accounts_dep.person order by id limit 50) x),
     s as (select g, w.a[1 + g % 50] w, 1 + g % 28 d, 1 + g % 3 s, 9000 + g c, m.y, m.mo, o.id o, o.i_id i
             from generate_series(0, :n - 1) g, m, o, w)
select string_agg(format($f$BEGIN;

select id from accounts_dep.oper where id=%7$s order by id for key share;

SAVEPOINT x;

select id from accounts_dep.person where id=%1$s order by id for key share;

RELEASE x;

SAVEPOINT x;

select pg_advisory_xact_lock_shared(%1$s), pg_advisory_xact_lock(%1$s * 100 + %2$s);

RELEASE x;

SAVEPOINT x;

select count(id) as cnt from accounts_dep.smena where w_id=%1$s and o_id=%7$s and i_id=%8$s and data=make_date(%5$s, %6$s, %2$s) and smena=%3$s and color=%4$s;

RELEASE x;

SAVEPOINT x;

insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values(%1$s, %8$s, %7$s, 10,5, 0, make_date(%5$s, %6$s, %2$s), %3$s, %4$s, 1, '11.12.2026', 'no', 0, 0, 0, 0, 0, 0);

RELEASE x;

SAVEPOINT x;

select count(w_id) as cnt from accounts_dep.h_tabel where w_id=%1$s and smena=%3$s and month=%6$s and year=%5$s;

RELEASE x;

SAVEPOINT x;

select sum(time) as tim from accounts_dep.smena where w_id=%1$s and smena=%3$s and data=make_date(%5$s, %6$s, %2$s) group by w_id, smena, data;

RELEASE x;

SAVEPOINT x;

update accounts_dep.h_tabel set d%2$s=1 where w_id=%1$s and smena=%3$s and month=%6$s and year=%5$s;

RELEASE x;

SAVEPOINT x;

select txid_current_if_assigned();

COMMIT;
$f$, w, d, s, c, y, mo, o, i), E'\n' order by g) from s;
SQL
}

# Instructions of a single-user server running FILE in a fresh copy of DATABASE.
count() {
  "$top/scripts/pgcluster.sh" start "$dir" >/dev/null
  super postgres -q -c "drop database if exists pw_watch_count" -c "create database pw_watch_count template $1" 2>/dev/null
  "$top/scripts/pgcluster.sh" stop "$dir"
  as_owner valgrind --tool=callgrind --callgrind-out-file="$work/out" "$pgbin/postgres" --single -j -D "$dir/data" \
    pw_watch_count <"$2" >/dev/null 2>"$work/err"
  grep -o "Collected : [0-9]*" "$work/err" | awk '{print $3}'
}

for db in pw_watch_off pw_watch_on; do
  for n in 100 300; do saves "$db" "$n" >"$work/$db.$n.sql"; done
done
declare -A per
for db in pw_watch_off pw_watch_on; do
  per[$db]=$(( ($(count "$db" "$work/$db.300.sql") - $(count "$db" "$work/$db.100.sql")) / 200 ))
done
"$top/scripts/pgcluster.sh" start "$dir" >/dev/null
super postgres -q -c "drop database if exists pw_watch_count" 2>/dev/null
awk -v a="${per[pw_watch_off]}" -v b="${per[pw_watch_on]}" 'BEGIN {
  printf "journal save   server instructions: without %d, with %d, ratio %.3f (limit 1.15) %s\n", a, b, b / a, b / a <= 1.15 ? "ok" : "OVER" }'
