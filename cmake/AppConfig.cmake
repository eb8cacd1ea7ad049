# Built-in configuration of the client. Every value is a cache variable so that a
# preset (or -D) can choose it; the defaults are the production service.
set(TOLAMI_API_BASE_URL "https://api.tolami.app" CACHE STRING "Base URL of the REST API")
set(TOLAMI_WEB_BASE_URL "https://tolami.app" CACHE STRING "Base URL of the web site (version document, installers, policy pages)")
set(TOLAMI_WEB_DOMAIN "tolami.app" CACHE STRING "Web site domain as shown in texts")
set(TOLAMI_TILE_BASE_URL "https://tile.openstreetmap.org" CACHE STRING "Map tile server base URL")
set(TOLAMI_OSM_SITE_URL "https://www.openstreetmap.org" CACHE STRING "Map web site for the 'open in browser' link")
set(TOLAMI_STUN_HOSTS "stun:stun.l.google.com:19302" CACHE STRING "Comma-separated STUN server URIs")
set(TOLAMI_CONTACT_EMAIL "destek@tolami.app" CACHE STRING "Support contact e-mail")
set(TOLAMI_DPO_EMAIL "kvkk@tolami.app" CACHE STRING "Data-protection contact e-mail")
set(GOOGLE_SERVER_CLIENT_ID "" CACHE STRING "OAuth client id for Google sign-in; empty disables it")
set(TOLAMI_BUILD_NUMBER "80" CACHE STRING "Installed build number compared by the update check")

# Plain http is acceptable only towards this machine.
function(tolami_require_secure_url name)
    set(url "${${name}}")
    if(url MATCHES "^http://")
        if(NOT url MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
            message(FATAL_ERROR "${name}=${url}: plain http:// is only allowed for loopback hosts")
        endif()
    elseif(NOT url MATCHES "^https://")
        message(FATAL_ERROR "${name}=${url}: must be an http(s) URL")
    endif()
endfunction()

foreach(var TOLAMI_API_BASE_URL TOLAMI_WEB_BASE_URL TOLAMI_TILE_BASE_URL TOLAMI_OSM_SITE_URL)
    tolami_require_secure_url(${var})
endforeach()
