# Whether this build makes the shipped C# assemblies with the .NET SDK
# (ZvkDotnetAssemblies.cmake): by default every build that links like a
# game's (not the sanitizer builds, not clang) on a machine with `dotnet`.
# Included where the answer is needed: by the package tests, which come
# first, and by ZvkDotnetAssemblies.cmake.
find_program(ZVK_DOTNET dotnet)
set(_zvk_dotnet_default OFF)
if(ZVK_DOTNET AND NOT ZVK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_zvk_dotnet_default ON)
endif()
option(ZVK_BUILD_DOTNET_ASSEMBLIES "Build the shipped C# assemblies with the .NET SDK"
       ${_zvk_dotnet_default})
if(ZVK_BUILD_DOTNET_ASSEMBLIES AND NOT ZVK_DOTNET)
  message(FATAL_ERROR "ZVK_BUILD_DOTNET_ASSEMBLIES needs the .NET SDK (dotnet)")
endif()
