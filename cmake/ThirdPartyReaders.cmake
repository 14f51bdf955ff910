# velkor::expat, velkor::minizip and velkor::zlib: the system's libraries
# (Debian's libexpat1-dev, libminizip-dev and zlib1g-dev), or, with VELKOR_THIRD_PARTY_SOURCES
# (the browser build), the same releases compiled from the Debian source
# packages that scripts/third_party_sources.sh unpacks there.
include_guard(GLOBAL)
set(VELKOR_THIRD_PARTY_SOURCES "" CACHE PATH "Build expat, zlib and minizip from these unpacked sources")

if(VELKOR_THIRD_PARTY_SOURCES)
  enable_language(C)
  set(sources ${VELKOR_THIRD_PARTY_SOURCES})

  file(GLOB expat_dir LIST_DIRECTORIES true "${sources}/expat-*/expat")
  if(NOT expat_dir)
    message(FATAL_ERROR "no expat source under ${sources}: run scripts/third_party_sources.sh")
  endif()
  set(EXPAT_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_DOCS OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_PKGCONFIG OFF CACHE BOOL "" FORCE)
  set(EXPAT_SHARED_LIBS OFF CACHE BOOL "" FORCE)
  set(EXPAT_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  add_subdirectory(${expat_dir} ${CMAKE_BINARY_DIR}/third_party/expat EXCLUDE_FROM_ALL)
  # Debian's security patches test "XML_DTD == 1", as its own configuration
  # defines it; expat's CMake configuration defines it empty.
  set(expat_config ${CMAKE_BINARY_DIR}/third_party/expat/expat_config.h)
  file(READ ${expat_config} config)
  string(REPLACE "#define XML_DTD\n" "#define XML_DTD 1\n" config "${config}")
  # The browser has no /dev/urandom; the reader gives the hash salt itself.
  string(REPLACE "#define XML_DEV_URANDOM\n" "#define XML_POOR_ENTROPY\n" config "${config}")
  file(WRITE ${expat_config} "${config}")
  target_compile_options(expat PRIVATE -w)
  add_library(velkor::expat ALIAS expat)

  # What reading a deflated archive needs, and writing one (the page's
  # download of a set of files).
  file(GLOB zlib_dir LIST_DIRECTORIES true "${sources}/zlib-*")
  file(GLOB minizip_dir LIST_DIRECTORIES true "${sources}/minizip-*")
  add_library(velkor_minizip STATIC
    ${zlib_dir}/adler32.c ${zlib_dir}/crc32.c ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c
    ${zlib_dir}/inftrees.c ${zlib_dir}/zutil.c ${zlib_dir}/deflate.c ${zlib_dir}/trees.c
    ${minizip_dir}/ioapi.c ${minizip_dir}/unzip.c ${minizip_dir}/zip.c)
  target_include_directories(velkor_minizip SYSTEM PUBLIC ${minizip_dir} ${zlib_dir})
  # No passwords are ever given; the system's file calls are not used.
  target_compile_definitions(velkor_minizip PRIVATE NOUNCRYPT IOAPI_NO_64)
  target_compile_options(velkor_minizip PRIVATE -w)
  add_library(velkor::minizip ALIAS velkor_minizip)
  add_library(velkor::zlib ALIAS velkor_minizip)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELKOR_EXPAT REQUIRED IMPORTED_TARGET GLOBAL expat)
  pkg_check_modules(VELKOR_MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
  pkg_check_modules(VELKOR_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
  add_library(velkor::expat ALIAS PkgConfig::VELKOR_EXPAT)
  add_library(velkor::minizip ALIAS PkgConfig::VELKOR_MINIZIP)
  add_library(velkor::zlib ALIAS PkgConfig::VELKOR_ZLIB)
endif()
