# Shared build helpers: warnings, sanitizers, engine areas, mods and test executables.

# A fuzzing build instruments everything for libFuzzer and runs it under the address and
# undefined-behaviour sanitizers; only the fuzz targets link libFuzzer's main.
if(QUILLANTH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLANTH_FUZZ needs clang: CC=clang CXX=clang++ cmake ... -DQUILLANTH_FUZZ=ON")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLANTH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for the project's own targets.
function(quillanth_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
endfunction()

# quillanth_library(NAME DIR <folder> [DEPS ...]): a static library of every .cpp under DIR
# (tests/ excluded), with the project's warnings.
function(quillanth_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quillanth_warnings(${name})
endfunction()

# quillanth_tests(NAME DIR <folder> [DEPS ...]): one GoogleTest executable of every .cpp in
# DIR, its tests registered with CTest. Tests run with the project root as working folder.
function(quillanth_tests name)
  if(NOT QUILLANTH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QUILLANTH_ROOT="${PROJECT_SOURCE_DIR}")
  quillanth_warnings(${name})
  gtest_discover_tests(${name} WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" DISCOVERY_TIMEOUT 60)
endfunction()
