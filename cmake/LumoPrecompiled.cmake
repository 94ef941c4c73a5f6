# Precompiled headers: the standard library and Qt make up most of what each source
# parses. Each folder library would get one of its own (GCC only takes a header built with
# the same flags, and the folders differ: GB18030 literals, SDL's flags, the sanitizers).
# Off by default since the libraries are compiled eight files at a time (lumo_unity below):
# a batch parses the headers once anyway, and building the seven headers cost more than they
# saved (the program's libraries: 177 s of CPU without them, 268 s with them, measured side by
# side). A header that does not fit is skipped by GCC (-Winvalid-pch says so), never used
# wrongly: the build stays correct, only slower.
option(LUMO_PCH "Precompile the standard library and Qt headers" OFF)

set(lumo_pch_std
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <thread> <utility> <vector>)
set(lumo_pch_qt
  <QApplication> <QByteArray> <QCoreApplication> <QImage> <QObject> <QPainter>
  <QPointer> <QString> <QTimer> <QWidget>)

# lumo_precompile(<target> [STD_ONLY]): STD_ONLY for a target that has no Qt Gui or Widgets to include.
function(lumo_precompile target)
  cmake_parse_arguments(ARG "STD_ONLY" "" "" ${ARGN})
  if(LUMO_PCH)
    if(ARG_STD_ONLY)
      target_precompile_headers(${target} PRIVATE ${lumo_pch_std})
    else()
      target_precompile_headers(${target} PRIVATE ${lumo_pch_std} ${lumo_pch_qt})
    endif()
  endif()
endfunction()

# lumo_unity(<target>): the target's sources compiled eight at a time. Most of what each file
# costs is the standard library's and Qt's headers, parsed once per batch instead of once per
# file. A file's own helpers therefore carry names of their own within their folder.
option(LUMO_UNITY "Compile the program's libraries eight files at a time" ON)
function(lumo_unity target)
  if(LUMO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
