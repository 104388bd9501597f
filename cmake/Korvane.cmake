# korvane_library(<target> DIR <folder> [DEPS <targets...>])
# One static library per source folder: every .cpp directly in the folder.
# A folder without sources yet gives an interface library, so dependants can
# link it before its first source lands.
function(korvane_library target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  # The headers are listed too, so that Qt's moc sees every Q_OBJECT class.
  file(GLOB headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

include(GoogleTest)

# korvane_tests(<name> DIR <folder under tests/> LIBS <targets...>)
# One GoogleTest program per test folder: every .cpp directly in the folder.
# Each of its tests is a CTest test of its own ("<folder>/Suite.Test", found
# when ctest runs, so the build never runs a test program), run in its own
# process with the source and feed folders known, so ctest runs them in
# parallel. The test sources are compiled at -O1 (the libraries they test
# keep the build's level) with a precompiled header of GoogleTest and the
# standard library, which every test source includes.
function(korvane_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVANE_FEEDS_DIR="${PROJECT_SOURCE_DIR}/../shared/data/feeds"
    KORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # At -O1 GCC 12 reports out-of-bounds copies in std::string concatenations
  # it has inlined (-Warray-bounds and -Wstringop-overflow on
  # char_traits::copy); the warnings say nothing about the test code there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  set(pch <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <filesystem> <fstream> <functional> <map>
          <memory> <sstream> <string> <vector>)
  if("Qt6::Core" IN_LIST ARG_LIBS)
    list(APPEND pch <QCoreApplication> <QObject> <QString> <QTemporaryDir>)
  endif()
  target_precompile_headers(${name} PRIVATE ${pch})
  # The listing of a program's tests may take more than the default 5 s
  # in the sanitizer build on a busy machine.
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_DIR}/"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen\\;LC_ALL=C.UTF-8")
endfunction()

# korvane_bench(<name> SOURCES <files...> LIBS <targets...>)
function(korvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KORVANE_FEEDS_DIR="${PROJECT_SOURCE_DIR}/../shared/data/feeds")
endfunction()

# korvane_forbid_links(<target> <forbidden targets...>)
# Stops the configuration when the target links one of the forbidden targets,
# directly or through the libraries it links: a library links only the layers
# below it.
function(korvane_forbid_links target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t} OR NOT t MATCHES "^korvane_")
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      list(APPEND libs ${direct})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib AND NOT lib MATCHES "-NOTFOUND$" AND NOT lib MATCHES "^\\$<")
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  foreach(forbidden IN LISTS ARGN)
    if(forbidden IN_LIST seen AND NOT forbidden STREQUAL target)
      message(FATAL_ERROR "${target} links ${forbidden}, which its layer may not use")
    endif()
  endforeach()
endfunction()
