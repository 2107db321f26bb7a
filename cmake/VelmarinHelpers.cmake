# Shared helpers for the build: one place that says how a test, a fuzz target,
# a benchmark and a data-making tool are declared.

# Runs a command on an Xvfb server of its own, started for it and ended after
# it: every test that opens a window runs through it, so that no test sees
# another's windows or the display the tests were started from.
set(VELMARIN_OWN_DISPLAY ${CMAKE_SOURCE_DIR}/harness/own_display.sh)

# velmarin_add_display_test(NAME name COMMAND command [args...]
#   [WORKING_DIRECTORY dir] [TIMEOUT seconds] [LABELS labels...] [ENVIRONMENT vars...])
# A test that opens windows: CTest runs COMMAND (a target's name stands for
# its program) on an Xvfb server of its own (own_display.sh; a script that
# starts a server through own_display.sh's functions takes this one over
# rather than starting a second). It gets the label display besides LABELS,
# and Mesa keeps the shaders it compiles for it in the build folder rather
# than in the user's home (the cache saves a second per test). TIMEOUT
# defaults to 600 s.
function(velmarin_add_display_test)
  cmake_parse_arguments(D "" "NAME;WORKING_DIRECTORY;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  list(POP_FRONT D_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  if(NOT D_WORKING_DIRECTORY)
    set(D_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT D_TIMEOUT)
    set(D_TIMEOUT 600)
  endif()
  add_test(NAME ${D_NAME} COMMAND ${VELMARIN_OWN_DISPLAY} ${program} ${D_COMMAND}
    WORKING_DIRECTORY ${D_WORKING_DIRECTORY})
  list(APPEND D_LABELS display)
  list(APPEND D_ENVIRONMENT MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache)
  set_tests_properties(${D_NAME} PROPERTIES TIMEOUT ${D_TIMEOUT} LABELS "${D_LABELS}" ENVIRONMENT "${D_ENVIRONMENT}")
endfunction()

# velmarin_add_subdirectories([EXCLUDE names...])
# Adds every subdirectory of the current source folder that has a
# CMakeLists.txt, in name order, so each area owns its own list; the EXCLUDE
# ones are added elsewhere.
function(velmarin_add_subdirectories)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  if(S_EXCLUDE)
    list(REMOVE_ITEM children ${S_EXCLUDE})
  endif()
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velmarin_add_gtest(NAME SOURCES files... LIBS libs... [DISPLAY] [TIMEOUT s])
# One GoogleTest executable, run by CTest in the install folder (where the
# data files are). DISPLAY marks tests that open a window: each runs on an
# Xvfb server of its own (label display).
# Tests find their fixtures through VELMARIN_SOURCE_DIR and the data through
# VELMARIN_INSTALL_DIR; they write only into scratch folders of their own
# (and pictures kept for a person under VELMARIN_BINARY_DIR/test-pictures).
function(velmarin_add_gtest name)
  if(NOT VELMARIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(VELMARIN_FUZZ)
    # A fuzz build declares the tests (so their folders configure the same way)
    # but neither builds nor runs them.
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} harness GTest::gtest GTest::gtest_main)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  # Shared test helpers live in tests/common/ ("common/gltest.h"); what tests
  # share with benchmarks (scratch folders) in harness/.
  target_link_libraries(${name} PRIVATE ${T_LIBS} harness GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELMARIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMARIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELMARIN_INSTALL_DIR="${VELMARIN_INSTALL_DIR}"
    VELMARIN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # Mesa's llvmpipe leaks a little per mip-mapped texture upload from a driver
  # module it has already unloaded, so no suppression can name it: tests that
  # open a window run without leak detection; every other test keeps it.
  set(leaks 1)
  if(T_DISPLAY)
    set(leaks 0)
  endif()
  set(environment G3D_ASSERT=exit ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  if(T_DISPLAY)
    velmarin_add_display_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR}
      TIMEOUT ${T_TIMEOUT} ENVIRONMENT ${environment})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS unit ENVIRONMENT "${environment}")
  endif()
endfunction()

