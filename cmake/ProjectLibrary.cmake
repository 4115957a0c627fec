# lk_folder_library(NAME [EXCLUDE file...] LIBS ...): a static library of every .cpp in the
# calling folder (main.cpp and the EXCLUDE files left out), with the project root on the include path.
# Tests, benchmarks and fuzz targets link every such library (global property LK_LIBRARIES).
function(lk_folder_library name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    else() # a folder whose sources are still to come: headers only
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY LK_LIBRARIES ${name})
endfunction()
