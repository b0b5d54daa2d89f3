# The release's names, and add_version_resource, for the folders that make its files. What the
# release holds and how it is packed is in CMakeLists.txt beside this file.
set(RELEASE_PRODUCT_NAME "tintvis and blockpeek")
# The package's folder and ZIP: tintvis-blockpeek-VERSION-win32.
set(RELEASE_PACKAGE_NAME tintvis-blockpeek-${PROJECT_VERSION}-win32)
# `cmake --install BUILD` without --prefix fills that folder in the build tree: CMake's default
# (/usr/local on the Linux side that builds, a folder under C:/Program Files on Windows) is no
# place for these files. A prefix that this set before follows the version; one given stays.
set(release_prefix ${CMAKE_BINARY_DIR}/${RELEASE_PACKAGE_NAME})
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"
   OR CMAKE_INSTALL_PREFIX MATCHES "^C:/Program Files"
   OR CMAKE_INSTALL_PREFIX STREQUAL "${RELEASE_DEFAULT_PREFIX}")
    set(CMAKE_INSTALL_PREFIX ${release_prefix} CACHE PATH "Where cmake --install puts the release" FORCE)
endif()
set(RELEASE_DEFAULT_PREFIX ${release_prefix} CACHE INTERNAL "The release's folder when no other is given")

# add_version_resource(TARGET DESCRIPTION TEXT): the version resource of a shipped program or DLL
# (version.rc.in beside this file), so that Windows shows in the file's properties what it is: the
# product, TEXT as the file's description, the project's version. It comes beside whatever
# resources the target has of its own.
#
# GNU ld marks the section that holds a DLL's resources (.rsrc) writable, whatever its input
# says; a DLL of ours has no writable data but its import table, so after the link
# readonly_resources (release/readonly_resources) leaves that section read-only.
function(add_version_resource target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
    if(NOT arg_DESCRIPTION)
        message(FATAL_ERROR "add_version_resource(${target}): no DESCRIPTION")
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    if(type STREQUAL "EXECUTABLE")
        set(version_file_type VFT_APP)
        set(version_file "${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
    elseif(type STREQUAL "SHARED_LIBRARY")
        set(version_file_type VFT_DLL)
        get_target_property(prefix ${target} PREFIX)
        if(prefix STREQUAL "prefix-NOTFOUND")
            set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
        endif()
        set(version_file "${prefix}${output_name}${CMAKE_SHARED_LIBRARY_SUFFIX}")
    else()
        message(FATAL_ERROR "add_version_resource(${target}): neither a program nor a DLL")
    endif()
    set(version_description "${arg_DESCRIPTION}")
    set(version_internal_name ${output_name})

    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/release/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})

    if(type STREQUAL "SHARED_LIBRARY")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND readonly_resources $<TARGET_FILE:${target}>
            COMMENT "The resource section of ${version_file} read-only")
        add_dependencies(${target} readonly_resources)
    endif()
endfunction()
