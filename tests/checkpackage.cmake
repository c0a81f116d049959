# Builds the Debian package from the build tree and checks it as Debian's tools do: its files,
# its fields, lintian, the desktop entry, the AppStream data and the manual pages.
set(work "${BINARY_DIR}/package-check")
file(REMOVE_RECURSE "${work}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${result}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

run(cpack --config "${BINARY_DIR}/CPackConfig.cmake" -B "${work}")
file(GLOB package "${work}/kestrix_*.deb")
list(LENGTH package count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack wrote ${count} packages: ${package}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT package MATCHES "/kestrix_${VERSION}_${architecture}\\.deb$")
    message(FATAL_ERROR "not named kestrix_${VERSION}_${architecture}.deb: ${package}")
endif()

run(dpkg-deb -c "${package}")
foreach(file bin/kestrix bin/kestrix-dump share/applications/kestrix.desktop
             share/icons/hicolor/scalable/apps/kestrix.svg
             share/icons/hicolor/48x48/apps/kestrix.png
             share/metainfo/org.brindlemoor.kestrix.metainfo.xml share/man/man1/kestrix.1.gz
             share/man/man1/kestrix-dump.1.gz share/kestrix/docs/structure-language.md
             share/kestrix/examples/README.md share/kestrix/examples/elf64-header.desc
             share/doc/kestrix/copyright share/doc/kestrix/changelog.gz)
    if(NOT output MATCHES " \\./usr/${file}\n")
        message(FATAL_ERROR "not in the package: /usr/${file}\n${output}")
    endif()
endforeach()

run(dpkg-deb -f "${package}" Package Version Maintainer Section Priority Depends Description
    Homepage)
foreach(field "Package: kestrix" "Version: ${VERSION}"
              "Maintainer: Kestrix developers <kestrix@brindlemoor.org>" "Section: utils"
              "Priority: optional")
    string(FIND "${output}" "${field}\n" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the package lacks ${field}:\n${output}")
    endif()
endforeach()
foreach(library libqt5core5a libqt5gui5 libqt5widgets5)
    if(NOT output MATCHES "Depends: [^\n]*${library}")
        message(FATAL_ERROR "Depends does not name ${library}:\n${output}")
    endif()
endforeach()
# A short description and, on the lines after it, a long one.
if(NOT output MATCHES "Description: [^\n]+\n [^\n]+\n" OR output MATCHES "Homepage:")
    message(FATAL_ERROR "the description or the homepage is wrong:\n${output}")
endif()

# Errors fail; the warnings that remain are explained in packaging/CMakeLists.txt.
run(lintian --fail-on error "${package}")
if(output MATCHES "(^|\n)W: ")
    message(FATAL_ERROR "lintian warns:\n${output}")
endif()

set(root "${work}/root")
run(dpkg-deb -x "${package}" "${root}")
run(desktop-file-validate "${root}/usr/share/applications/kestrix.desktop")
if(NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
endif()
run(appstreamcli validate --no-net "${root}/usr/share/metainfo/org.brindlemoor.kestrix.metainfo.xml")

# Each page renders without a warning and names every option the program's --help lists.
foreach(binary ${KESTRIX} ${KESTRIX_DUMP})
    get_filename_component(program "${binary}" NAME)
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${binary}" --help)
    string(REGEX MATCHALL "\n  (-[^ ,]*)(, -[^ ,]*)*" option_lines "\n${output}")
    string(REGEX MATCHALL "-[-A-Za-z]*" options "${option_lines}")
    list(LENGTH options count)
    if(count LESS 3)
        message(FATAL_ERROR "${program} --help lists too few options: ${output}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                            man --warnings -E ascii -l "${root}/usr/share/man/man1/${program}.1.gz"
                    RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "man ${program} (${result}):\n${warnings}")
    endif()
    foreach(option ${options})
        if(NOT page MATCHES "[^-A-Za-z]${option}[^-A-Za-z]")
            message(FATAL_ERROR "the page of ${program} lacks ${option}:\n${page}")
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE "${work}")
