# velkor::geographiclib and velkor::boost_geometry: the system's (Debian's
# libgeographiclib-dev and libboost-dev), or, for builds for another
# platform (cross builds, the browser), GeographicLib compiled from the
# Debian source package that scripts/third_party_sources.sh unpacks into
# VELKOR_THIRD_PARTY_SOURCES, and Boost.Geometry's headers (header-only,
# the same for every platform) from this machine.
include_guard(GLOBAL)
set(VELKOR_THIRD_PARTY_SOURCES "" CACHE PATH "Build the third-party libraries from these unpacked sources")

find_path(VELKOR_BOOST_INCLUDE boost/geometry/index/rtree.hpp REQUIRED NO_CMAKE_FIND_ROOT_PATH
          PATHS /usr/include)
add_library(velkor_boost_geometry INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # Only Boost's own folder: the rest of the machine's headers are not the target's.
  set(boost_only ${CMAKE_BINARY_DIR}/third_party/boost-include)
  file(MAKE_DIRECTORY ${boost_only})
  file(CREATE_LINK ${VELKOR_BOOST_INCLUDE}/boost ${boost_only}/boost SYMBOLIC)
  target_include_directories(velkor_boost_geometry SYSTEM INTERFACE ${boost_only})
else()
  target_include_directories(velkor_boost_geometry SYSTEM INTERFACE ${VELKOR_BOOST_INCLUDE})
endif()
add_library(velkor::boost_geometry ALIAS velkor_boost_geometry)

if(CMAKE_CROSSCOMPILING OR VELKOR_THIRD_PARTY_SOURCES)
  file(GLOB geographiclib_dir LIST_DIRECTORIES true "${VELKOR_THIRD_PARTY_SOURCES}/geographiclib-*")
  if(NOT VELKOR_THIRD_PARTY_SOURCES OR NOT geographiclib_dir)
    message(FATAL_ERROR "no GeographicLib source under '${VELKOR_THIRD_PARTY_SOURCES}': "
                        "run scripts/third_party_sources.sh DIR and configure with -DVELKOR_THIRD_PARTY_SOURCES=DIR")
  endif()
  # Only what geodesics, the gnomonic projection and geocentric coordinates need.
  add_library(velkor_geographiclib STATIC
    ${geographiclib_dir}/src/Geocentric.cpp ${geographiclib_dir}/src/Geodesic.cpp
    ${geographiclib_dir}/src/GeodesicLine.cpp ${geographiclib_dir}/src/Gnomonic.cpp
    ${geographiclib_dir}/src/Math.cpp)
  set(config_dir ${CMAKE_BINARY_DIR}/third_party/geographiclib-include)
  if(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
    set(big_endian 1)
  else()
    set(big_endian 0)
  endif()
  # As the library's own configuration writes it for a static library of doubles.
  file(WRITE ${config_dir}/GeographicLib/Config.h
       "#define GEOGRAPHICLIB_VERSION_STRING \"2.1.2\"\n"
       "#define GEOGRAPHICLIB_VERSION_MAJOR 2\n#define GEOGRAPHICLIB_VERSION_MINOR 1\n"
       "#define GEOGRAPHICLIB_VERSION_PATCH 2\n#define GEOGRAPHICLIB_DATA \"\"\n"
       "#define GEOGRAPHICLIB_HAVE_LONG_DOUBLE 0\n#define GEOGRAPHICLIB_WORDS_BIGENDIAN ${big_endian}\n"
       "#define GEOGRAPHICLIB_PRECISION 2\n#define GEOGRAPHICLIB_SHARED_LIB 0\n")
  target_include_directories(velkor_geographiclib SYSTEM PUBLIC ${config_dir} ${geographiclib_dir}/include)
  target_compile_options(velkor_geographiclib PRIVATE -w -ffp-contract=off)
  add_library(velkor::geographiclib ALIAS velkor_geographiclib)
else()
  find_path(VELKOR_GEOGRAPHICLIB_INCLUDE GeographicLib/Geodesic.hpp REQUIRED)
  find_library(VELKOR_GEOGRAPHICLIB_LIBRARY NAMES GeographicLib REQUIRED)
  add_library(velkor_geographiclib INTERFACE)
  target_include_directories(velkor_geographiclib SYSTEM INTERFACE ${VELKOR_GEOGRAPHICLIB_INCLUDE})
  target_link_libraries(velkor_geographiclib INTERFACE ${VELKOR_GEOGRAPHICLIB_LIBRARY})
  add_library(velkor::geographiclib ALIAS velkor_geographiclib)
endif()
