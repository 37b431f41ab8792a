# OpenSSL's libcrypto for the Windows builds: Debian ships no mingw-w64 build,
# so scripts/build-openssl-mingw.sh builds a static one from Debian's source
# package, once per build tree (and so once per architecture), at configure
# time. A later configure finds it in the cache and does nothing.
# Defines the imported target OpenSSL::Crypto.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_zvk_openssl_arch x64)
else()
  set(_zvk_openssl_arch x86)
endif()
set(ZVK_OPENSSL_MINGW_DIR ${CMAKE_BINARY_DIR}/openssl-mingw)
set(_zvk_openssl_lib ${ZVK_OPENSSL_MINGW_DIR}/install/lib/libcrypto.a)
if(NOT EXISTS ${_zvk_openssl_lib})
  message(STATUS "Building libcrypto for Windows ${_zvk_openssl_arch} (once per build tree)")
  execute_process(
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-openssl-mingw.sh ${_zvk_openssl_arch}
            ${ZVK_OPENSSL_MINGW_DIR}
    RESULT_VARIABLE _zvk_openssl_rc)
  if(NOT _zvk_openssl_rc EQUAL 0)
    message(FATAL_ERROR "building libcrypto for Windows failed (${_zvk_openssl_rc})")
  endif()
endif()
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${_zvk_openssl_lib}
  INTERFACE_INCLUDE_DIRECTORIES ${ZVK_OPENSSL_MINGW_DIR}/install/include
  INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;user32;advapi32")
