# Writes the page's service worker, OUT, from its template, TEMPLATE: the
# files it keeps are FILES (names within DIR, the page's folder, which
# index.html stands for as "./"), and its cache is named by their digest,
# so that every build whose files differ is a cache of its own.
#   cmake -DTEMPLATE=... -DOUT=... -DDIR=... "-DFILES=a;b;..." -P service_worker.cmake
set(digests "")
set(list "")
foreach(name ${FILES})
  if(NOT EXISTS ${DIR}/${name})
    message(FATAL_ERROR "service_worker.cmake: no ${DIR}/${name} for the service worker to keep")
  endif()
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(name STREQUAL "index.html")
    set(name "./")
  endif()
  if(list)
    string(APPEND list ", ")
  endif()
  string(APPEND list "'${name}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(CACHE_NAME falldowns-${build})
set(FILE_LIST ${list})
configure_file(${TEMPLATE} ${OUT} @ONLY)
