# Shared compile settings and helpers for the project's targets.

set(CORVALE_WARNINGS -Wall -Wextra)
if(CORVALE_SANITIZE)
  set(CORVALE_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${CORVALE_SAN_FLAGS})
  add_link_options(${CORVALE_SAN_FLAGS})
endif()

# corvale_library(name STATIC|SHARED DIRS dir... [LIBS lib...])
# Collects the sources of the given folders (relative to the current folder).
function(corvale_library name kind)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(d ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} ${kind} ${sources})
  target_compile_options(${name} PRIVATE ${CORVALE_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# corvale_tests(LIBS lib...)
# Every *_test.cpp in the current folder becomes one GoogleTest program and one CTest test.
function(corvale_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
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
    set_tests_properties(${target} PROPERTIES LABELS ${area} TIMEOUT 600)
  endforeach()
endfunction()
