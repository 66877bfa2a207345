# The tests that run as Windows executables (under Wine on Linux, or on Windows): those that need neither the
# development service in process (cpp-httplib, OpenSSL and libqrencode, which Debian has no Windows build of)
# nor POSIX. The HTTP module for Windows has its own check against the Linux development service
# (scripts/windows/transport_check.cpp, run by scripts/windows.sh).
function(zimvaro_windows_test name)
    add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${name}.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

zimvaro_windows_test(tst_records zimvaro_records Qt6::Core)
zimvaro_windows_test(tst_catalogues zimvaro_records zimvaro_service)
zimvaro_windows_test(tst_settings zimvaro_service)
zimvaro_windows_test(tst_positioneditor zimvaro_forms)
# Runs the program from the test's own folder, where the package step puts both.
zimvaro_windows_test(tst_commandline Qt6::Core)
target_compile_definitions(tst_commandline PRIVATE ZIMVARO_CONFIG_EXE="ZimvaroConfig.exe")
add_dependencies(tst_commandline ZimvaroConfig)

# One session in the real main window against a development service running elsewhere (the Linux one, when
# this runs under Wine): not a CTest test, scripts/windows.sh runs it with the service's port.
add_executable(wine_session ${PROJECT_SOURCE_DIR}/scripts/windows/wine_session.cpp)
target_link_libraries(wine_session PRIVATE zimvaro_app Qt6::Test)
target_include_directories(wine_session PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
