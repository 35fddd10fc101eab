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
foreach(package draco epoxy expat fontconfig freetype2 harfbuzz libcurl libdeflate liblz4 libtiff-4 libturbojpeg libwebp
                libzip OpenEXR sdl2 spng tomlplusplus zlib)
    pkg_check_modules(${package} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${package})
endforeach()

if(APPLE)
    # Homebrew has neither of these, so they are fetched at the versions that Debian 12 ships.
    include(FetchContent)
    FetchContent_Declare(imgui GIT_REPOSITORY https://github.com/ocornut/imgui.git GIT_TAG v1.86 GIT_SHALLOW ON)
    FetchContent_Declare(stb GIT_REPOSITORY https://github.com/nothings/stb.git GIT_TAG 8b5f1f3
                         SOURCE_DIR ${PROJECT_BINARY_DIR}/fetched/stb)
    FetchContent_MakeAvailable(imgui stb)

    file(GLOB imgui_sources ${imgui_SOURCE_DIR}/imgui*.cpp)
    add_library(imgui STATIC ${imgui_sources})
    target_compile_options(imgui PRIVATE -w)
    target_include_directories(imgui SYSTEM PUBLIC ${imgui_SOURCE_DIR})
    include_directories(SYSTEM ${PROJECT_BINARY_DIR}/fetched)
else()
    pkg_check_modules(imgui REQUIRED QUIET IMPORTED_TARGET GLOBAL imgui)
    add_library(imgui ALIAS PkgConfig::imgui)
endif()
