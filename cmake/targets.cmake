# The kinds of target in this tree. All take SOURCES and LINKS (the targets they stand on).

set(ZELTO_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
set(ZELTO_COMMON_HEADERS
    <algorithm> <array> <atomic> <chrono> <condition_variable> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <span> <string> <thread> <vector>)

# A target that only owns a precompiled header, for others to reuse.
function(zelto_precompiled_header name)
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/empty.cpp" CONTENT "")
    add_library(${name} OBJECT "${PROJECT_BINARY_DIR}/empty.cpp")
    target_compile_options(${name} PRIVATE ${ZELTO_WARNINGS})
    target_precompile_headers(${name} PRIVATE ${ZELTO_COMMON_HEADERS} ${ARGN})
endfunction()

if(WIN32)
    zelto_precompiled_header(product_pch <windows.h> <dshow.h>)
else()
    zelto_precompiled_header(product_pch)
endif()
if(ZELTO_TESTS)
    zelto_precompiled_header(test_pch <gmock/gmock.h> <gtest/gtest.h>)
    target_link_libraries(test_pch PRIVATE GTest::gmock)
endif()

function(zelto_configure name pch)
    cmake_parse_arguments(arg "" "" "SOURCES;LINKS" ${ARGN})
    target_sources(${name} PRIVATE ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
    target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${ZELTO_WARNINGS}>")
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src"
                                               "${PROJECT_SOURCE_DIR}/include")
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
    if(pch AND CMAKE_CXX_COMPILER_ID STREQUAL GNU)
        target_precompile_headers(${name} REUSE_FROM ${pch})
    endif()
endfunction()

# A static library that is written against the platform.
function(zelto_library name)
    add_library(${name} STATIC)
    zelto_configure(${name} product_pch ${ARGN})
endfunction()

# A static library that sees nothing of the platform.
function(zelto_standalone_library name)
    add_library(${name} STATIC)
    zelto_configure(${name} "" ${ARGN})
endfunction()

function(zelto_program name)
    add_executable(${name})
    zelto_configure(${name} product_pch ${ARGN})
endfunction()

# zelto_module(NAME EXPORTS FUNCTION... SOURCES ...): NAME.dll or libNAME.so, which exports just
# those functions, undecorated. Each is defined with STDAPI or ZELTO_EXPORT.
function(zelto_module name)
    cmake_parse_arguments(arg "" "" "EXPORTS;SOURCES;LINKS" ${ARGN})
    add_library(${name} MODULE)
    zelto_configure(${name} product_pch SOURCES ${arg_SOURCES} LINKS ${arg_LINKS})
    set(list "${CMAKE_CURRENT_BINARY_DIR}/${name}.def")
    if(WIN32)
        list(JOIN arg_EXPORTS "\n" exports)
        file(CONFIGURE OUTPUT "${list}" CONTENT "EXPORTS\n${exports}\n")
        target_sources(${name} PRIVATE "${list}")
        target_link_options(${name} PRIVATE LINKER:--enable-stdcall-fixup)
        set_target_properties(${name} PROPERTIES PREFIX "")
    else()
        file(CONFIGURE OUTPUT "${list}" CONTENT "{ global: ${arg_EXPORTS}; local: *; };\n")
        target_link_options(${name} PRIVATE "LINKER:--version-script=${list}")
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${list}")
        if(NOT ZELTO_SANITIZE)
            target_link_options(${name} PRIVATE LINKER:--no-undefined)
        endif()
    endif()
endfunction()

# A plug-in: a module with the exports that the plug-in loader calls, built into bin/plug-ins/,
# where the DLL beside it finds it. It takes the arguments of zelto_module but its EXPORTS.
function(zelto_plugin name)
    zelto_module(${name} EXPORTS ZDGetPluginsInfo DllGetClassObject DllCanUnloadNow ${ARGN})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin/plug-ins")
endfunction()

# A static library that tests share.
function(zelto_test_library name)
    add_library(${name} STATIC)
    zelto_configure(${name} test_pch ${ARGN})
    target_link_libraries(${name} PUBLIC GTest::gmock)
endfunction()

# A GoogleTest program; each test runs in a process of its own, as NAME.Suite.Test. NEEDS names
# the modules and programs that it loads or starts; PROPERTIES are CTest's, for each test. The
# tests that the GoogleTest filter ALONE matches time what a user waits for, so they run while no
# other test does.
function(zelto_test name)
    cmake_parse_arguments(arg "" "ALONE" "SOURCES;LINKS;NEEDS;PROPERTIES" ${ARGN})
    add_executable(${name})
    zelto_configure(${name} test_pch SOURCES ${arg_SOURCES}
                    LINKS ${arg_LINKS} GTest::gmock GTest::gtest_main)
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
    set(discovery ${name} TEST_PREFIX ${name}. NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST
                  DISCOVERY_TIMEOUT 120)
    if(NOT arg_ALONE)
        gtest_discover_tests(${discovery} PROPERTIES ${arg_PROPERTIES})
        return()
    endif()
    gtest_discover_tests(${discovery} TEST_FILTER "-${arg_ALONE}" PROPERTIES ${arg_PROPERTIES})
    gtest_discover_tests(${discovery} TEST_FILTER "${arg_ALONE}"
                         PROPERTIES ${arg_PROPERTIES} RUN_SERIAL TRUE)
endfunction()

# NAME_fuzzer, a libFuzzer program in the fuzz preset, where the target `fuzzers` builds them all.
# Elsewhere it is a test that replays tests/fuzz/corpus/NAME; in the Windows builds only where
# WINDOWS is given, for what reads files through the system's own calls there.
function(zelto_fuzzer name)
    cmake_parse_arguments(arg "WINDOWS" "" "" ${ARGN})
    if(WIN32 AND NOT arg_WINDOWS)
        return()
    endif()
    zelto_program(${name}_fuzzer ${arg_UNPARSED_ARGUMENTS})
    if(ZELTO_FUZZ)
        target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
        if(NOT TARGET fuzzers)
            add_custom_target(fuzzers)
        endif()
        add_dependencies(fuzzers ${name}_fuzzer)
    else()
        target_sources(${name}_fuzzer PRIVATE "${PROJECT_SOURCE_DIR}/tests/fuzz/replay.cpp")
        add_test(NAME corpus.${name}
                 COMMAND ${name}_fuzzer "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
    endif()
endfunction()

# NAME_bench, a program that prints "CASE ours peer ratio" for each case whose name starts with
# its argument.
function(zelto_benchmark name)
    zelto_program(${name}_bench ${ARGN})
endfunction()
