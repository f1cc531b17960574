# kvex_public_headers(<target> <include-prefix>): the target's include path is a folder
# of the build tree that holds only its own headers, as <include-prefix>/<name>.h, so a
# target sees the headers of itself and of what it links, and nothing else.
function(kvex_public_headers target prefix)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${prefix}/${name} COPY_ON_ERROR SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# kvex_layer(<target> [DEPS ...]): a static library of the .cpp files in the calling
# folder (not its sub-folders). It sees its own headers under the folder's path below
# src/ ("link/frame.h") and those of the libraries it links. A file named *_win32.cpp
# is built for Windows only, one named *_posix.cpp everywhere else.
function(kvex_layer target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  add_library(${target} STATIC ${srcs})
  file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  kvex_public_headers(${target} ${prefix})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kvex_install_program(<target>): a program of the package, installed into bin/ (the
# station, and the command-line tool once it is built).
function(kvex_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY KVEX_PACKAGED_PROGRAMS ${target})
endfunction()

# kvex_add_test(<name> SOURCES ... LIBS ...): a GoogleTest binary whose tests
# CTest lists one by one. It sees the headers of the libraries it links and tests/.
function(kvex_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
