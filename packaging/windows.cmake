# The Windows zip: zam.exe with the README and the licence texts of everything linked into it
# (ours, and those of the MinGW-w64 run-time, winpthreads, libstdc++ and libgcc that -static
# puts inside the program). `cmake --build build-win --target zip` writes
# build-win/zamverter-<version>-windows-x64.zip.
set(ZAM_MINGW_LICENSES
    /usr/share/doc/mingw-w64-x86-64-dev/copyright
    /usr/share/doc/gcc-mingw-w64-base/copyright
    CACHE STRING "Licence texts of the MinGW-w64 run-time (with winpthreads) and of GCC's run-time libraries")
set(ZAM_MINGW_LICENSE_NAMES mingw-w64.txt gcc-runtime.txt)

set(zip_name zamverter-${PROJECT_VERSION}-windows-x64)
set(zip_root ${CMAKE_CURRENT_BINARY_DIR}/zip)
set(zip_dir ${zip_root}/${zip_name})
set(zip_file ${PROJECT_BINARY_DIR}/${zip_name}.zip)

set(missing)
foreach(f IN LISTS ZAM_MINGW_LICENSES)
  if(NOT EXISTS ${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(WARNING "No Windows zip: the licence texts ${missing} are missing (Debian packages "
                  "mingw-w64-x86-64-dev, gcc-mingw-w64-base)")
  return()
endif()

set(copy_licenses)
foreach(f name IN ZIP_LISTS ZAM_MINGW_LICENSES ZAM_MINGW_LICENSE_NAMES)
  list(APPEND copy_licenses COMMAND ${CMAKE_COMMAND} -E copy ${f} ${zip_dir}/licenses/${name})
endforeach()
if(CMAKE_STRIP)
  set(strip_exe COMMAND ${CMAKE_STRIP} ${zip_dir}/zam.exe)
else()
  set(strip_exe)
endif()

add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_root}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zam> ${zip_dir}/zam.exe
  ${strip_exe}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${zip_dir}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_dir}/LICENSE.txt
  ${copy_licenses}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_root}
          ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  DEPENDS zam ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${ZAM_MINGW_LICENSES}
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(zip DEPENDS ${zip_file})

# The zip's test builds the zip (only its own step: the programs are built) and looks into it.
if(ZAM_TESTS)
  add_test(NAME zip
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DZIP=${zip_file}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/zip-test -DOBJDUMP=${CMAKE_OBJDUMP}
                   -DVERSION=${PROJECT_VERSION} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/test-zip.cmake)
  set_tests_properties(zip PROPERTIES TIMEOUT 300)
endif()
