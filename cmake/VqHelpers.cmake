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
