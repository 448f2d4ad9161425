# Helpers for the Windows programs: translation tables made from the Qt .ts files, and each
# program's version resource and manifest.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Adds to `target` a table `variable` (std::span<const common::Translation>) from `ts_file`.
function(add_translation_table target ts_file variable)
  get_filename_component(name ${ts_file} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_table.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/windows/ts_to_cpp.py
      ${ts_file} ${output} ${variable}
    DEPENDS ${ts_file} ${PROJECT_SOURCE_DIR}/windows/ts_to_cpp.py
    COMMENT "Translation table ${variable} from ${name}.ts" VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# Version resource and manifest for a Windows program. KIND: window (common controls v6) or
# console.
function(add_windows_resources target kind file_description)
  set(WINDOWS_NAME $<TARGET_FILE_NAME:${target}>)
  set(WINDOWS_INTERNAL_NAME ${target})
  set(WINDOWS_DESCRIPTION ${file_description})
  if(kind STREQUAL "window")
    set(WINDOWS_COMMON_CONTROLS [=[
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>]=])
  else()
    set(WINDOWS_COMMON_CONTROLS "")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(WINDOWS_MANIFEST ${folder}/program.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/windows/program.manifest.in ${folder}/program.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/windows/version.rc.in ${folder}/version.rc.in @ONLY)
  file(GENERATE OUTPUT ${folder}/version.rc INPUT ${folder}/version.rc.in)
  target_sources(${target} PRIVATE ${folder}/version.rc)
  set_source_files_properties(${folder}/version.rc PROPERTIES
    OBJECT_DEPENDS ${folder}/program.manifest)
endfunction()
