# The three values that a release build is configured with. All are empty by
# default, and then no code path of the program touches the network.
#
# Included by the root CMakeLists.txt; also runs on its own
#   cmake -DDOVRAKEL_RELEASE_PUBKEY=... -P cmake/CheckBuildSettings.cmake
# so that the checks can be tested without configuring the whole project.

set(DOVRAKEL_UPDATE_ENDPOINT "" CACHE STRING "Update endpoint: an https:// origin, or empty")
set(DOVRAKEL_RELEASE_PUBKEY "" CACHE STRING "Release public key: Base64 of a raw 32-byte Ed25519 key, or empty")
set(DOVRAKEL_TELEMETRY_CONNECTION_STRING "" CACHE STRING "Telemetry connection string, or empty")

# The public key of the published Ed25519 test vector: its private key is
# public too, so a build that trusted it would accept anybody's package.
set(DOVRAKEL_PUBLISHED_TEST_PUBKEY "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")

if(NOT DOVRAKEL_RELEASE_PUBKEY STREQUAL "")
  # 32 bytes are 43 Base64 digits and one "=": the last digit carries only
  # four bits of the key, so its two low bits are zero.
  string(LENGTH "${DOVRAKEL_RELEASE_PUBKEY}" key_length)
  if(NOT key_length EQUAL 44 OR NOT DOVRAKEL_RELEASE_PUBKEY MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "DOVRAKEL_RELEASE_PUBKEY must be empty or the 44-character Base64 text of a 32-byte Ed25519 public key")
  endif()
  if(DOVRAKEL_RELEASE_PUBKEY STREQUAL DOVRAKEL_PUBLISHED_TEST_PUBKEY)
    message(FATAL_ERROR "DOVRAKEL_RELEASE_PUBKEY is the published test key, whose private key everybody has")
  endif()
endif()

if(NOT DOVRAKEL_UPDATE_ENDPOINT STREQUAL ""
   AND NOT DOVRAKEL_UPDATE_ENDPOINT MATCHES "^https://([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$")
  message(FATAL_ERROR "DOVRAKEL_UPDATE_ENDPOINT must be empty or an https:// origin (scheme, host and optional port, no path)")
endif()

if(DOVRAKEL_TELEMETRY_CONNECTION_STRING MATCHES "[\r\n\t]")
  message(FATAL_ERROR "DOVRAKEL_TELEMETRY_CONNECTION_STRING must be one line")
endif()
