# Optimised builds take the flags Debian's own packages are built with (dpkg-buildflags, with
# every hardening feature on): stack protector, fortified functions, full RELRO with immediate
# binding, PIE (the compiler's default), and the checkout's and the build folder's paths mapped to
# "." in what the compiler writes. Fortify needs optimisation, so Debug and sanitizer builds keep their flags.
option(QUENDAL_DEB_BUILDFLAGS "Build with Debian's package flags (dpkg-buildflags, hardening=+all)" ON)
find_program(QUENDAL_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUENDAL_DEB_BUILDFLAGS AND QUENDAL_DPKG_BUILDFLAGS AND NOT QUENDAL_SANITIZE AND NOT QUENDAL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${QUENDAL_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_C_FLAGS " ${deb_CPPFLAGS} ${deb_CFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${deb_CPPFLAGS} ${deb_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${deb_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${deb_LDFLAGS}")
  # The build folder too (a later map wins), or its path would reach the debug information and with
  # it the program's build ID, which the stripped program keeps: two build folders, two programs.
  string(APPEND CMAKE_C_FLAGS " -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
endif()
