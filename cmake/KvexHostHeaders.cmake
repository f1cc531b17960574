# Header-only libraries (nlohmann-json, CLI11) for a cross build, taken from the build
# machine's packages. Only their own folders are put on the include path: the machine's
# /usr/include as a whole belongs to its own C library, not to the target's.
set(kvex_host_include ${PROJECT_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${kvex_host_include})
foreach(pair "nlohmann_json::nlohmann_json|nlohmann" "CLI11::CLI11|CLI")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${kvex_host_include}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${kvex_host_include})
endforeach()
