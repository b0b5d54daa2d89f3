# The shared block VELDRIXJUKORA has one name in the whole Wine prefix: two tests that publish it,
# or one that needs it absent, must not run at the same time. block_lock_tests(target...) gives
# every test discovered from those GoogleTest targets (gtest_discover_tests keeps their names in
# <target>_TESTS) the one RESOURCE_LOCK that ctest -j honours.
function(block_lock_tests)
    set(script "")
    foreach(target IN LISTS ARGN)
        string(APPEND script
            "if(DEFINED ${target}_TESTS AND NOT \"\${${target}_TESTS}\" STREQUAL \"\")\n"
            "    set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK VELDRIXJUKORA)\n"
            "endif()\n")
    endforeach()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/block_lock.cmake)
    file(WRITE ${file} "${script}")
    # Runs after the discovered tests' own include files, which were appended before.
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
