# vq_add_test(<folder-label> <name> SOURCES ... LIBS ...)
# One GoogleTest executable per source folder, labelled with that folder.
function(vq_add_test label name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VQ_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  _vq_test_pch(${name})
  _vq_test_program(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${VQ_BIN_DIR}
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vq_test_time_limit(<test> <seconds>)
# A time limit on one test that vq_add_test discovered in this folder, set
# when ctest reads the discovered tests. Tests assert no timings: a limit far
# above a test's time only stops one that has turned from linear to
# quadratic and would otherwise pass within ctest's own limit.
function(vq_test_time_limit test seconds)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/vq_time_limits.cmake)
  get_property(listed DIRECTORY PROPERTY VQ_TIME_LIMITS_LISTED)
  if(NOT listed)
    file(WRITE ${file} "")
    # After the discovered tests' include files, so the tests exist.
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    set_property(DIRECTORY PROPERTY VQ_TIME_LIMITS_LISTED ON)
  endif()
  file(APPEND ${file} "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${seconds})\n")
endfunction()

# The standard headers most sources include, in both precompiled headers.
set(VQ_PCH_STANDARD_HEADERS <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <map> <memory> <new> <string> <utility> <vector>)

# Parsing the test framework's headers cost each test source more than its
# own code did: every test program shares one precompiled header of them and
# of the standard headers tests use most, made once by a donor program.
# Debug builds only: when optimising, g++ reports the standard library's
# false array-bounds warnings through a precompiled header as the includer's.
function(_vq_test_pch name)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  if(NOT TARGET vq_test_pch)
    add_executable(vq_test_pch ${CMAKE_SOURCE_DIR}/tests/pch_donor.cpp)
    target_link_libraries(vq_test_pch PRIVATE GTest::gtest GTest::gmock)
    set_target_properties(vq_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VQ_TEST_LIB_DIR})
    _vq_test_program(vq_test_pch)
    target_precompile_headers(vq_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      ${VQ_PCH_STANDARD_HEADERS} <filesystem> <fstream> <set> <sstream> <string_view>)
  endif()
  target_precompile_headers(${name} REUSE_FROM vq_test_pch)
endfunction()

