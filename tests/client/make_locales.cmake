# Compiles the locales LOCALES (e.g. "ru_RU;ja_JP", UTF-8 each) into DIR, for
# LOCPATH: Wine takes its ANSI code page from LANG, and a locale the system
# has not generated reads as "C". Needs localedef and the locale sources of
# Debian's "locales" package; later runs reuse what is there.
file(MAKE_DIRECTORY "${DIR}")
foreach(locale IN LISTS LOCALES)
  if(EXISTS "${DIR}/${locale}.UTF-8/LC_CTYPE")
    continue()
  endif()
  execute_process(COMMAND localedef -i ${locale} -f UTF-8 "${DIR}/${locale}.UTF-8"
                  RESULT_VARIABLE rc)
  # localedef reports warnings with 1 and still writes the locale.
  if(NOT EXISTS "${DIR}/${locale}.UTF-8/LC_CTYPE")
    message(FATAL_ERROR "localedef ${locale}.UTF-8 failed with ${rc}")
  endif()
endforeach()
