# The Windows zip and installer: zam.exe and zamverter.exe (when built) with the README and the
# licence texts of everything linked into them (ours, and those of the MinGW-w64 run-time,
# winpthreads, libstdc++ and libgcc that -static puts inside the programs).
# `cmake --build build-win --target zip` writes build-win/zamverter-<version>-windows-x64.zip,
# `--target msi` build-win/zamverter-<version>-x64.msi (with msitools' wixl).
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
# The programs: zam.exe, and the window when it is built.
set(zip_programs zam)
if(TARGET zamverter_win32)
  list(APPEND zip_programs zamverter_win32)
endif()
set(copy_programs)
foreach(t IN LISTS zip_programs)
  list(APPEND copy_programs COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${t}> ${zip_dir}/)
  if(CMAKE_STRIP)
    list(APPEND copy_programs COMMAND ${CMAKE_STRIP} ${zip_dir}/$<TARGET_FILE_NAME:${t}>)
  endif()
endforeach()

add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_root}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}/licenses
  ${copy_programs}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${zip_dir}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_dir}/LICENSE.txt
  ${copy_licenses}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_root}
          ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  DEPENDS ${zip_programs} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${ZAM_MINGW_LICENSES}
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(zip DEPENDS ${zip_file})

# The installer, from the zip's folder: the same stripped programs and licence texts.
find_program(WIXL wixl)
set(msi_name zamverter-${PROJECT_VERSION}-x64)
set(msi_file ${PROJECT_BINARY_DIR}/${msi_name}.msi)
if(TARGET zamverter_win32 AND WIXL)
  # wixl takes the files' names relative to a folder it searches (-I), not absolute ones.
  file(RELATIVE_PATH msi_files ${PROJECT_BINARY_DIR} ${zip_dir})
  set(ZAM_MSI_WINDOW ${msi_files}/zamverter.exe)
  set(ZAM_MSI_CLI ${msi_files}/zam.exe)
  set(ZAM_MSI_LICENSE ${msi_files}/LICENSE.txt)
  set(ZAM_MSI_README ${msi_files}/README.md)
  set(ZAM_MSI_ICON win32/zamverter.ico)
  set(ZAM_MSI_RUNTIME_LICENSES)
  foreach(name IN LISTS ZAM_MINGW_LICENSE_NAMES)
    string(MAKE_C_IDENTIFIER "licence_${name}" id)
    string(APPEND ZAM_MSI_RUNTIME_LICENSES
           "              <File Id=\"${id}\" Name=\"${name}\" Source=\"${msi_files}/licenses/${name}\"/>\n")
  endforeach()
  # The source files' extensions that "Open with" offers the window for.
  set(ZAM_MSI_EXTENSIONS .hex .ihx .mot .s19 .s28 .s37 .srec .bin)
  set(ZAM_MSI_SUPPORTED_TYPES)
  set(ZAM_MSI_OPEN_WITH)
  foreach(ext IN LISTS ZAM_MSI_EXTENSIONS)
    string(APPEND ZAM_MSI_SUPPORTED_TYPES
           "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Classes\\Applications\\zamverter.exe\\SupportedTypes\" Name=\"${ext}\" Type=\"string\" Value=\"\"/>\n")
    string(APPEND ZAM_MSI_OPEN_WITH
           "            <RegistryValue Root=\"HKLM\" Key=\"Software\\Classes\\${ext}\\OpenWithProgids\" Name=\"Zamverter.Source\" Type=\"string\" Value=\"\"/>\n")
  endforeach()
  configure_file(zamverter.wxs.in ${CMAKE_CURRENT_BINARY_DIR}/zamverter.wxs @ONLY)
  add_custom_command(
    OUTPUT ${msi_file}
    COMMAND ${WIXL} -a x64 -I ${PROJECT_BINARY_DIR} -o ${msi_file}
            ${CMAKE_CURRENT_BINARY_DIR}/zamverter.wxs
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${zip_file} ${CMAKE_CURRENT_BINARY_DIR}/zamverter.wxs
            ${PROJECT_BINARY_DIR}/win32/zamverter.ico
    COMMENT "Building ${msi_name}.msi"
    VERBATIM)
  add_custom_target(msi DEPENDS ${msi_file})
  # Installed under wine and removed again, in the window tests' prefix and one at a time with
  # them (tests/win32/).
  if(ZAM_TESTS AND ZAM_WINE AND ZAM_WINESERVER)
    add_test(NAME msi
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test-msi.sh ${PROJECT_BINARY_DIR} ${msi_file}
                     ${PROJECT_BINARY_DIR}/wine-run.sh ${ZAM_WINESERVER}
                     ${PROJECT_BINARY_DIR}/wine-gui)
    # It builds the zip's files as the zip's test does: one at a time.
    set_tests_properties(msi PROPERTIES RESOURCE_LOCK "wine_gui;windows_packages" TIMEOUT 300)
  endif()
elseif(TARGET zamverter_win32)
  message(WARNING "wixl (Debian package wixl) not found: no Windows installer")
endif()

# The zip's test builds the zip (only its own step: the programs are built) and looks into it.
if(ZAM_TESTS)
  add_test(NAME zip
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DZIP=${zip_file}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/zip-test -DOBJDUMP=${CMAKE_OBJDUMP}
                   -DVERSION=${PROJECT_VERSION} -DRUN=${CMAKE_CROSSCOMPILING_EMULATOR}
                   -DWINDOW=$<TARGET_EXISTS:zamverter_win32>
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/test-zip.cmake)
  set_tests_properties(zip PROPERTIES TIMEOUT 300 RESOURCE_LOCK windows_packages)
endif()
