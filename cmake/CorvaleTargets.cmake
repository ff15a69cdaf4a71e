# Shared compile settings and helpers for the project's targets.

set(CORVALE_WARNINGS -Wall -Wextra)
if(CORVALE_SANITIZE)
  set(CORVALE_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${CORVALE_SAN_FLAGS})
  add_link_options(${CORVALE_SAN_FLAGS})
endif()
if(CORVALE_FUZZ)
  # Coverage-guided fuzzing with clang's libFuzzer; only the fuzz targets are built.
  set(CORVALE_FUZZ_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(${CORVALE_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${CORVALE_FUZZ_FLAGS})
endif()

# corvale_library(name STATIC|SHARED DIRS dir... [EXCLUDE file...] [LIBS lib...])
# Collects the sources of the given folders (relative to the current folder);
# EXCLUDE names files (relative to the current folder) left out of the glob.
# A library without sources is a mistake (a moved folder, a typo), not an empty target.
function(corvale_library name kind)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(sources)
  foreach(d ${ARG_DIRS})
    cmake_path(APPEND CMAKE_CURRENT_SOURCE_DIR ${d} "*.cpp" OUTPUT_VARIABLE pattern)
    cmake_path(NORMAL_PATH pattern)
    file(GLOB found CONFIGURE_DEPENDS ${pattern})
    list(APPEND sources ${found})
  endforeach()
  foreach(f ${ARG_EXCLUDE})
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE file)
    list(REMOVE_ITEM sources ${file})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "${name}: no sources in ${ARG_DIRS} of ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} ${kind} ${sources})
  target_compile_options(${name} PRIVATE ${CORVALE_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# corvale_tests(LIBS lib... [PATTERN glob] [EXCLUDE_PATTERN glob] [LABELS label...]
#               [ENVIRONMENT var=value...])
# Every PATTERN file (default *_test.cpp) of the current folder that does not match
# EXCLUDE_PATTERN becomes one GoogleTest program and one CTest test, labelled with
# its folder's name and LABELS (`gui` for tests that need Qt: the sanitizer run
# leaves those out).
function(corvale_tests)
  cmake_parse_arguments(ARG "" "PATTERN;EXCLUDE_PATTERN" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_PATTERN)
    set(ARG_PATTERN "*_test.cpp")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_PATTERN})
  if(ARG_EXCLUDE_PATTERN)
    file(GLOB excluded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE_PATTERN})
    if(excluded)
      list(REMOVE_ITEM tests ${excluded})
    endif()
  endif()
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(target ${area}_${base})
    add_executable(${target} ${src})
    target_compile_options(${target} PRIVATE ${CORVALE_WARNINGS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      CORVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      CORVALE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${area};${ARG_LABELS}" TIMEOUT 600)
    if(ARG_ENVIRONMENT)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()
