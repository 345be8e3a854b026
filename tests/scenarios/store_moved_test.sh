#!/usr/bin/env bash
# A store exported and imported into a fresh data directory keeps its task's notifications:
# the new scheduler issues ids from 1 again, so the ids the store brought along (the series'
# 1 to 5, the task's "6|7") mean nothing there and are never cancelled on it. Usage: store_moved_test.sh KINWELL
set -uo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "$1"; cat "$dir/out"; exit 1; }

cat >"$dir/make.kws" <<'KWS'
clock 2025-01-08 10:00:00
launch
call UI_Manager.OnClick_OpenCreateTaskPanel
advance 0.5
tap UI_HugPersonItem#0.cardButton
call UI_CreateTask.OnClick_CreateTask
advance 1
pref 1-taskNotifID
quit
KWS
cat >"$dir/open.kws" <<'KWS'
clock 2025-01-08 12:00:00
launch
advance 1
pref 1-taskNotifID
quit
notifications
KWS
"$bin" script --data "$dir/old" "$dir/make.kws" >"$dir/out" 2>&1 || fail "making the task failed"
grep -qx '1-taskNotifID = text "6|7"' "$dir/out" || fail "the task's ids are not 6|7"
"$bin" export --data "$dir/old" "$dir/store.json" >"$dir/out" 2>&1 || fail "export failed"
"$bin" import --data "$dir/new" "$dir/store.json" >"$dir/out" 2>&1 || fail "import failed"
"$bin" script --data "$dir/new" "$dir/open.kws" >"$dir/out" 2>&1 || fail "the launch failed"

grep -q ' cancelled ' "$dir/out" && fail "a notification was cancelled on the fresh scheduler"
# The series takes 1 to 5 here; the task's two come back at their own moments, as 6 and 7.
grep -qx '1-taskNotifID = text "6|7"' "$dir/out" || fail "the task does not hold its new ids"
grep -qx '6 scheduled 01/10/2025 05:23:00 "Make this world better!" .*' "$dir/out" ||
  fail "the reminder is not scheduled for its moment"
grep -qx '7 scheduled 01/10/2025 23:59:00 "Your task time is over!" .*' "$dir/out" ||
  fail "the failure notice is not scheduled for the deadline"
[ "$(grep -c ' scheduled ' "$dir/out")" = 7 ] || fail "not five series notifications and two of the task"
echo ok
