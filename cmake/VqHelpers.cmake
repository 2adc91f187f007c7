# vq_add_test(<folder-label> <name> SOURCES ... LIBS ...)
# One GoogleTest executable per source folder, labelled with that folder.
function(vq_add_test label name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VQ_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${VQ_BIN_DIR}
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vq_export_check(<shared-target> <exports-file>)
# Compares the dynamic symbols a deliverable defines with its checked-in list.
function(vq_export_check target list)
  add_test(NAME exports.${target}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/check_exports.py
            $<TARGET_FILE:${target}> ${list})
  set_tests_properties(exports.${target} PROPERTIES LABELS exports)
endfunction()

# vq_export_only(<shared-target> <exports-file> [<name left out>...])
# Exports exactly the names of the list (less those named): the standard
# library's template code would otherwise leak into the dynamic symbols.
# Variants that leave names out let tests bind incomplete libraries.
function(vq_export_only target list)
  file(STRINGS ${list} names REGEX "^[A-Za-z_]")
  if(ARGN)
    list(REMOVE_ITEM names ${ARGN})
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  if(names)
    list(JOIN names ";\n    " globals)
    set(text "{\n  global:\n    ${globals};\n  local: *;\n};\n")
  else()
    set(text "{\n  local: *;\n};\n")
  endif()
  file(CONFIGURE OUTPUT ${script} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# vq_deliverable(<target> <exports-file> <static-libs>...)
# A shared deliverable made whole from the static libraries of its folders.
# The libraries are linked once the whole tree is configured, so a folder's
# library joins however late its folder is added; libraries that do not
# exist yet are skipped. Name users before the libraries they use.
function(vq_deliverable target list)
  add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  vq_export_only(${target} ${list})
  vq_export_check(${target} ${list})
  # A deferred call expands variables when it runs, so bake the values in.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _vq_link_deliverable ${target} ${ARGN})")
endfunction()

function(_vq_link_deliverable target)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      # Every object of the folder goes in, whether or not anything in the
      # deliverable calls it; the archive itself then only brings the
      # libraries it depends on, its members being defined already.
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

# vq_add_child_dirs(<depth-glob>...)
# Adds every child folder that has a CMakeLists.txt, so that independent
# folders can be added without touching their parent.
function(vq_add_child_dirs)
  foreach(pattern IN LISTS ARGN)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern}/CMakeLists.txt)
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(d ${l} DIRECTORY)
      add_subdirectory(${d})
    endforeach()
  endforeach()
endfunction()

