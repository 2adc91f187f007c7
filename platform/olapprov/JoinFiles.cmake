# cmake -DOUT=file -DIN=a;b;c -P JoinFiles.cmake: OUT holds the files of IN, one after the other.
set(text "")
foreach(f IN LISTS IN)
  file(READ ${f} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUT} "${text}")
