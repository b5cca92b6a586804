#pragma once
// The web page's files, built in from server/web/ with their compressed forms
// (server/web_assets.cmake).

#include <span>
#include <string_view>

namespace server {

struct WebAsset {
    std::string_view path;         // "/style.css"
    std::string_view pattern;      // the path as a route pattern, "/style\\.css"
    std::string_view contentType;  // "text/css; charset=utf-8"
    std::string_view body;
    std::string_view gzip;    // the body as gzip -9 made it when the program was built
    std::string_view brotli;  // and as brotli made it; empty where brotli was not installed
};

std::span<const WebAsset> webAssets();

}  // namespace server
