# Writes the service worker (service-worker.js) with the page's version: a digest of the page's
# files, so that a build that changes any of them is a new version to the browsers that keep the
# page, and one that changes none is not.
#   cmake -DTEMPLATE=FILE -DOUTPUT=FILE -DFILES="A|B|..." -P page_version.cmake
string(REPLACE "|" ";" files "${FILES}")
set(digests "")
foreach(file ${files})
  file(SHA256 ${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 OSTREL_PAGE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
