# The portable folder that `cmake --install` puts under its prefix: the
# programs side by side (the window writes colors.txt into its own folder),
# the examples, and the documents; on Linux also the icon, the desktop entry
# and the manual pages.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Dates for the manual pages, from SOURCE_DATE_EPOCH or the last commit, so
# that the same sources give the same pages.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
  if(no_git OR commit_time STREQUAL "")
    set(commit_time 0)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
string(TIMESTAMP month "%B" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP year "%Y" UTC)
math(EXPR day "${day}")  # without the leading zero
set(CARCOLOR_MANUAL_DATE "${month} ${day}, ${year}")

set(manual_pages)
foreach(page carcolor carcolor-report carcolor-diff carcolor-patch)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.1.in ${PROJECT_BINARY_DIR}/man/man1/${page}.1 @ONLY)
  list(APPEND manual_pages ${PROJECT_BINARY_DIR}/man/man1/${page}.1)
endforeach()

install(TARGETS carcolor-report carcolor-diff carcolor-patch RUNTIME DESTINATION .)
if(TARGET carcolor)
  install(TARGETS carcolor RUNTIME DESTINATION .)
endif()
install(FILES examples/sample.cclatain examples/sample.carcolor examples/sample.carinfo examples/sample-colors.txt
        DESTINATION examples)
foreach(release changed next)
  install(FILES examples/${release}/sample.cclatain examples/${release}/sample.carcolor examples/${release}/sample.carinfo
          DESTINATION examples/${release})
endforeach()

if(WIN32)
  set(readme ${PROJECT_BINARY_DIR}/README.txt)
  add_custom_command(OUTPUT ${readme}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_readme.py ${PROJECT_VERSION}
            ${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${readme} ${manual_pages}
    DEPENDS ${manual_pages} ${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_SOURCE_DIR}/tools/make_readme.py)
  add_custom_target(carcolor_readme ALL DEPENDS ${readme})
  install(FILES ${readme} DESTINATION .)
else()
  set(icon ${PROJECT_BINARY_DIR}/carcolor.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_icons.py ${PROJECT_SOURCE_DIR}/src/app/icons.h
            kMainIcon --png ${icon} --scale 4
    DEPENDS ${PROJECT_SOURCE_DIR}/src/app/icons.h ${PROJECT_SOURCE_DIR}/tools/make_icons.py)
  add_custom_target(carcolor_png ALL DEPENDS ${icon})
  install(FILES docs/README-linux.md DESTINATION . RENAME README.md)
  install(FILES docs/carcolor.desktop docs/carcolor.bash-completion ${icon} DESTINATION .)
  install(FILES ${manual_pages} DESTINATION man/man1)
endif()
