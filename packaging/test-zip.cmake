# Checks the Windows zip: it holds zam.exe, zamverter.exe (when WINDOW is set), the README and
# the licence texts of everything linked into them, and the programs need no DLL but Windows'
# own, so they run from the unpacked folder alone (under wine here).
#
#   cmake -DBUILD=<build-win> -DZIP=<zip> -DWORK=<scratch> -DOBJDUMP=<objdump>
#         -DVERSION=<version> [-DWINDOW=ON] [-DRUN=<wine-run.sh>] -P test-zip.cmake
cmake_minimum_required(VERSION 3.25)

foreach(v BUILD ZIP WORK OBJDUMP VERSION)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "test-zip: ${v} is not set")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target zip RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "test-zip: building the zip failed")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "test-zip: ${ZIP} does not unpack")
endif()
file(GLOB unpacked RELATIVE ${WORK} ${WORK}/*)
if(NOT unpacked STREQUAL "zamverter-${VERSION}-windows-x64")
  message(FATAL_ERROR "test-zip: the zip holds '${unpacked}', not one folder "
                      "zamverter-${VERSION}-windows-x64")
endif()
set(dir ${WORK}/${unpacked})

# Each file, with a text that shows it is the right one.
set(expected
    "zam.exe|"
    "README.md|# Zamverter"
    "LICENSE.txt|Permission is hereby granted"
    "licenses/mingw-w64.txt|winpthreads"
    "licenses/gcc-runtime.txt|GCC RUNTIME LIBRARY EXCEPTION")
set(programs zam.exe)
if(WINDOW)
  list(APPEND expected "zamverter.exe|")
  list(APPEND programs zamverter.exe)
endif()
foreach(entry IN LISTS expected)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(LENGTH parts n)
  if(NOT EXISTS ${dir}/${name})
    message(FATAL_ERROR "test-zip: the zip lacks ${name}")
  endif()
  if(n GREATER 1)
    list(GET parts 1 text)
    if(text)
      file(STRINGS ${dir}/${name} hits REGEX "${text}" LIMIT_COUNT 1)
      if(NOT hits)
        message(FATAL_ERROR "test-zip: ${name} does not hold '${text}'")
      endif()
    endif()
  endif()
endforeach()

# The DLLs that the programs import: Windows' own only (the MinGW run-time is linked in).
set(system_dlls kernel32.dll msvcrt.dll ucrtbase.dll user32.dll advapi32.dll shell32.dll
                ntdll.dll bcrypt.dll ws2_32.dll ole32.dll gdi32.dll comctl32.dll comdlg32.dll
                uxtheme.dll)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${dir}/${program} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "test-zip: ${OBJDUMP} cannot read ${program}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
      message(FATAL_ERROR "test-zip: ${program} needs ${dll}, which Windows does not have")
    endif()
  endforeach()
endforeach()

# RUN (wine-run.sh in a cross build) starts it; on Windows it starts by itself.
execute_process(COMMAND ${RUN} ${dir}/zam.exe --version WORKING_DIRECTORY ${dir}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(STRIP "${out}" out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "zam ${VERSION}")
  message(FATAL_ERROR "test-zip: the unpacked zam.exe --version gave '${out}' (status ${rc})")
endif()
message(STATUS "test-zip: ok")
