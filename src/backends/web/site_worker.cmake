# Writes the site's service worker: `cmake -DSITE=folder -DTEMPLATE=service-worker.js.in
# -DFILES=a,b,... -P site_worker.cmake`. Its cache is named by the SHA-256 of the names and
# contents of FILES, the whole site but the worker; "./" stands for the page at the folder's
# own address.
string(REPLACE "," ";" FILES "${FILES}")
set(listed "\"./\"")
set(hashes "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  string(APPEND listed ", \"${file}\"")
endforeach()
string(SHA256 QUORVEL_SITE_HASH "${hashes}")
set(QUORVEL_SITE_FILES "${listed}")
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
