# The service library's sources and those of its libcurl transport, named once: the main build and the fuzz
# build (fuzz/CMakeLists.txt) both take these lists.
set(ZIMVARO_SERVICE_SOURCES
    Settings.cpp Settings.h
    HttpClient.cpp HttpClient.h HttpTransport.h
    ErrorCatalogue.cpp ErrorCatalogue.h)
set(ZIMVARO_TRANSPORT_CURL_SOURCES HttpTransport.cpp HttpTransport.h)