# The standard headers most product sources include, parsed once: in debug
# builds (CI) every C++ library of the product shares one precompiled header
# of them (the test programs have their own). Called once the tree is read.
function(vq_product_pch)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  add_library(vq_pch_donor STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_precompile_headers(vq_pch_donor PRIVATE ${VQ_PCH_STANDARD_HEADERS})
  _vq_targets_of_type(targets "^(STATIC|OBJECT|SHARED|MODULE)_LIBRARY$")
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(sources MATCHES "\\.cpp(;|$)" AND NOT target STREQUAL vq_pch_donor)
      target_precompile_headers(${target} REUSE_FROM vq_pch_donor)
    endif()
  endforeach()
endfunction()

# Definitions naming a place of this tree (VQ_TEST_DATA_DIR="/clone/tests/
# data") would make every compile of a clone at another path miss the
# compiler cache. They are read instead from a generated file (-imacros,
# which a precompiled header allows), so that the command lines are the
# same in every clone and only the sources that use such a path compile
# again. Called once the tree is read.
function(vq_tree_paths_off_command_lines)
  _vq_targets_of_type(targets "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    set(kept)
    set(lines)
    foreach(definition IN LISTS definitions)
      set(tree_path OFF)
      if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
        foreach(part "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "$<TARGET_FILE")
          string(FIND "${CMAKE_MATCH_2}" "${part}" at)
          if(at GREATER -1)
            set(tree_path ON)
          endif()
        endforeach()
      endif()
      if(tree_path)
        string(APPEND lines "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
      else()
        list(APPEND kept "${definition}")
      endif()
    endforeach()
    if(lines)
      set(file ${CMAKE_BINARY_DIR}/CMakeFiles/vq_tree_paths/${target}.h)
      file(GENERATE OUTPUT ${file} CONTENT "${lines}")
      set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
      target_compile_options(${target} PRIVATE "SHELL:-imacros ${file}")
    endif()
  endforeach()
endfunction()

# The targets of the tree whose type matches the regular expression.
function(_vq_targets_of_type var types)
  _vq_targets_below(targets ${CMAKE_SOURCE_DIR})
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "${types}")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

function(_vq_targets_below var dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _vq_targets_below(below ${child})
    list(APPEND found ${below})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# How a test program is compiled and linked, its PCH donor included.
# - Three of the sanitizers' pointer checks (null, pointer overflow, object
#   size) double the compile time of test sources, whose code is mostly
#   assertion macros; the product's sources keep every check. Alignment and
#   vptr stay: the address checks do not cover them, and the product's
#   inline and template functions compiled into a test object are linked
#   from there.
# - Each test case runs as a process of its own: a program that is not
#   position independent starts without relocating its code.
function(_vq_test_program name)
  if(VQ_SANITIZE)
    target_compile_options(${name} PRIVATE
      -fno-sanitize=null,pointer-overflow,object-size)
  endif()
  target_link_options(${name} PRIVATE -no-pie)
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

# vq_deliverable(<target> <exports-file> <libs>...)
# A shared deliverable made whole from the static libraries and object sets
# of its folders. The libraries are linked once the whole tree is
# configured, so a folder's library joins however late its folder is added;
# libraries that do not exist yet are skipped. Name users before the
# libraries they use, and a static library made of object sets after its
# sets: the sets give the objects, the library what they link.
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
      get_target_property(type ${lib} TYPE)
      # A linked object set would bring its objects a second time.
      if(NOT type STREQUAL OBJECT_LIBRARY)
        target_link_libraries(${target} PRIVATE ${lib})
      endif()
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
#               [MAX_LEN n] [DEPENDS <target>...])
# A fuzz target fuzz_<name> in the program directory, made of the harness
# SOURCES (beside the calling CMakeLists.txt, with the header folders
# INCLUDES, absolute or from the source root) and the product LIBS_SOURCES
# (the same), and its CTest run fuzz.<name> (label fuzz and LABELS) over a
# corpus in the build tree and the SEEDS folders. SYSTEM_LIBS are the
# system's own C libraries (-l<lib>). A source the build generates needs its
# generating target among DEPENDS, which also holds whatever else the run
# needs built. Inputs run cut to MAX_LEN bytes; a crash, leak, overrun, slow
# input or oversized memory use fails the run. The harness is built one of
# two ways:
# - by default (the test run), with the build's own compiler and
#   sanitizers, linked with a replay driver (cmake/fuzz_replay.cpp) and the
#   objects the product's targets already made of LIBS_SOURCES, so that no
#   source is compiled twice: fuzz.<name> runs the empty input, every seed
#   and every input of the corpus;
# - with VQ_LIBFUZZER (preset fuzz, for fuzzing by hand), with clang++'s
#   libFuzzer: fuzz.<name> fuzzes for SECONDS, growing the corpus, and a
#   float-to-integer conversion out of the target's range stops it too. The
#   product sources are then compiled again by clang++ (see
#   _vq_fuzz_objects), never linked against the g++ libraries: the sanitizer
#   runtimes of the two compilers do not mix.
option(VQ_FUZZ "Build the fuzz targets and their test runs" ON)
option(VQ_LIBFUZZER "Build the fuzz targets with clang++'s libFuzzer, their test runs fuzzing for a bounded time" OFF)
# The libFuzzer build's compiler and flags; the replays take the build's own.
if(VQ_FUZZ AND VQ_LIBFUZZER)
  find_program(VQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  set(VQ_FUZZ_SANITIZE -fsanitize=fuzzer,address,undefined,float-cast-overflow
      -fno-sanitize-recover=undefined,float-cast-overflow)
  # Line tables are enough for the sanitizers' reports and cost a fraction of
  # full debug information to compile and link.
  set(VQ_FUZZ_CXXFLAGS -std=c++20 -gline-tables-only -O1 -fno-omit-frame-pointer ${VQ_FUZZ_SANITIZE}
      -Wall -Wextra -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
  if(VQ_WERROR)
    list(APPEND VQ_FUZZ_CXXFLAGS -Werror)
  endif()
  set(VQ_FUZZ_OBJECT_DIR ${CMAKE_BINARY_DIR}/fuzz-objects)
  # The whole-converter fuzzers link hundreds of objects: lld when there is one.
  find_program(VQ_LLD ld.lld)
  set(VQ_FUZZ_LDFLAGS ${VQ_FUZZ_SANITIZE})
  if(VQ_LLD)
    list(APPEND VQ_FUZZ_LDFLAGS -fuse-ld=lld)
  endif()
endif()

# The object file of a source compiled for the fuzzers: sources of the tree
# by their path from the source root, generated ones by theirs from the
# build root.
function(_vq_fuzz_object_of var source)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE generated)
  if(generated)
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE rel)
    set(rel generated/${rel})
  else()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
  endif()
  set(${var} ${VQ_FUZZ_OBJECT_DIR}/${rel}.o PARENT_SCOPE)
endfunction()

function(_vq_fuzz_object_target var source)
  _vq_fuzz_object_of(object ${source})
  cmake_path(RELATIVE_PATH object BASE_DIRECTORY ${VQ_FUZZ_OBJECT_DIR} OUTPUT_VARIABLE rel)
  string(MAKE_C_IDENTIFIER "${rel}" id)
  set(${var} fuzzobj_${id} PARENT_SCOPE)
endfunction()

# The compile command of one fuzzer object, with its header dependencies
# written as it compiles.
function(_vq_fuzz_compile object source)
  cmake_path(GET object PARENT_PATH dir)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${object}
    COMMAND ${VQ_CCACHE_LAUNCHER} ${VQ_CLANGXX} ${VQ_FUZZ_CXXFLAGS} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Compiling ${source} for the fuzzers"
    VERBATIM)
endfunction()

# vq_fuzz_source_libs(<source> <lib>...)
# System libraries (-l<lib>) that every fuzzer compiling <source> (from the
# source root) links, so that its callers need not know them.
function(vq_fuzz_source_libs source)
  set_property(GLOBAL APPEND PROPERTY "VQ_FUZZ_LIBS:${CMAKE_SOURCE_DIR}/${source}" ${ARGN})
endfunction()

function(vq_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;MAX_LEN" "SOURCES;INCLUDES;LIBS_SOURCES;SYSTEM_LIBS;SEEDS;LABELS;DEPENDS" ${ARGN})
  if(NOT VQ_FUZZ)
    return()
  endif()
  if(VQ_LIBFUZZER AND NOT VQ_CLANGXX)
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
  list(REMOVE_DUPLICATES F_LIBS_SOURCES)
  foreach(source IN LISTS F_LIBS_SOURCES)
    get_property(source_libs GLOBAL PROPERTY "VQ_FUZZ_LIBS:${source}")
    list(APPEND F_SYSTEM_LIBS ${source_libs})
  endforeach()
  list(REMOVE_DUPLICATES F_SYSTEM_LIBS)

  # The product's objects are found (or made) once the whole tree is
  # configured, when every target's sources (every fuzzer's header folders)
  # are known.
  get_property(deferred GLOBAL PROPERTY VQ_FUZZ_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY VQ_FUZZ_DEFERRED ON)
    if(VQ_LIBFUZZER)
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vq_fuzz_objects)
    else()
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vq_fuzz_link_replays)
    endif()
  endif()
  if(NOT TARGET vq_fuzzers)
    add_custom_target(vq_fuzzers)
  endif()

  if(VQ_LIBFUZZER)
    _vq_libfuzzer_target(${name})
    set(fuzzer ${VQ_BIN_DIR}/fuzz_${name})
    set(run ${fuzzer} -max_total_time=${F_SECONDS})
    math(EXPR limit "${F_SECONDS} + 120")
  else()
    add_executable(fuzz_${name} ${F_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${F_INCLUDES})
    if(NOT TARGET vq_fuzz_replay)
      add_library(vq_fuzz_replay OBJECT ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cpp)
    endif()
    target_sources(fuzz_${name} PRIVATE $<TARGET_OBJECTS:vq_fuzz_replay>)
    target_link_libraries(fuzz_${name} PRIVATE ${F_SYSTEM_LIBS})
    set_property(GLOBAL APPEND PROPERTY VQ_FUZZ_REPLAYS ${name})
    set_property(GLOBAL PROPERTY "VQ_FUZZ_REPLAY_SOURCES:${name}" ${F_LIBS_SOURCES})
    set(run $<TARGET_FILE:fuzz_${name}>)
    set(limit 600)
  endif()
  add_dependencies(vq_fuzzers fuzz_${name})
  if(F_DEPENDS)
    add_dependencies(fuzz_${name} ${F_DEPENDS})
  endif()

  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  list(TRANSFORM F_SEEDS PREPEND ${CMAKE_SOURCE_DIR}/ REGEX "^[^/]")
  add_test(NAME fuzz.${name}
    COMMAND ${run} -timeout=10 -rss_limit_mb=2048 -max_len=${F_MAX_LEN} -print_final_stats=1
            ${corpus} ${F_SEEDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(labels fuzz ${F_LABELS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "${labels}" TIMEOUT ${limit})
  if(NOT VQ_LIBFUZZER)
    # A float-to-integer conversion out of range is reported by the product's
    # objects (VQ_SANITIZE) and stops a replay, as it stops libFuzzer.
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
endfunction()

# The libFuzzer build of vq_add_fuzzer's target (its F_ variables in scope).
macro(_vq_libfuzzer_target name)
  set(flags)
  foreach(dir IN LISTS F_INCLUDES)
    list(APPEND flags -I${dir})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VQ_FUZZ_INCLUDES ${F_INCLUDES})
  set(objects)
  set(object_targets)
  foreach(source IN LISTS F_LIBS_SOURCES)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" NORMALIZE generated)
    if(generated)
      if(NOT F_DEPENDS)
        message(FATAL_ERROR "fuzzer ${name}: ${source} is generated; name its generating target in DEPENDS")
      endif()
      set_property(GLOBAL APPEND PROPERTY "VQ_FUZZ_GENERATORS:${source}" ${F_DEPENDS})
    endif()
    _vq_fuzz_object_of(object ${source})
    _vq_fuzz_object_target(target ${source})
    list(APPEND objects ${object})
    list(APPEND object_targets ${target})
    get_property(known GLOBAL PROPERTY VQ_FUZZ_SOURCES)
    if(NOT source IN_LIST known)
      set_property(GLOBAL APPEND PROPERTY VQ_FUZZ_SOURCES ${source})
    endif()
  endforeach()

  # The harness, with the fuzzer's own header folders.
  set(harness)
  foreach(source IN LISTS F_SOURCES)
    cmake_path(GET source FILENAME file)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/fuzz_${name}.dir/${file}.o)
    _vq_fuzz_compile(${object} ${source} ${flags})
    list(APPEND harness ${object})
  endforeach()

  list(TRANSFORM F_SYSTEM_LIBS PREPEND -l OUTPUT_VARIABLE libs)
  add_custom_command(OUTPUT ${VQ_BIN_DIR}/fuzz_${name}
    COMMAND ${VQ_CLANGXX} ${VQ_FUZZ_LDFLAGS} ${harness} ${objects} -o ${VQ_BIN_DIR}/fuzz_${name} ${libs}
    DEPENDS ${harness} ${objects}
    COMMENT "Linking fuzzer ${name}"
    VERBATIM)
  add_custom_target(fuzz_${name} ALL DEPENDS ${VQ_BIN_DIR}/fuzz_${name})
  if(object_targets)
    add_dependencies(fuzz_${name} ${object_targets})
  endif()
endmacro()

# Every product source any libFuzzer target names, compiled once with
# clang++ and the header folders of all fuzzers (a quoted include finds the
# includer's own folder first, so the folders of other fuzzers change
# nothing). Each object is a target of its own, so that a fuzzer built by
# name compiles only its sources and each command belongs to one target, as
# Makefiles need; objects of generated sources wait for the targets that
# generate them (Makefiles know a rule of another folder only through its
# target).
function(_vq_fuzz_objects)
  get_property(sources GLOBAL PROPERTY VQ_FUZZ_SOURCES)
  get_property(includes GLOBAL PROPERTY VQ_FUZZ_INCLUDES)
  list(REMOVE_DUPLICATES includes)
  list(TRANSFORM includes PREPEND -I)
  foreach(source IN LISTS sources)
    _vq_fuzz_object_of(object ${source})
    _vq_fuzz_compile(${object} ${source} ${includes})
    _vq_fuzz_object_target(target ${source})
    add_custom_target(${target} DEPENDS ${object})
    get_property(generators GLOBAL PROPERTY "VQ_FUZZ_GENERATORS:${source}")
    if(generators)
      list(REMOVE_DUPLICATES generators)
      add_dependencies(${target} ${generators})
    endif()
  endforeach()
endfunction()

# Links each replay fuzz target with the objects the product's targets made
# of its LIBS_SOURCES. A source compiled by several targets is taken from a
# static library or object set before a shared one, and from a test variant
# (kept in VQ_TEST_LIB_DIR) only when nothing else compiles it.
function(_vq_fuzz_link_replays)
  _vq_targets_of_type(targets "^(STATIC|OBJECT|SHARED|MODULE)_LIBRARY$")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    set(rank 0)
    if(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set(rank 1)
    endif()
    get_target_property(where ${target} LIBRARY_OUTPUT_DIRECTORY)
    if(where STREQUAL VQ_TEST_LIB_DIR)
      set(rank 2)
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      get_property(owner GLOBAL PROPERTY "VQ_SOURCE_OWNER:${source}")
      if(owner)
        list(GET owner 1 owner_rank)
        if(NOT rank LESS owner_rank)
          continue()
        endif()
      endif()
      set_property(GLOBAL PROPERTY "VQ_SOURCE_OWNER:${source}" ${target} ${rank})
    endforeach()
  endforeach()

  get_property(fuzzers GLOBAL PROPERTY VQ_FUZZ_REPLAYS)
  foreach(name IN LISTS fuzzers)
    get_property(sources GLOBAL PROPERTY "VQ_FUZZ_REPLAY_SOURCES:${name}")
    foreach(source IN LISTS sources)
      cmake_path(NORMAL_PATH source)
      get_property(owner GLOBAL PROPERTY "VQ_SOURCE_OWNER:${source}")
      if(NOT owner)
        message(FATAL_ERROR "fuzzer ${name}: no library of the tree compiles ${source}")
      endif()
      list(GET owner 0 owner)
      # The object's path below <owner>.dir, as CMake names it: from the
      # target's build folder for a generated source, else from its source
      # folder with each .. as __.
      get_target_property(binary_dir ${owner} BINARY_DIR)
      get_target_property(source_dir ${owner} SOURCE_DIR)
      cmake_path(IS_PREFIX binary_dir "${source}" NORMALIZE generated)
      if(generated)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${binary_dir} OUTPUT_VARIABLE rel)
      else()
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE rel)
        string(REPLACE "../" "__/" rel "${rel}")
      endif()
      string(REGEX REPLACE "([][.+*?()^$|\\\\{}])" "\\\\\\1" rel "${rel}")
      string(REPLACE "," "$<COMMA>" rel "${rel}")
      string(REPLACE ">" "$<ANGLE-R>" rel "${rel}")
      # Ninja names an object of the target's own folder <owner>.dir/./FILE.o.
      target_sources(fuzz_${name} PRIVATE "$<FILTER:$<TARGET_OBJECTS:${owner}>,INCLUDE,/${owner}\\.dir/(\\./)?${rel}\\.o$>")
      add_dependencies(fuzz_${name} ${owner})
    endforeach()
  endforeach()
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
# the fuzzers (see vq_add_fuzzer) take this one list.
set(VQ_CUBEFILE_SOURCES platform/cubefile/CategoryIndex.cpp platform/cubefile/CubePath.cpp
    platform/cubefile/CubeUsers.cpp platform/cubefile/CubeValues.cpp platform/cubefile/Pbkdf2.cpp
    platform/cubefile/SqliteCubeSource.cpp)
# The password hashes come from OpenSSL's libcrypto.
vq_fuzz_source_libs(platform/cubefile/Pbkdf2.cpp crypto)
# The data server's engine, from the source root, with the secret redactor
# it shares with the drivers: the client library and the fuzzers that compile
# the whole converter take this one list.
set(VQ_ZRDS32_ENGINE_SOURCES platform/zrds32/engine/CategoryQuery.cpp platform/zrds32/engine/CellQuery.cpp
    platform/zrds32/engine/FilterQuery.cpp platform/zrds32/engine/Client.cpp platform/zrds32/engine/OpenRequest.cpp
    platform/zrds32/engine/Queries.cpp platform/zrds32/engine/ResolveNames.cpp
    platform/zrds32/engine/ServerBlock.cpp platform/zrds32/engine/zrds32.cpp zrds/ZrdsSecrets.cpp)

# The name the report format gives its layout element (Datagrid/ReportElements.h),
# for report templates that name it by the token @REPORT_LAYOUT@.
function(vq_report_layout var)
  file(STRINGS ${CMAKE_SOURCE_DIR}/Datagrid/ReportElements.h line REGEX "kReportLayoutElement\\[\\] = ")
  string(REGEX REPLACE ".*= \"([A-Za-z]+)\".*" "\\1" name "${line}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Datagrid/ReportElements.h)
  set(${var} ${name} PARENT_SCOPE)
endfunction()
