#!/bin/sh
# The sample cube through drvhost and libzrdsxp32.so, loaded as the data
# server loads it: the local server started from the build's Personal Express
# folder, a remote binding the SNAPI library lists, and a refused open name.
# $1 = drvhost, $2 = libzrdsxp32.so, $3 = SNAPI folder with a server list,
# $4 = the build's Personal Express folder, $5 = cube folder, $6 = scratch
set -u
host=$1; lib=$2; snapi=$3; pcxwin=$4; cubes=$5; home=$6
rm -rf "$home"; mkdir -p "$home"
printf '[Vorquay Server - Express]\nLogfile=%s/xp.log\nSnapiDLLPath=%s\nPCXWIN=%s\n' "$home" "$snapi" "$pcxwin" \
  > "$home/vorquay.ini"
export VQ_HOME="$home" VQ_SLEEP_MS=0 ZRDS_CUBE_PATH="$cubes" VQ_REGISTRY="$home/registry.ini"
: > "$home/registry.ini"
fail=0
expect() {  # expect WANTED-STATUS ARGS... ; the wanted texts come on stdin, one a line
  wantStatus=$1; shift
  got=$("$host" "$lib" "$@" 2>&1); status=$?
  while IFS= read -r want; do
    case "$got" in
      *"$want"*) ;;
      *) echo "FAIL: drvhost $*: no \"$want\" in:"; echo "$got"; fail=1 ;;
    esac
  done
  if [ "$status" -ne "$wantStatus" ]; then echo "FAIL: drvhost $*: status $status, wanted $wantStatus"; fail=1; fi
}
expect 0 "Express;Personal Express (local);sales" info dims measures <<'W'
connection 1
type Express
dimensions 5
#2	TIME	Time
#3	PRODUCTS	Products
#4	REGIONS	Regions
#5	CHANNELS	Channels
#6	ALLDATA	Measures
#256	decimals 2 aggregation 1	REVENUE	Revenue	#,##0.00~2
#260	decimals 1 aggregation 0	MARGIN_PCT	Gross margin percentage	0.0%~1
W
if grep -q "LoadMetadata succeeded" "$home/xp.log"; then :; else echo "FAIL: no model load in the trace log"; fail=1; fi
expect 0 "Express;olaphost:2000;sales" dims <<'W'
connection 1
#3	PRODUCTS	Products
W
expect 0 "Express;Personal Express (local);$cubes/express/sales.db" info <<'W'
express/sales.db
W
expect 1 "Oracle;srv;sales" <<'W'
error 917
W
expect 2 "Express;(local);sales" bogus <<'W'
unknown command
W
# The tree and a table of queries against the script's own reading of the
# cube file.
python3 "$(dirname "$0")/xp_walk_test.py" "$host" "$lib" "$cubes/sales.mdc" || fail=1
exit $fail
