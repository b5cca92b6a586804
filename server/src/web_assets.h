#pragma once
// The web page's files, built in from server/web/ (server/web_assets.cmake).

#include <span>
#include <string_view>

namespace server {

struct WebAsset {
    std::string_view path;         // "/style.css"
    std::string_view pattern;      // the path as a route pattern, "/style\\.css"
    std::string_view contentType;  // "text/css; charset=utf-8"
    std::string_view body;
};

std::span<const WebAsset> webAssets();

}  // namespace server
