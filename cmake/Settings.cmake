# Build-time settings: the names the window shows and the web addresses it opens. The real ones
# are the packager's to set; the defaults sit on reserved example domains. Everything that shows
# the maker's host name derives it from TANDREL_MAKER_SITE, so the status bar, the About page and
# the banner agree.

set(TANDREL_MAKER_NAME "Quillmoor" CACHE STRING "The maker's name, as the window shows it")
set(TANDREL_MAKER_SITE "https://quillmoor.example" CACHE STRING
    "Root address of the maker's site (http or https, host, no trailing slash)")
set(TANDREL_PARTNER_NAME "Brenvask" CACHE STRING "The partner's name, the caption of its link")
set(TANDREL_PARTNER_SITE "https://brenvask.example" CACHE STRING
    "Root address of the partner site (http or https, host, no trailing slash)")
# Where a release's Windows files are published: each one's address is this and its name, as
# the winget manifest names the installer's.
set(TANDREL_DOWNLOAD_URL "https://quillmoor.example/tandrel/download" CACHE STRING
    "Address of the folder the release's files are downloaded from (http or https, no trailing slash)")
set(TANDREL_SHOP_LINK
    "https://s.click.shop.example/t?e=P7tRZ%2F%2FZLt%2BO57L%2FVPoepOGGvnXAIesG7Ba5gmL%2BIlgpEQO%2Biuuc9LJypjxgvQGfwO3y4mlFKvg6CpyICuO3ZlH3gnw00dqWCs5WstZc2Ta0v9edjwfalA%3D%3D"
    CACHE STRING "The shop's affiliate link: https://HOST/t?e=TOKEN, exactly as it is to be opened")

# scheme://host[:port], nothing after it
set(_host_re "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*")
set(_site_re "^https?://(${_host_re})(:[0-9]+)?$")

foreach(_setting TANDREL_MAKER_SITE TANDREL_PARTNER_SITE)
    if(NOT "${${_setting}}" MATCHES "${_site_re}")
        message(FATAL_ERROR "${_setting} is \"${${_setting}}\": it must be an absolute http or "
            "https address with a host and nothing after it, not even a trailing slash, "
            "e.g. https://quillmoor.example")
    endif()
endforeach()

# The names go into C++ and shell text as they are, so quotes, backslashes, dollars and line
# breaks are refused rather than escaped.
foreach(_setting TANDREL_MAKER_NAME TANDREL_PARTNER_NAME)
    if("${${_setting}}" STREQUAL "" OR "${${_setting}}" MATCHES "[\"\\$`\n\r\t]")
        message(FATAL_ERROR "${_setting} is \"${${_setting}}\": it must be a name of one line, "
            "without quotes, backslashes, dollars or backquotes")
    endif()
endforeach()

if(NOT "${TANDREL_DOWNLOAD_URL}" MATCHES "^https?://${_host_re}(:[0-9]+)?(/[A-Za-z0-9._~%!&'()*+,;=:@-]+)*$")
    message(FATAL_ERROR "TANDREL_DOWNLOAD_URL is \"${TANDREL_DOWNLOAD_URL}\": it must be an "
        "absolute http or https address of a folder, without a trailing slash, a query or "
        "spaces, e.g. https://quillmoor.example/tandrel/download")
endif()

string(REGEX REPLACE "^https?://([^:/]+).*$" "\\1" TANDREL_MAKER_HOST "${TANDREL_MAKER_SITE}")

# The token is opened as stored: 136 characters that are a 120-character Base64 text ending in
# "==", with "+", "/" and "=" written as %2B, %2F and %3D.
set(_shop_ok FALSE)
if("${TANDREL_SHOP_LINK}" MATCHES "^https?://${_host_re}(:[0-9]+)?/t\\?e=([A-Za-z0-9%]+)$")
    set(_token "${CMAKE_MATCH_5}")
    string(LENGTH "${_token}" _stored_length)
    string(REPLACE "%2B" "+" _plain "${_token}")
    string(REPLACE "%2F" "/" _plain "${_plain}")
    string(REPLACE "%3D" "=" _plain "${_plain}")
    string(LENGTH "${_plain}" _plain_length)
    if(_stored_length EQUAL 136 AND _plain_length EQUAL 120
            AND "${_plain}" MATCHES "^[A-Za-z0-9+/]+==$")
        set(_shop_ok TRUE)
    endif()
endif()
if(NOT _shop_ok)
    message(FATAL_ERROR "TANDREL_SHOP_LINK is \"${TANDREL_SHOP_LINK}\": it must be "
        "https://HOST/t?e=TOKEN with one query key e, whose TOKEN is 136 characters: a "
        "120-character Base64 text ending in == with +, / and = written as %2B, %2F and %3D")
endif()

message(STATUS "Maker's site: ${TANDREL_MAKER_SITE} (host ${TANDREL_MAKER_HOST})")
