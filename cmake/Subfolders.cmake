# add_subfolders_with_cmakelists([folder...]): adds each subfolder of the calling folder that has
# a CMakeLists.txt. Named folders are added in the order given (one may need a target of an
# earlier one) and may be missing; without names, every subfolder is added, in name order.
function(add_subfolders_with_cmakelists)
    set(folders ${ARGN})
    if(NOT folders)
        file(GLOB folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/*)
    endif()
    foreach(folder IN LISTS folders)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()
