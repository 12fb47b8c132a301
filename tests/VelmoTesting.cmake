# The environment of every test. With the sanitizers: any report fails the test (UBSan stops at
# the first one, with its stack), and LeakSanitizer skips only the leaks listed in lsan.supp,
# which are Qt's and the system libraries' own. Programs a test starts (fleetsim, the app)
# inherit it.
set(VELMO_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false")
if(VELMO_SANITIZE)
    list(APPEND VELMO_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:fast_unwind_on_malloc=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
endif()

# velmo_add_test(NAME name SOURCES a.cpp b.cpp [LIBS extra libs] [LABELS label...])
# A QtTest executable registered with CTest. Tests run inside scripts/test's private D-Bus
# session; QT_QPA_PLATFORM is offscreen so that nothing needs a display.
function(velmo_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        VELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${VELMO_TEST_ENVIRONMENT}" TIMEOUT 300)
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# velmo_add_qml_test(NAME name [LIBS extra libs])
# A Qt Quick Test executable over the tst_*.qml files of the calling folder, with the app's
# views (import Velmo) and the map module (import Velmo.Map) linked in, the C++ view types
# registered and the Material style set. Runs offscreen.
function(velmo_add_qml_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${PROJECT_SOURCE_DIR}/tests/support/quick_test_main.cpp ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::QuickTest Qt6::Quick Qt6::QuickControls2
        velmo_core velmo_viewsplugin velmo_mapplugin ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        VELMO_QML_TEST_NAME=${T_NAME}
        QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "${VELMO_TEST_ENVIRONMENT}" LABELS qml TIMEOUT 300)
endfunction()
