# The environment of every test. With the sanitizers: any report fails the test (UBSan stops at
# the first one, with its stack), and LeakSanitizer skips only the leaks listed in lsan.supp,
# which are Qt's own. Programs a test starts (fleetsim, the app) inherit it.
set(VELMO_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false")
if(VELMO_SANITIZE)
    list(APPEND VELMO_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:fast_unwind_on_malloc=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
endif()

# velmo_add_test(NAME tst_<name> [SOURCES more.cpp ...] [LIBS libs ...] [ENV VAR=value ...]
#                [LOCK resource])
# A QtTest class from tst_<name>.cpp of the calling folder (and SOURCES), registered with CTest
# under its name and labelled with its folder (for example "map" or "modules/home"), so
# `ctest -L map` runs the tests of src/map. Tests run inside scripts/test's private D-Bus
# session, on the offscreen platform. LOCK names a resource that tests take turns with.
#
# The tests under one top folder of tests/ (core, data, map, modules, ...) are built into one
# program, tests_<folder>, whose sources compile in batches; CTest still runs each class in a
# process of its own (tests/support/test_program.h). The program's name is left in
# VELMO_TEST_PROGRAM for what the caller adds to it (dependencies, definitions).
function(velmo_add_test)
    cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS;ENV" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" top ${folder})
    set(program tests_${top})
    if(NOT TARGET ${program})
        add_executable(${program} ${PROJECT_SOURCE_DIR}/tests/support/test_program.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/test_program.h)
        target_link_libraries(${program} PRIVATE Qt6::Test Qt6::Gui)
        _velmo_guard_network(${program})
        # Header-only helpers of tests/support (MapScene) need no library of their own.
        target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
        target_compile_definitions(${program} PRIVATE
            VELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    endif()
    target_sources(${program} PRIVATE ${T_NAME}.cpp ${T_SOURCES})
    target_link_libraries(${program} PRIVATE ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${program} ${T_NAME})
    _velmo_test_properties(${T_NAME} "${T_ENV}" "${T_LOCK}")
    set(VELMO_TEST_PROGRAM ${program} PARENT_SCOPE)
endfunction()

# velmo_add_qml_test(NAME name [SOURCES ...] [LIBS ...] [ENV VAR=value ...] [LOCK resource])
# A Qt Quick Test executable over the tst_*.qml files of the calling folder, with every QML
# module of the application linked in, the view engine prepared as in the program, the Material
# style, and the test types of Velmo.Testing (tests/support): NavigatorProbe, FleetFixture,
# HomeUiControllerProbe, AuthScreenFixture.
function(velmo_add_qml_test)
    cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${T_NAME} ${PROJECT_SOURCE_DIR}/tests/support/quick_test_main.cpp ${T_SOURCES})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${T_NAME} PRIVATE Qt6::QuickTest Qt6::Quick Qt6::QuickControls2
        velmo_routes velmo_qml_plugins velmo_testing velmo_testingplugin ${T_LIBS})
    _velmo_guard_network(${T_NAME})
    target_compile_definitions(${T_NAME} PRIVATE
        VELMO_QML_TEST_NAME=${T_NAME}
        QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    _velmo_test_properties(${T_NAME} "${T_ENV}" "${T_LOCK}")
    set_property(TEST ${T_NAME} APPEND PROPERTY LABELS qml)
endfunction()

# Every test executable carries the network guard (tests/support/network_guard.h): its
# getaddrinfo, exported so that Qt's lookups reach it, lets only loopback names through and
# reports any other name with a line that fails the test.
function(_velmo_guard_network name)
    target_link_libraries(${name} PRIVATE velmo_network_guard)
    target_link_options(${name} PRIVATE "LINKER:--export-dynamic-symbol=getaddrinfo")
endfunction()

function(_velmo_test_properties name env lock)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${VELMO_TEST_ENVIRONMENT}"
        LABELS "${folder}"
        FAIL_REGULAR_EXPRESSION "velmo-network-guard: refused"
        TIMEOUT 300)
    foreach(variable ${env})
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${variable})
    endforeach()
    if(lock)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${lock})
    endif()
endfunction()
