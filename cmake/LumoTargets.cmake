# Each folder is one static library made of the sources it holds (DIRS), less those of
# the units built in a lower library (core, and EXCLUDE); a library of units named one by
# one (state) takes FILES instead. A folder without sources yet still yields a (empty)
# target so the link lines stay put.
function(lumo_folder_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;EXCLUDE;LIBS" ${ARGN})
  set(sources ${ARG_FILES})
  set(stub "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    list(APPEND sources ${found})
  endforeach()
  foreach(lower IN LISTS lumo_core_sources ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${lower})
  endforeach()
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(CONFIGURE OUTPUT "${stub}" CONTENT "// no sources yet\n")
    list(APPEND sources "${stub}")
  endif()
  add_library(${name} STATIC ${sources})
  lumo_unity(${name})
  if(NOT stub)
    lumo_precompile(${name})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC core ${ARG_LIBS})
  # Narrow string literals are GBK, the program's internal text (GB18030, its
  # superset, so that library headers with other characters still compile): a Chinese
  # literal in the source is the byte text the program compares and stores.
  # u8"" literals stay UTF-8, QStringLiteral stays UTF-16.
  target_compile_options(${name} PUBLIC -fexec-charset=GB18030)
endfunction()
