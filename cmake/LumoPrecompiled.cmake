# Precompiled headers: the standard library and Qt make up most of what each source
# parses, and a two-core CI machine parses them again for every file. Each folder
# library gets one of its own (GCC only takes a header built with the same flags, and
# the folders differ: GB18030 literals, SDL's flags, the sanitizers); the tests share
# the one of their support library. A header that does not fit is skipped by GCC
# (-Winvalid-pch says so), never used wrongly: the build stays correct, only slower.
option(LUMO_PCH "Precompile the standard library and Qt headers" ON)

set(lumo_pch_std
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <thread> <utility> <vector>)
set(lumo_pch_qt
  <QApplication> <QByteArray> <QCoreApplication> <QImage> <QObject> <QPainter>
  <QPointer> <QString> <QTimer> <QWidget>)

# lumo_precompile(<target> [TESTS]): TESTS adds GoogleTest and QtTest.
function(lumo_precompile target)
  if(NOT LUMO_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  set(headers ${lumo_pch_std} ${lumo_pch_qt})
  if(ARG_TESTS)
    list(APPEND headers <gtest/gtest.h> <QTest>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# lumo_reuse_precompiled(<target> <from>): the header of <from>, built once.
function(lumo_reuse_precompiled target from)
  if(LUMO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
