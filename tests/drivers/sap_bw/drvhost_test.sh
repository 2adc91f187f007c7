#!/bin/sh
# The sample cube through drvhost and the built driver, loaded as the data
# server loads it, with the provider of the registry in both its flavours.
# $1 = drvhost, $2 = libzrdsbw32.so
set -u
host=$1
lib=$2
fail=0
expect() {  # expect WANTED-OUTPUT WANTED-STATUS ARGS...
  want=$1; wantStatus=$2; shift 2
  got=$("$host" "$lib" "$@" 2>&1); status=$?
  case "$got" in
    *"$want"*) ;;
    *) echo "FAIL: drvhost $*: got \"$got\", wanted \"$want\""; fail=1 ;;
  esac
  if [ "$status" -ne "$wantStatus" ]; then echo "FAIL: drvhost $*: status $status, wanted $wantStatus"; fail=1; fi
}
expect "connection 1" 0 "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
expect "connection 1" 0 "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales"
expect "error 86" 1 "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Nothing"
expect "error 1025" 1 "OLE DB for OLAP;localhost;NOSUCH;CATALOG=sales;CUBE=Sales"
expect "unknown command" 2 "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales" bogus
exit $fail
