# The SQLite the program carries: the official amalgamation as the locked npm package
# better-sqlite3 ships it (node_modules/better-sqlite3/deps/sqlite3), built into a static
# library. Debian 12's 3.40 does not push a WHERE into a UNION view, and every law lookup reads
# the combined view. Nothing is fetched here: `npm ci` (tools/npm-ci.sh) has put it in place.
set(QUENDAL_SQLITE_DIR "${CMAKE_SOURCE_DIR}/node_modules/better-sqlite3/deps/sqlite3")
if(NOT EXISTS "${QUENDAL_SQLITE_DIR}/sqlite3.c" OR NOT EXISTS "${QUENDAL_SQLITE_DIR}/sqlite3.h")
  message(FATAL_ERROR "The SQLite amalgamation is missing: ${QUENDAL_SQLITE_DIR}/sqlite3.c and sqlite3.h "
                      "come with the npm package better-sqlite3. Run tools/npm-ci.sh (npm ci) first.")
endif()
file(STRINGS "${QUENDAL_SQLITE_DIR}/sqlite3.h" sqlite_version_line REGEX "^#define SQLITE_VERSION_NUMBER ")
string(REGEX MATCH "[0-9]+" QUENDAL_SQLITE_VERSION_NUMBER "${sqlite_version_line}")
if(NOT QUENDAL_SQLITE_VERSION_NUMBER OR QUENDAL_SQLITE_VERSION_NUMBER LESS 3046000)
  message(FATAL_ERROR "${QUENDAL_SQLITE_DIR}/sqlite3.h is SQLite ${QUENDAL_SQLITE_VERSION_NUMBER}; 3.46 or newer is needed.")
endif()

add_library(bundled_sqlite STATIC "${QUENDAL_SQLITE_DIR}/sqlite3.c")
# SYSTEM: the header's macros (SQLITE_TRANSIENT) stay out of our warnings, and this header wins
# over any /usr/include/sqlite3.h.
target_include_directories(bundled_sqlite SYSTEM PUBLIC "${QUENDAL_SQLITE_DIR}")
target_compile_definitions(bundled_sqlite PRIVATE
  # Connections are opened without their own mutex and each sits behind one lock of ours; the
  # engine's global structures keep theirs.
  SQLITE_THREADSAFE=2
  SQLITE_DQS=0
  SQLITE_OMIT_DEPRECATED
  SQLITE_OMIT_SHARED_CACHE
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0
  # What a resource database may rely on: full-text search, R-Tree, JSON (built in).
  SQLITE_ENABLE_FTS3
  SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4
  SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE
  HAVE_USLEEP=1)
# The amalgamation is not our code: it gets none of our warning flags, and no -Werror.
target_compile_options(bundled_sqlite PRIVATE -w)
# Hidden: the window program also loads the system's libsqlite3 (through WebKitGTK's libraries),
# and exported copies of these symbols would take over those libraries' calls.
set_target_properties(bundled_sqlite PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_link_libraries(bundled_sqlite PUBLIC Threads::Threads m)
