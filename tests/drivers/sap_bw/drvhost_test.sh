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
# The metadata commands over the sample cube.
sales="OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales"
tab=$(printf '\t')
expect "dimensions 5 levels 17 measures 5 categories 102 measures-dimension 19 flags 0x582" 0 "$sales" info
expect "flags 0x580" 0 "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales" info
expect "#19${tab}2[Measures]${tab}Measures" 0 "$sales" dims
expect "  ~#14${tab}4[Products.Brands]${tab}Products by brand" 0 "$sales" tree 1
expect "#21${tab}dimension #10${tab}5[Years].[(All)]" 0 "$sales" levels
expect "decimals 2 aggregation 1${tab}6[Measures].[Revenue]" 0 "$sales" measures
expect "${tab}2[Products]" 0 "$sales" dims text 12 0
expect "dimension #12 children 3" 0 "$sales" dims find 12 "[Products].[Bikes]"
expect "error 43" 1 "$sales" dims find 12 "[Products].[Nothing]"
expect "unknown command \"tree\"" 2 "$sales" tree
# Cell queries and the zero check.
expect "cells 2
#0${tab}status 1${tab}type 3${tab}" 0 "$sales" query "[Products].[Bikes],[Products].[Parts];[Regions].[Japan]"
expect "cells 1
#0${tab}status 8${tab}type 0${tab}-
error 0" 0 "$sales" query "[Products].[GL-300];[Measures].[Margin %]"
expect "cells 0
error 92" 0 "$sales" query "[Products].[Bikes];-"
expect "\"[Products].[Nothing]\" names no category" 1 "$sales" query "[Products].[Nothing]"
expect "rows 1 0 1
columns" 0 "$sales" zerocheck 1 empty+zero "[Measures].[Revenue]" "[Products].[GL-300];[Products].[GL-200];[Regions].[Brazil],[Channels].[Online]" -
expect "error 92" 1 "$sales" zerocheck 1 none - "[Products].[GL-300]" -
exit $fail
