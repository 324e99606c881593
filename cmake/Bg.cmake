# Build helpers shared by every folder.
include(GoogleTest)

# bg_add_tests(<prefix> LIBS <libs...> [GLOB <pattern>])
# Makes one test program per *_test.cpp of the calling folder, so that one broken
# test file never stops the others from building. Each program gets its own data
# folder (BACKGAMMON_HOME) under the build tree; the tests of one program share it,
# so they never run at the same time (RESOURCE_LOCK), while programs run in parallel.
# Tests run on the headless backend unless they choose the desktop one themselves.
function(bg_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;GLOB" ${ARGN})
  if(NOT ARG_GLOB)
    set(ARG_GLOB "*_test.cpp")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_GLOB})
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(exe ${prefix}_${name})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(home ${CMAKE_BINARY_DIR}/testhome/${exe})
    # The test's environment goes through env(1): a list in the ENVIRONMENT property would be
    # split apart by test discovery.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR
      "/usr/bin/env;BACKGAMMON_HOME=${home};BG_SOURCE_DIR=${CMAKE_SOURCE_DIR};BACKGAMMON_BACKEND=headless")
    gtest_discover_tests(${exe}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 RESOURCE_LOCK ${exe})
  endforeach()
endfunction()

# bg_sources(<var>) collects the non-test sources of the calling folder.
function(bg_sources var)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# bg_library(<target> [SHARED] LIBS <public libs...> [PRIVATE <private libs...>])
# A library of the calling folder's sources; declared only once the folder has
# sources, so a subsystem joins the build with its first code. Also builds the
# folder's tests (bg_add_tests) and benchmarks (bench/*.cpp).
function(bg_library target)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS;PRIVATE;TESTLIBS" ${ARGN})
  bg_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE})
  bg_add_tests(${target} LIBS ${target} ${ARG_TESTLIBS})
  bg_add_benchmarks(${target} LIBS ${target})
endfunction()

# bg_add_benchmarks(<prefix> LIBS <libs...>): one Google Benchmark program per bench/*.cpp.
function(bg_add_benchmarks prefix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${prefix}_bench_${name} ${src})
    target_link_libraries(${prefix}_bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()

# bg_embed_resources(<target> <manifest> [DEPENDS <files or targets...>])
# Compiles the resource manifest (format: tools/rescomp/main.cpp) into a static library
# <target>_resources (an assembler file with .incbin and a generated table) and links it whole
# into <target>, whose FindResourceW, LoadStringW ... then see those resources. DEPENDS names
# generated inputs (or the targets making them) that the manifest refers to.
function(bg_embed_resources target manifest)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(manifest ${manifest} ABSOLUTE)
  set(lib ${target}_resources)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${lib})
  string(MAKE_C_IDENTIFIER "bgres_${target}" prefix)
  add_custom_command(
    OUTPUT ${out}.S ${out}.cpp
    COMMAND $<TARGET_FILE:rescomp> ${manifest} ${out}.S ${out}.cpp ${prefix} ${out}.d
    DEPFILE ${out}.d
    DEPENDS rescomp ${manifest} ${ARG_DEPENDS}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  # The C compiler assembles .S files; no separate assembler language is needed.
  # The compile options of the project mean nothing to the assembler; clang is told so.
  set_source_files_properties(${out}.S PROPERTIES LANGUAGE C
    COMPILE_OPTIONS "-xassembler;$<$<C_COMPILER_ID:Clang>:-Qunused-arguments>")
  add_library(${lib} STATIC ${out}.S ${out}.cpp)
  target_link_libraries(${lib} PRIVATE platform)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()

# bg_add_fuzzers(LIBS <libs...>)
# One fuzz target per fuzz/<name>_fuzz.cpp of the calling folder. Each source defines
# LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize) and calls the real entry point
# of one parser of outside input. Beside it: fuzz/corpus/<name>/ (seed inputs made by our own
# tools, required), fuzz/repro/<name>/ (reproducers of findings, kept as regression cases) and
# optionally fuzz/<name>.dict (a libFuzzer dictionary).
# Every build makes <prefix>fuzz_<name>_replay, which runs the seeds and the reproducers through
# the same entry point, as the ctest test fuzz.<name>. With BG_FUZZ=ON (clang only) it also
# makes fuzz_<name>, the libFuzzer program; tools/fuzz/run.sh runs those.
function(bg_add_fuzzers)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(file ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${file})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    if(NOT IS_DIRECTORY ${dir}/corpus/${name})
      message(FATAL_ERROR "fuzz target ${name}: no seed corpus in ${dir}/corpus/${name}")
    endif()
    set(home ${CMAKE_BINARY_DIR}/testhome/fuzz_${name})
    add_executable(fuzz_${name}_replay ${src} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME fuzz.${name}
      COMMAND /usr/bin/env BACKGAMMON_HOME=${home} BACKGAMMON_BACKEND=headless
              LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/fuzz/lsan.supp:print_suppressions=0
              $<TARGET_FILE:fuzz_${name}_replay> ${dir}/corpus/${name} ${dir}/repro/${name})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
    if(BG_FUZZ)
      add_executable(fuzz_${name} ${src})
      target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
      set(dict "")
      if(EXISTS ${dir}/${name}.dict)
        set(dict ${dir}/${name}.dict)
      endif()
      set_property(GLOBAL APPEND PROPERTY BG_FUZZ_TARGETS "${name}|$<TARGET_FILE:fuzz_${name}>|${dir}|${dict}")
      add_dependencies(fuzzers fuzz_${name})
    endif()
  endforeach()
endfunction()

# Writes the list of libFuzzer programs (name|program|fuzz folder|dictionary, one a line) to
# fuzz_targets.txt of the build folder, for tools/fuzz/run.sh. Called once, at the end.
function(bg_write_fuzz_list)
  if(BG_FUZZ)
    get_property(targets GLOBAL PROPERTY BG_FUZZ_TARGETS)
    list(JOIN targets "\n" text)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${text}\n")
  endif()
endfunction()
