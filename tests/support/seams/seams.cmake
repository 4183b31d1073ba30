#The tests' stand-ins for the host: the failing calls and the captures they
#put in the host - call table, and the in - process runs built on them.Plain
#code on the platform layer alone, so that the fuzz targets link it too.
file(GLOB seam_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/seams/*.cpp)
add_library(test_seams STATIC ${seam_srcs})
target_link_libraries(test_seams PUBLIC platform)
target_include_directories(test_seams PUBLIC ${CMAKE_SOURCE_DIR}/tests)
