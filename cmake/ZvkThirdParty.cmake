# CLI11 and nlohmann-json, found once for the whole tree: the tools, their
# tests, the benchmarks and the fuzz harnesses link the interface targets
# zvk_cli11 and zvk_json defined here.
#
# Both are header-only Debian packages (libcli11-dev, nlohmann-json3-dev) in
# /usr/include. A cross compiler must not search all of /usr/include (its own
# C library headers would clash with the host's), so each package's header
# folder is copied into the build tree and only that copy is put on the
# include path, for every build alike.
set(ZVK_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)

foreach(package "CLI11|CLI|CLI/CLI.hpp|libcli11-dev" "nlohmann-json|nlohmann|nlohmann/json.hpp|nlohmann-json3-dev")
  string(REPLACE "|" ";" package "${package}")
  list(GET package 0 name)
  list(GET package 1 folder)
  list(GET package 2 header)
  list(GET package 3 debian)
  find_path(ZVK_${folder}_INCLUDE_DIR ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZVK_${folder}_INCLUDE_DIR)
    message(FATAL_ERROR "${name} is missing (/usr/include/${header}; Debian's ${debian}): "
                        "run scripts/install-deps.sh")
  endif()
  file(COPY ${ZVK_${folder}_INCLUDE_DIR}/${folder} DESTINATION ${ZVK_THIRD_PARTY_INCLUDE})
endforeach()

add_library(zvk_cli11 INTERFACE)
target_include_directories(zvk_cli11 SYSTEM INTERFACE ${ZVK_THIRD_PARTY_INCLUDE})
add_library(zvk_json INTERFACE)
target_include_directories(zvk_json SYSTEM INTERFACE ${ZVK_THIRD_PARTY_INCLUDE})