# vq_add_fuzzer(<name> SOURCES ... [INCLUDES <dir>...] [LIBS_SOURCES ...]
#               [SYSTEM_LIBS <lib>...] [SEEDS <dir>...] [SECONDS n] [LABELS ...]
#               [MAX_LEN n])
# A libFuzzer target fuzz_<name> in the program directory and a bounded CTest
# run fuzz.<name> (label fuzz and LABELS). g++ has no libFuzzer, so the
# target is compiled directly with clang++, from the harness SOURCES (beside
# the calling CMakeLists.txt) and the product LIBS_SOURCES (absolute or from
# the source root), never linked against the g++ libraries: the sanitizer
# runtimes of the two compilers do not mix. SYSTEM_LIBS are the system's own
# C libraries (-l<lib>), which carry no sanitizer runtime. Without clang++
# nothing is made. Besides the address and undefined-behaviour checks, a
# float-to-integer conversion out of the target's range stops the run.
# The run grows a corpus in the build tree from the SEEDS folders; a crash,
# leak, overrun, slow input or oversized memory use fails it.
find_program(VQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
option(VQ_FUZZ "Build the fuzzers and their bounded runs (needs clang++)" ON)
function(vq_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;MAX_LEN" "SOURCES;INCLUDES;LIBS_SOURCES;SYSTEM_LIBS;SEEDS;LABELS" ${ARGN})
  if(NOT VQ_FUZZ)
    return()
  endif()
  if(NOT VQ_CLANGXX)
    message(STATUS "clang++ not found: fuzzer ${name} is not built")
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 10)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  list(TRANSFORM F_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  list(TRANSFORM F_LIBS_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ REGEX "^[^/]")
  list(TRANSFORM F_INCLUDES PREPEND ${CMAKE_SOURCE_DIR}/ REGEX "^[^/]")
  set(sources ${F_SOURCES} ${F_LIBS_SOURCES})
  set(flags)
  set(headers)
  foreach(dir IN LISTS F_INCLUDES)
    list(APPEND flags -I${dir})
    file(GLOB dir_headers CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND headers ${dir_headers})
  endforeach()

  set(libs)
  foreach(lib IN LISTS F_SYSTEM_LIBS)
    list(APPEND libs -l${lib})
  endforeach()

  set(fuzzer ${VQ_BIN_DIR}/fuzz_${name})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${VQ_CLANGXX} -std=c++20 -g -O1 -fno-omit-frame-pointer
            -fsanitize=fuzzer,address,undefined,float-cast-overflow
            -fno-sanitize-recover=undefined,float-cast-overflow
            ${flags} ${sources} -o ${fuzzer} ${libs}
    DEPENDS ${sources} ${headers}
    COMMENT "Building fuzzer ${name} with clang++"
    VERBATIM)
  add_custom_target(fuzz_${name} ALL DEPENDS ${fuzzer})

  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  list(TRANSFORM F_SEEDS PREPEND ${CMAKE_SOURCE_DIR}/ REGEX "^[^/]")
  add_test(NAME fuzz.${name}
    COMMAND ${fuzzer} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048
            -max_len=${F_MAX_LEN} -print_final_stats=1 ${corpus} ${F_SEEDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  math(EXPR limit "${F_SECONDS} + 120")
  set(labels fuzz ${F_LABELS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "${labels}" TIMEOUT ${limit})
endfunction()

# vq_python_with(<variable> <module>)
# A Python interpreter that can import the module (the distribution's
# packages install for the system's): the configured one when it can, else
# the system's.
function(vq_python_with var module)
  foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import ${module}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
      set(${var} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(WARNING "No Python with ${module}: the checks needing it use ${Python3_EXECUTABLE} and will fail")
  set(${var} ${Python3_EXECUTABLE} PARENT_SCOPE)
endfunction()

# vq_pil_python(<variable>)
# A Python interpreter that can import PIL, for the checks that decode the
# engine's images.
function(vq_pil_python var)
  vq_python_with(python PIL)
  set(${var} ${python} PARENT_SCOPE)
endfunction()

# The cube-file reader's sources, from the source root. Its static library and
# the fuzzers (compiled apart by clang++, see vq_add_fuzzer) take this one list.
set(VQ_CUBEFILE_SOURCES platform/cubefile/CategoryIndex.cpp platform/cubefile/CubePath.cpp
    platform/cubefile/CubeUsers.cpp platform/cubefile/CubeValues.cpp platform/cubefile/Pbkdf2.cpp
    platform/cubefile/SqliteCubeSource.cpp)
# The data server's engine, from the source root, with the secret redactor
# it shares with the drivers: the client library and the fuzzers that compile
# the whole converter take this one list.
set(VQ_ZRDS32_ENGINE_SOURCES platform/zrds32/engine/CategoryQuery.cpp platform/zrds32/engine/CellQuery.cpp
    platform/zrds32/engine/FilterQuery.cpp platform/zrds32/engine/Client.cpp platform/zrds32/engine/OpenRequest.cpp
    platform/zrds32/engine/Queries.cpp platform/zrds32/engine/ResolveNames.cpp
    platform/zrds32/engine/ServerBlock.cpp platform/zrds32/engine/zrds32.cpp zrds/ZrdsSecrets.cpp)