# velmarin_add_fuzzer(NAME SOURCES files... LIBS libs... HEAP_ALLOWANCE_KB kb
#   HEAP_PER_INPUT_BYTE k [CORPUS dirs...] [MALLOC_LIMIT_MB mb])
# A libFuzzer target, built only with VELMARIN_FUZZ. CTest runs it for
# VELMARIN_FUZZ_SECONDS on a copy of its seed corpus folders (if any). Every target
# links tests/common/fuzz_assertions.cpp, so an assertion reached from the
# input is a crash; undefined behaviour halts the run too. A single
# allocation of MALLOC_LIMIT_MB (default 64) or more is a finding at once,
# on any machine and under any load. A target whose inputs of its maximum
# length (libFuzzer's: the larger of 4096 bytes and its largest seed) can
# rightly need more gets a ceiling well above what they need.
# Every target also links tests/common/fuzz_heap_budget.cpp and defines
# fuzzOneInput (common/fuzz_target.h) rather than libFuzzer's entry point:
# while one input is read, the live heap may grow by HEAP_ALLOWANCE_KB plus
# HEAP_PER_INPUT_BYTE times the input's length, what the format may rightly
# expand to; more is a finding at its own size.
function(velmarin_add_fuzzer name)
  if(NOT VELMARIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "MALLOC_LIMIT_MB;HEAP_ALLOWANCE_KB;HEAP_PER_INPUT_BYTE" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT F_MALLOC_LIMIT_MB)
    set(F_MALLOC_LIMIT_MB 64)
  endif()
  if(NOT DEFINED F_HEAP_ALLOWANCE_KB OR NOT DEFINED F_HEAP_PER_INPUT_BYTE)
    message(FATAL_ERROR "Fuzz target ${name} states no heap budget (HEAP_ALLOWANCE_KB and HEAP_PER_INPUT_BYTE)")
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/fuzz_assertions.cpp
    ${CMAKE_SOURCE_DIR}/tests/common/fuzz_heap_budget.cpp)
  add_dependencies(fuzzers ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  math(EXPR allowance_bytes "${F_HEAP_ALLOWANCE_KB} * 1024")
  target_compile_definitions(${name} PRIVATE VELMARIN_FUZZ_HEAP_ALLOWANCE_BYTES=${allowance_bytes}LL
    VELMARIN_FUZZ_HEAP_PER_INPUT_BYTE=${F_HEAP_PER_INPUT_BYTE}LL)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  # A finding (crash-*, timeout-*, oom-*) is kept in the build folder, not in
  # the install folder the target runs in.
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts/${name})
  file(MAKE_DIRECTORY ${work} ${artifacts})
  set(args -max_total_time=${VELMARIN_FUZZ_SECONDS} -rss_limit_mb=2048 -malloc_limit_mb=${F_MALLOC_LIMIT_MB}
    -timeout=10 -artifact_prefix=${artifacts}/ ${work})
  if(F_CORPUS)
    list(APPEND args ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args} WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR})
  # CTest's limit is there only to stop a hang: the fuzzing time, and five
  # minutes more for reading the corpus, starting and ending.
  math(EXPR timeout "${VELMARIN_FUZZ_SECONDS} + 300")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${timeout}
    ENVIRONMENT "G3D_ASSERT=abort;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# velmarin_add_benchmark(NAME SOURCES files... LIBS libs... [DISPLAY])
# A Google Benchmark program (or a small timing program with its own main
# when NO_BENCHMARK_MAIN is given). CTest runs it once, very briefly, so a
# benchmark that crashes is noticed; real measurements are run by hand.
# DISPLAY marks benchmarks that open a window: the smoke run has an Xvfb
# server of its own (labels bench and display).
function(velmarin_add_benchmark name)
  # Without Google Benchmark (a build configured for the game alone) every
  # benchmark program is left out, so that none half-exists.
  if(NOT VELMARIN_BENCH OR VELMARIN_FUZZ OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "DISPLAY;NO_BENCHMARK_MAIN" "" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  if(B_NO_BENCHMARK_MAIN)
    target_link_libraries(${name} PRIVATE ${B_LIBS})
  else()
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
  # Shared benchmark helpers live in bench/common/ ("common/gameframe.h").
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE
    VELMARIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMARIN_INSTALL_DIR="${VELMARIN_INSTALL_DIR}")
  if(VELMARIN_TESTS AND NOT VELMARIN_SANITIZE)
    if(NOT B_SMOKE_ARGS AND NOT B_NO_BENCHMARK_MAIN)
      set(B_SMOKE_ARGS --benchmark_min_time=0.001)
    endif()
    # Test properties, written as the display helper takes them too.
    set(properties LABELS bench ENVIRONMENT G3D_ASSERT=exit)
    if(B_DISPLAY)
      velmarin_add_display_test(NAME ${name}_smoke COMMAND ${name} ${B_SMOKE_ARGS}
        WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR} ${properties})
    else()
      add_test(NAME ${name}_smoke COMMAND ${name} ${B_SMOKE_ARGS} WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR})
      set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 600 ${properties})
    endif()
  endif()
