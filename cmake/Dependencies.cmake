find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(FastFloat REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(Iconv REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(TBB REQUIRED)
find_package(tl-expected REQUIRED)

# Each of these becomes the target PkgConfig::<name>.
foreach(package draco epoxy expat freetype2 imgui libcurl libdeflate libjpeg liblz4 libtiff-4 libturbojpeg libwebp
                libwebpdemux libzip OpenEXR sdl2 spng stb tomlplusplus zlib)
    pkg_check_modules(${package} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${package})
endforeach()

add_library(imgui INTERFACE)
target_link_libraries(imgui INTERFACE PkgConfig::imgui PkgConfig::freetype2)
