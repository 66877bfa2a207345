# The tests that run as Windows executables (under Wine on Linux, or on Windows), included by
# tests/CMakeLists.txt so that QT_TESTCASE_SOURCEDIR names tests/ as on Linux. Those that start the development
# service in their own process link it as on Linux (cpp-httplib's header, OpenSSL and libqrencode built for
# MinGW by scripts/windows.sh). Left out: tst_settingskill (kills a helper with SIGKILL) and install_prefix (the
# Linux install layout); see docs/windows.md. The executables go to the top of the build tree, where
# scripts/windows.sh picks them up; the HTTP module for Windows has its own check against the Linux development
# service (tests/windows/transport_check.cpp, built by scripts/windows.sh without Qt).
function(zimvaro_windows_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${name}.cpp ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

set(support ${PROJECT_SOURCE_DIR}/tests/support)
zimvaro_windows_test(tst_records LIBS zimvaro_records Qt6::Core)
zimvaro_windows_test(tst_catalogues LIBS zimvaro_records zimvaro_service)
zimvaro_windows_test(tst_settings LIBS zimvaro_service)
zimvaro_windows_test(tst_positioneditor LIBS zimvaro_forms)
zimvaro_windows_test(tst_httpclient SOURCES ${support}/TestCert.cpp
                     LIBS zimvaro_service zimvaro_httplib OpenSSL::SSL OpenSSL::Crypto)
zimvaro_windows_test(tst_devservice SOURCES ${support}/TestCert.cpp
                     LIBS zimvaro_devservice_core zimvaro_service zimvaro_httplib Qt6::Gui OpenSSL::SSL OpenSSL::Crypto)
zimvaro_windows_test(tst_overlays LIBS zimvaro_forms zimvaro_devservice_core)
zimvaro_windows_test(tst_documentwindow LIBS zimvaro_forms zimvaro_devservice_core)
foreach(name tst_mainwindow tst_cashboxes tst_operators tst_moneyplacement tst_reports tst_ticket tst_keyboard
             tst_pinleak tst_faultmatrix tst_fiscalsafety)
    zimvaro_windows_test(${name} LIBS zimvaro_app zimvaro_devservice_core)
endforeach()
# Runs the program from the test's own folder, where the package step puts both.
zimvaro_windows_test(tst_commandline LIBS Qt6::Core)
target_compile_definitions(tst_commandline PRIVATE ZIMVARO_CONFIG_EXE="ZimvaroConfig.exe")
add_dependencies(tst_commandline ZimvaroConfig)

# One session in the real main window against a development service running elsewhere (the Linux one, when
# this runs under Wine): not a CTest test, scripts/windows.sh runs it with the service's port.
add_executable(wine_session ${PROJECT_SOURCE_DIR}/tests/windows/wine_session.cpp)
target_link_libraries(wine_session PRIVATE zimvaro_app Qt6::Test)
target_include_directories(wine_session PRIVATE ${support})
set_target_properties(wine_session PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
