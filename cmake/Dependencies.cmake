# Every system package the project uses is found here, once, and given one
# target name. Libraries, tools, tests and benchmarks link these names and
# never look a package up themselves.
#
#   PkgConfig::SDL2        SDL2 (platform/ only, always PRIVATE)
#   PkgConfig::X11         Xlib (platform/ only, PRIVATE)
#   PkgConfig::PNG         libpng 1.6
#   JPEG::JPEG             libjpeg (6b API)
#   PkgConfig::SNAPPY      snappy
#   PkgConfig::PUGIXML     pugixml
#   PkgConfig::LUA         Lua 5.1 (headers under lua5.1/)
#   Velkor::tolua          the tolua++ library; VELKOR_TOLUA_EXECUTABLE is its generator
#   PkgConfig::VORBISFILE  Ogg Vorbis decoding
#   PkgConfig::VORBISENC   Ogg Vorbis encoding (tools)
#   PkgConfig::THEORA      Theora decoding
#   PkgConfig::THEORAENC   Theora encoding (tools)
#   PkgConfig::FREETYPE    FreeType (font baker)
#   PkgConfig::OPENJPEG    OpenJPEG 2.5
#   Threads::Threads, ${CMAKE_DL_LIBS}
#   GTest::gtest, GTest::gtest_main, GTest::gmock   (with VELKOR_TESTS)
#   benchmark::benchmark                            (with VELKOR_BENCH)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
find_package(JPEG REQUIRED)
set_target_properties(JPEG::JPEG PROPERTIES IMPORTED_GLOBAL TRUE)
pkg_check_modules(SNAPPY REQUIRED IMPORTED_TARGET GLOBAL snappy)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET GLOBAL theora theoradec ogg)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET GLOBAL theoraenc theoradec ogg)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)

pkg_check_modules(PUGIXML QUIET IMPORTED_TARGET GLOBAL pugixml)
if(NOT PUGIXML_FOUND)
  find_package(pugixml REQUIRED)
  add_library(PkgConfig::PUGIXML INTERFACE IMPORTED GLOBAL)
  target_link_libraries(PkgConfig::PUGIXML INTERFACE pugixml::pugixml)
endif()

find_program(VELKOR_TOLUA_EXECUTABLE NAMES tolua++5.1 tolua++ REQUIRED)
find_library(VELKOR_TOLUA_LIBRARY NAMES tolua++5.1 tolua++ REQUIRED)
find_path(VELKOR_TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(Velkor::tolua UNKNOWN IMPORTED GLOBAL)
set_target_properties(Velkor::tolua PROPERTIES
  IMPORTED_LOCATION ${VELKOR_TOLUA_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${VELKOR_TOLUA_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES PkgConfig::LUA)

if(VELKOR_TESTS)
  find_package(GTest REQUIRED)
  set_target_properties(GTest::gtest GTest::gtest_main GTest::gmock PROPERTIES IMPORTED_GLOBAL TRUE)
endif()
if(VELKOR_BENCH)
  find_package(benchmark REQUIRED)
  set_target_properties(benchmark::benchmark PROPERTIES IMPORTED_GLOBAL TRUE)
endif()
