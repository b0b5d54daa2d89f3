# GoogleTest from Debian's source package, built with the project's own (cross) compiler.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${GOOGLETEST_SOURCE_DIR}; run scripts/install-deps")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# add_wine_gtest(NAME [RUN_SERIAL] [BLOCK_LOCK] SOURCES... [LIBS ...] [DEPENDS ...] [FIXTURES ...]): a GoogleTest
# program (with wine_gtest_main, testing/gtest_main), one ctest case per test.
#   RUN_SERIAL  ctest -j runs nothing beside its tests: for tests that need the keyboard focus,
#               which any other program showing a window on the display may take.
#   BLOCK_LOCK  its tests publish the shared block VELDRIXJUKORA, or need it absent; the block has
#               one name in the whole Wine prefix, so no two such tests run at the same time.
#   DEPENDS     targets the tests run (the programs and DLLs they start or load), built first.
#   FIXTURES    ctest fixtures its tests need (FIXTURES_REQUIRED): ctest runs their set-up first.
# Discovery runs the program once under Wine; the first run in a new prefix creates it, hence the
# generous time-out.
function(add_wine_gtest name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "RUN_SERIAL;BLOCK_LOCK" "" "SOURCES;LIBS;DEPENDS;FIXTURES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE wine_gtest_main project_warnings static_runtime ${arg_LIBS})
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    set(properties "")
    if(arg_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(arg_BLOCK_LOCK)
        list(APPEND properties RESOURCE_LOCK VELDRIXJUKORA)
    endif()
    if(arg_FIXTURES)
        list(APPEND properties FIXTURES_REQUIRED "${arg_FIXTURES}")
    endif()
    if(properties)
        set(properties PROPERTIES ${properties})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        ${properties})
endfunction()
