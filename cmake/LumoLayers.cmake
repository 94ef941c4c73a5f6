# The pure units: text formats and arithmetic that neither draw nor hold program state. They stay
# in the folders of their areas but are built once as `core`, which links Qt Core at most (no
# Gui, no Widgets), so the fuzz targets and core_tests link them without the program around them.
# Named as <folder>/<Unit>; a unit is its .h and, when it has one, its .cpp. scripts/check-layers
# reads this list too: a core unit includes nothing but core units.
set(LUMO_CORE_UNITS
  platform/system/Iconv
  platform/system/KnownFile
  platform/system/ReplaceFileAtomically
  common/Cookies
  common/DateTime
  common/Encodings
  common/Files
  common/Hash
  common/JsonReader
  common/ReplyCookies
  common/SharedValue
  common/TextBetween
  common/TextUtils
  common/UrlParts
  common/Utf8ToGbkText
  playback/BulletLayout
  playback/Id3Layout
  playback/Id3Tag
  playback/Id3Text
  playback/Id3Version24
  playback/LrcText
  playback/PlayerMath
  playback/ShuffleTexts
  playback/ToastSlide
  service/CollectionText
  service/SongRowData
  shell/IniText
)

# The program-wide state: the globals, controls, settings and the audio engine that shell/,
# service/ and playback/ all use, built as `state` (app/CMakeLists.txt) below all three.
set(LUMO_STATE_UNITS
  shell/AppGlobals
  shell/Deployment
  shell/MainWindowControls
  shell/MainWindowState
  shell/ProgramPictures
  shell/ServerScriptWire
  shell/Settings
  shell/TimerNames
  service/ChannelTiles
  service/ListPageControls
  service/MusicApiWire
  service/SongRow
  playback/AudioEngine
  playback/DownloadSlot
  playback/PlaySong
  playback/PlayState
)

# The tests of the core units, run by core_tests (linked against core alone) instead of their
# folder's executable.
set(LUMO_CORE_TESTS
  common/test_DateTime common/test_Encodings common/test_Files common/test_Hash common/test_TextUtils
  platform/test_Iconv platform/test_ReplaceFileAtomically
  playback/test_BulletLayout playback/test_Id3Tag playback/test_LrcText playback/test_PlayerMath
  playback/test_ToastSlide
)

# lumo_unit_sources(<out> <unit>...): the existing .h and .cpp files of the units, absolute.
function(lumo_unit_sources out)
  set(files "")
  foreach(unit IN LISTS ARGN)
    foreach(ext .h .cpp)
      if(EXISTS "${PROJECT_SOURCE_DIR}/${unit}${ext}")
        list(APPEND files "${PROJECT_SOURCE_DIR}/${unit}${ext}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

lumo_unit_sources(lumo_core_sources ${LUMO_CORE_UNITS})
lumo_unit_sources(lumo_state_sources ${LUMO_STATE_UNITS})
add_library(core STATIC ${lumo_core_sources})
lumo_unity(core)
target_include_directories(core PUBLIC "${PROJECT_SOURCE_DIR}")
# Qt Core for the units that convert text through QString (ID3's UTF-16); OpenSSL for the hashes.
target_link_libraries(core PUBLIC Qt6::Core nlohmann_json::nlohmann_json OpenSSL::Crypto)
set_target_properties(core PROPERTIES AUTOMOC OFF)
lumo_precompile(core STD_ONLY)
# The same GBK literals as the program's folders (lumo_folder_library). clang cannot produce them;
# its only use here is the libFuzzer build of tests/fuzz, where none of these units compares a
# Chinese literal (under clang the collection's separator is its UTF-8 form).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(core PUBLIC -fexec-charset=GB18030)
endif()
