# Installs the build into a fresh prefix and runs the installed program from there, with no environment but
# PATH: the installed tree must stand on its own (no paths into the build tree, nothing from the source tree).
# Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<empty dir to use> -DVERSION=<x.y.z> -P InstallTest.cmake
foreach(var BUILD_DIR PREFIX VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "InstallTest: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

# What the prefix must hold.
set(desktop "${PREFIX}/share/applications/zimvaroconfig.desktop")
foreach(f bin/ZimvaroConfig bin/zimvaro-devservice share/applications/zimvaroconfig.desktop
          share/icons/hicolor/scalable/apps/zimvaroconfig.svg share/icons/hicolor/256x256/apps/zimvaroconfig.png
          lib/zimvaroconfig/libzimvaro_transport.so) # the HTTP module, loaded from ../lib/zimvaroconfig
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

# The menu entry starts the installed program and names the installed icon.
file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec_name "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
if(NOT EXISTS "${PREFIX}/bin/${exec_name}")
    message(FATAL_ERROR "the .desktop entry starts '${exec_name}', which is not in ${PREFIX}/bin")
endif()
if(NOT EXISTS "${PREFIX}/share/icons/hicolor/scalable/apps/${icon_name}.svg")
    message(FATAL_ERROR "the .desktop entry names icon '${icon_name}', which is not installed")
endif()

# The installed program answers from the prefix, with a clean environment (no display, no Qt settings).
find_program(ENV_PROGRAM env REQUIRED)
foreach(prog ZimvaroConfig zimvaro-devservice)
    set(exe "${PREFIX}/bin/${prog}")
    if(prog STREQUAL "ZimvaroConfig")
        set(args --version)
    else()
        set(args --help)
    endif()
    execute_process(COMMAND "${ENV_PROGRAM}" -i "PATH=$ENV{PATH}" "${exe}" ${args}
                    WORKING_DIRECTORY "${PREFIX}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${exe} ${args} ended with ${rc}:\n${out}\n${err}")
    endif()
    if(prog STREQUAL "ZimvaroConfig" AND NOT out STREQUAL "ZimvaroConfig ${VERSION}\n")
        message(FATAL_ERROR "${exe} --version printed '${out}', expected 'ZimvaroConfig ${VERSION}'")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed into ${PREFIX}, ran ZimvaroConfig --version from there: ok")
