# Installs the build into a fresh prefix and checks that everything a desktop needs is there.
set(prefix "${BINARY_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(file bin/kestrix bin/kestrix-dump share/applications/kestrix.desktop
             share/icons/hicolor/scalable/apps/kestrix.svg)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(READ "${prefix}/share/applications/kestrix.desktop" entry)
foreach(line "Name=Kestrix" "Exec=kestrix %f" "Categories=Utility;Development;"
             "MimeType=application/octet-stream;")
    string(FIND "${entry}" "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
file(REMOVE_RECURSE "${prefix}")
