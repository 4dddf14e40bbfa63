# One interface target carries the language level, warnings and sanitizer flags for every
# target of the project, so no folder sets its own.
add_library(sorvikan_common INTERFACE)
target_compile_features(sorvikan_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(sorvikan_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  # Sources are UTF-8; Japanese literals become code page 932 only through the _sj literal.
  -finput-charset=UTF-8 -fexec-charset=UTF-8)
# Qt code states its text encodings and its narrowing conversions: no implicit char* or
# QByteArray to QString and back, no signal argument narrowed on its way to a slot. The engine
# does not include Qt, so the definitions change nothing there.
target_compile_definitions(sorvikan_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(SORVIKAN_WERROR)
  target_compile_options(sorvikan_common INTERFACE -Werror)
endif()
# Undefined behaviour stops the program at its first report, so a test cannot pass over one.
# With the sanitizers' instrumentation gcc 12 warns of maybe-uninitialized members inside
# libstdc++'s std::regex and std::function; the normal build keeps that warning.
if(SORVIKAN_SANITIZE)
  target_compile_options(sorvikan_common INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                         -Wno-maybe-uninitialized)
  target_link_options(sorvikan_common INTERFACE -fsanitize=address,undefined)
endif()
if(SORVIKAN_FUZZ)
  target_compile_options(sorvikan_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(sorvikan_common INTERFACE -fsanitize=address,undefined)
endif()

# Collects the sources of one engine folder; new files join the build without editing lists.
function(sorvikan_glob_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*/*.cpp")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()