endfunction()

# velmarin_make_data(NAME TOOL target OUTPUTS files... [ARGS args...] [DEPENDS files...])
# Runs a data-making tool at build time. OUTPUTS are paths relative to the
# install folder; the tool gets the install folder as its first argument.
# The target joins the game's data (velmarin_add_game_data).
function(velmarin_make_data name)
  cmake_parse_arguments(D "" "TOOL" "OUTPUTS;ARGS;DEPENDS" ${ARGN})
  set(outs)
  foreach(o ${D_OUTPUTS})
    list(APPEND outs ${VELMARIN_INSTALL_DIR}/${o})
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${D_TOOL} ${VELMARIN_INSTALL_DIR} ${D_ARGS}
    DEPENDS ${D_TOOL} ${D_DEPENDS}
    WORKING_DIRECTORY ${VELMARIN_INSTALL_DIR}
    COMMENT "Making ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outs})
  velmarin_add_game_data(${name})
endfunction()

# velmarin_add_game_data(TARGET): the target makes files of the install
# folder that the game reads, so the target "play" (the game and its data,
# what ./play.sh builds) depends on it.
function(velmarin_add_game_data target)
  set_property(GLOBAL APPEND PROPERTY VELMARIN_GAME_DATA_TARGETS ${target})
endfunction()

# The OpenArena packages whose real levels and textures the tests and
# benchmarks read (./test.sh installs them). Only their own .pk3 files are
# read: other OpenArena packages installed beside them (the 0.8.8 patch, which
# replaces levels, or a map pack, which adds some) change nothing.
set(VELMARIN_OPENARENA_PACKAGES openarena-081-maps openarena-081-textures)

# velmarin_openarena_packs(OUT): the .pk3 files of VELMARIN_OPENARENA_PACKAGES,
# as dpkg lists them, sorted by name; empty when any of them is not installed.
function(velmarin_openarena_packs out)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND dpkg-query -L ${VELMARIN_OPENARENA_PACKAGES}
    RESULT_VARIABLE result OUTPUT_VARIABLE listed ERROR_QUIET)
  if(NOT result EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  set(pk3s)
  foreach(path ${listed})
    if(path MATCHES "\\.pk3$" AND EXISTS "${path}" AND NOT IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      list(APPEND pk3s "${path}")
    endif()
  endforeach()
  list(SORT pk3s)
  set(${out} "${pk3s}" PARENT_SCOPE)
endfunction()

# velmarin_unpack_openarena(NAME DIR dir PATTERNS patterns...)
# Target NAME unpacks the files matching PATTERNS from the .pk3 files of
# VELMARIN_OPENARENA_PACKAGES into DIR once, at build time, for the tests and
# benchmarks that read real levels (they depend on it). When the packages or
# unzip are missing, the configure fails, or with
# VELMARIN_REQUIRE_TEST_PACKAGES off there is no target (and those tests
# skip the real levels).
function(velmarin_unpack_openarena name)
  cmake_parse_arguments(U "" "DIR" "PATTERNS" ${ARGN})
  velmarin_openarena_packs(pk3s)
  find_program(UNZIP_PROGRAM unzip)
  if(NOT pk3s OR NOT UNZIP_PROGRAM)
    if(VELMARIN_REQUIRE_TEST_PACKAGES)
      string(REPLACE ";" ", " packages "${VELMARIN_OPENARENA_PACKAGES}")
      message(FATAL_ERROR "The real levels need Debian's ${packages} and unzip (./test.sh installs them)")
    endif()
    return()
  endif()
  string(REPLACE ";" "," patterns "${U_PATTERNS}")
  string(REPLACE ";" "," packs "${pk3s}")
  add_custom_command(OUTPUT ${U_DIR}/unpacked.stamp
    COMMAND ${CMAKE_COMMAND} -DPK3S=${packs} -DUNZIP=${UNZIP_PROGRAM}
            -DPATTERNS=${patterns} -DOUT_DIR=${U_DIR} -DSTAMP=${U_DIR}/unpacked.stamp
            -P ${CMAKE_SOURCE_DIR}/cmake/unpack_openarena.cmake
    DEPENDS ${pk3s} ${CMAKE_SOURCE_DIR}/cmake/unpack_openarena.cmake
    COMMENT "Unpacking ${name} from the OpenArena packages"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${U_DIR}/unpacked.stamp)
endfunction()
