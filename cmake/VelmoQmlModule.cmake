# velmo_add_qml_module(<target> URI <uri> [SOURCES ...] [QML_FILES ...] [RESOURCES ...]
#                      [LIBS ...] [DEPENDENCIES ...] [IMPORTS ...])
#
# One static library with its QML module: the C++ types of the folder (QML_ELEMENT) and its
# views together. QML files are aliased to the module's root, so a view finds its siblings by
# name wherever it sits in the folder. LIBS are linked publicly: the libraries (and through
# them the QML modules) this one builds on; DEPENDENCIES name those QML modules for the QML
# tools; IMPORTS are modules that importing this one also imports. The module's plugin is collected in the global
# property VELMO_QML_PLUGINS; src/app/qml_plugins.cpp imports all of them.
function(velmo_add_qml_module target)
    cmake_parse_arguments(M "" "URI" "SOURCES;QML_FILES;RESOURCES;LIBS;DEPENDENCIES;IMPORTS" ${ARGN})
    foreach(file ${M_QML_FILES})
        get_filename_component(name ${file} NAME)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
    endforeach()
    qt_add_library(${target} STATIC)
    set(extra)
    if(M_RESOURCES)
        list(APPEND extra RESOURCES ${M_RESOURCES})
    endif()
    # QtQuick and QtQml.Models describe the value and model types (color, QAbstractItemModel)
    # that C++ properties hand to the views.
    list(APPEND extra DEPENDENCIES QtQuick QtQml.Models ${M_DEPENDENCIES})
    if(M_IMPORTS)
        list(APPEND extra IMPORTS ${M_IMPORTS})
    endif()
    if(M_QML_FILES)
        list(APPEND extra QML_FILES ${M_QML_FILES})
    endif()
    if(M_SOURCES)
        list(APPEND extra SOURCES ${M_SOURCES})
    endif()
    qt_add_qml_module(${target}
        URI ${M_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        ${extra})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # The generated type registrations include each QML_ELEMENT header by its bare name.
    set(header_dirs)
    foreach(file ${M_SOURCES})
        if(file MATCHES "\\.h$")
            get_filename_component(dir ${file} DIRECTORY)
            list(APPEND header_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES header_dirs)
    target_include_directories(${target} PRIVATE ${header_dirs})
    target_link_libraries(${target} PUBLIC ${M_LIBS} Qt6::Core Qt6::Qml Qt6::Quick)
    string(REPLACE "." "_" plugin_class ${M_URI})
    set_property(GLOBAL APPEND PROPERTY VELMO_QML_PLUGINS "${target}plugin")
    set_property(GLOBAL APPEND PROPERTY VELMO_QML_PLUGIN_CLASSES "${plugin_class}Plugin")
    set_property(GLOBAL APPEND PROPERTY VELMO_QML_MODULES "${target}")
endfunction()
